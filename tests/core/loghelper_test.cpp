#include "core/loghelper.h"

#include "support/tempconfighome.h"

#include <fstream>
#include <iostream>
#include <gtest/gtest.h>
#include <cctype>
#include <sstream>
#include <vector>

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

// The line after its "YYYY-MM-DD HH:MM:SS.mmm [t0x...] " stamp; ok turns false when the
// stamp does not have that shape.
std::string withoutStamp(const std::string &line, bool &ok)
{
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd [t0x";
    bool good = line.size() > shape.size();
    for (size_t i = 0; good && i < shape.size(); ++i)
        good = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
    size_t pos = shape.size();
    while (good && pos < line.size() && std::isxdigit(static_cast<unsigned char>(line[pos])))
        ++pos;
    good = good && pos > shape.size() && line.compare(pos, 2, "] ") == 0;
    ok = ok && good;
    return good ? line.substr(pos + 2) : line;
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
    std::vector<std::string> bodies;
    std::istringstream lines(text);
    bool ok = !text.empty() && text.back() == '\n';
    for (std::string line; std::getline(lines, line);)
        bodies.push_back(withoutStamp(line, ok));
    const std::vector<std::string> expected = {"==== Tavolex client debug log started ====", "[ERR] bad thing",
                                               "[MSG] quiet at level 0", "[V5] ", "[MSG] still here"};
    ok = ok && bodies == expected && !std::ifstream(other.base() + "/tavolex-debug.log").good();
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
