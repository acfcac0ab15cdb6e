#include "core/loghelper.h"

#include "support/tempconfighome.h"

#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(LogHelper, ConsoleOutputFollowsTheDebugLevel)
{
    struct Case {
        int level;
        bool msg, level1, level2;
    };
    const Case cases[] = {{1, true, true, false}, {0, false, false, false}, {2, true, true, true}};
    for (const Case &c : cases) {
        loghelper_init("", c.level); // an empty folder only sets the level
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        internal_log_msg("msg\n");
        internal_log_level("v1\n", 1);
        internal_log_level("v2\n", 2);
        internal_log_err("err\n");
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string expected =
            std::string(c.msg ? "msg\n" : "") + (c.level1 ? "v1\n" : "") + (c.level2 ? "v2\n" : "");
        EXPECT_EQ(out, expected) << "level " << c.level;
        EXPECT_EQ(err, "err\n") << "errors print at every level";
    }
    loghelper_init("", 1);
}

// The debug file opens once per process, so this runs in a fresh process of its own.
bool debugFileLinesAreStampedAndTagged()
{
    TempConfigHome tmp;
    const std::string folder = tmp.base() + "/";
    loghelper_write_raw("before init goes nowhere\n");
    loghelper_init(folder, 0);
    internal_log_err("bad thing\r\n\r\n");
    internal_log_msg("quiet at level 0\n");
    internal_log_level("", 5);

    // A second init keeps the first file and only changes the level.
    TempConfigHome other;
    loghelper_init(other.base(), 1);
    internal_log_msg("still here\n");

    const std::string text = readFile(tmp.base() + "/tavolex-debug.log");
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[t0x[0-9a-f]+\] )";
    const std::regex expected(stamp + "==== Tavolex client debug log started ====\n" + stamp + R"(\[ERR\] bad thing\n)" +
                              stamp + R"(\[MSG\] quiet at level 0\n)" + stamp + R"(\[V5\] \n)" + stamp +
                              R"(\[MSG\] still here\n)");
    const bool ok = std::regex_match(text, expected) && !std::ifstream(other.base() + "/tavolex-debug.log").good();
    if (!ok)
        std::cerr << "debug file:\n" << text;
    return ok;
}

TEST(LogHelper, DebugFileGetsStampedTaggedLinesWithoutLineEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(debugFileLinesAreStampedAndTagged() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
