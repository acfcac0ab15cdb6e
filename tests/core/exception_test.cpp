/*
 * Builds exceptions from a path, line, id and system error and compares their message and getters
 * with a table, then throws a derived type to check that a base-class handler receives it.
 */
#include "core/tavolexexception.h"

#include <gtest/gtest.h>

namespace {

struct MessageCase {
    const char *file;
    int line;
    int id;
    int os;
    const char *expected;
};

TEST(TavolexException, MessageNamesFileLineIdAndSystemError)
{
    // A path is cut after its last '/'; a backslash separates only where no '/' occurs, so
    // "a\b/c\d" gives "c\d". A zero system error drops the suffix, while a negative one is
    // printed.
    const MessageCase cases[] = {
        {"/build/src/engine/game", 78, 10004, 0, "game (78): Error 10004"},
        {"/build/src/engine/game", 78, 10004, 61, "game (78): Error 10004 (system error 61)"},
        {"plainname.cpp", 1, 0, 0, "plainname.cpp (1): Error 0"},
        {"C:\\src\\net\\x.cpp", 5, 103, -2, "x.cpp (5): Error 103 (system error -2)"},
        {"a\\b/c\\d", 9, 7, 0, "c\\d (9): Error 7"},
        {"/ends/with/", 3, 2, 0, " (3): Error 2"},
    };
    for (const auto &c : cases) {
        TavolexException e(c.file, c.line, c.id, c.os);
        EXPECT_STREQ(e.what(), c.expected) << c.file;
        EXPECT_EQ(e.GetErrorId(), c.id);
        EXPECT_EQ(e.GetOsErrorCode(), c.os);
    }
}

TEST(TavolexException, SubclassesAreCaughtAsTheBase)
{
    try {
        throw ServerException("server.cpp", 12, 121, 0);
    } catch (const NetException &e) {
        EXPECT_STREQ(e.what(), "server.cpp (12): Error 121");
        return;
    }
    FAIL() << "ServerException was not caught as NetException";
}

} // namespace
