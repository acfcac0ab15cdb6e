/*
 * Checks the data folder, text conversion and default language helpers against values worked out
 * without Qt: the folder from /proc/self/exe, the texts from literals, and the language from an
 * environment variable set in a child process.
 */
#include "core/qthelper.h"
#include "core/qttoolsinterface.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

std::string executableDir()
{
    char buf[4096];
    // readlink adds no terminator and returns -1 on failure, so the path is cut by the returned
    // length, and a failure gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

TEST(QtTools, DataFolderIsBesideTheProgram)
{
    std::unique_ptr<QtToolsInterface> tools(CreateQtToolsWrapper());
    const std::string expected = executableDir() + "/data/";
    EXPECT_EQ(tools->getDataPathStdString("ignored"), expected);

    int argc = 1;
    char name[] = "tavolex_core_tests";
    char *argv[] = {name, nullptr};
    // The folder must stay the same once an application object exists, and a null argument must be
    // accepted.
    QCoreApplication app(argc, argv);
    EXPECT_EQ(tools->getDataPathStdString(nullptr), expected);
}

TEST(QtTools, TextsConvertUpToTheFirstNul)
{
    std::unique_ptr<QtToolsInterface> tools(CreateQtToolsWrapper());
    // The explicit length 5 keeps the NUL and "cd" in the string; without it the text would
    // already end at "ab".
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(tools->stringToUtf8(withNul), "ab");
    EXPECT_EQ(tools->stringFromUtf8(withNul), "ab");
    EXPECT_EQ(tools->stringToUtf8(""), "");
    EXPECT_EQ(tools->stringFromUtf8(""), "");
    EXPECT_EQ(tools->stringFromUtf8(tools->stringToUtf8("Zoë €")), "Zoë €");
}

TEST(QtTools, DefaultLanguageIsTheSystemLocale)
{
    // Qt reads the system locale once per process: ask in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LC_ALL", "de_DE.UTF-8", 1);
            std::exit(QtHelper().getDefaultLanguage() == "de_DE" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
