// Walking a block of frames: every whole frame in order, and nothing past the block's end
// whatever a length says.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/framedpackets.h"
#include "support/rawpeer.h"
#include "support/testpackets.h"

namespace {

TEST(FramedPackets, ForEachFrameWalksWholeFramesAndStopsAtALengthPastTheEnd)
{
    FramedPackets frames;
    // Each envelope is appended on its own, so the block should be the two frames back to back.
    // The comparison with RawPeer::Frame below pins that before any case cuts the block.
    for (const char *text : {"one", "two"})
        frames.Append(*chatPacket(text)->GetEnvelope());
    const std::string one = RawPeer::Frame(*chatPacket("one"));
    const std::string two = RawPeer::Frame(*chatPacket("two"));
    ASSERT_EQ(frames.Bytes(), one + two);
    struct Case
    {
        const char *name;
        std::string block;
        std::vector<std::string> walked;
        // False when bytes are left that form no whole frame; the frames before them are still
        // handed over.
        bool whole;
    };
    // A frame is a 4-byte length and its body. Adding 4 to 4 GiB - 1 in 32 bits would wrap to 3,
    // which fits the 7 bytes left. Strings holding NUL bytes need an explicit count.
    const std::vector<Case> cases = {
        {"empty", "", {}, true},
        {"two frames", frames.Bytes(), {one, two}, true},
        {"a length one byte past the end", one + two.substr(0, two.size() - 1), {one}, false},
        {"a length of 4 GiB - 1", one + std::string("\xff\xff\xff\xff", 4) + "abc", {one}, false},
        {"a header cut short", one + std::string("\0\0", 2), {one}, false},
        {"a zero length", std::string(4, '\0') + one, {std::string(4, '\0'), one}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> walked;
        const bool whole = FramedPackets::ForEachFrame(
            c.block, [&](const char *frame, size_t size) { walked.emplace_back(frame, size); });
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(whole, c.whole);
    }
}

} // namespace
