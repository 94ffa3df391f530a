// How captured sound gets its times and how several streams of it are summed on one timeline.
#include "platform/audio/CaptureSampleClock.h"
#include "platform/audio/SoundMixGrid.h"

#include <gtest/gtest.h>

#include <set>

#include <vector>

namespace pal {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(CaptureSampleClock, ChunksFollowTheirCountUntilTheServersMeasureStaysTooFarOff)
{
    // 48 kHz, 10 ms chunks, a 20 ms tolerance and 100 ms to confirm. Each step gives the server's
    // measure of the chunk's first frame (relative to a start at 0) and the time the clock hands out.
    struct Step {
        const char* what;
        std::int64_t measured;
        std::int64_t frames; // 0: a hole of 480 frames instead of a chunk
        std::int64_t stamped;
    };
    std::vector<Step> steps = {
        {"the first chunk anchors the count", 5 * ms, 480, 5 * ms},
        {"a measure 4 ms late is jitter", 19 * ms, 480, 15 * ms},
        {"one 19 ms early is still jitter", 6 * ms, 480, 25 * ms},
        {"a hole moves the count on", 0, 0, 0},
        {"after the hole", 45 * ms, 480, 45 * ms},
        // A busy machine: single measures far off either way, the count in between.
        {"23 ms late, once", 78 * ms, 480, 55 * ms},
        {"23 ms early, once", 42 * ms, 480, 65 * ms},
        {"back in line", 75 * ms, 480, 75 * ms},
        {"late again", 110 * ms, 480, 85 * ms},
        {"and early: no stretch off one way", 70 * ms, 480, 95 * ms},
    };
    // Then 25 to 40 ms late for 100 ms of sound: the clock moved; anchored again by the least of it.
    for (std::int64_t at = 105; at < 205; at += 10)
        steps.push_back({"late for a stretch", (at + (at == 145 ? 25 : 40)) * ms, 480, at * ms});
    steps.push_back({"confirmed: anchored 25 ms later", 245 * ms, 480, 230 * ms});
    steps.push_back({"and counting on from there", 252 * ms, 960, 240 * ms});
    steps.push_back({"a measure back in time, once", 200 * ms, 480, 260 * ms});

    CaptureSampleClock clock(48000);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.frames == 0) {
            clock.skip(480);
            continue;
        }
        EXPECT_EQ(clock.stamp(step.measured, step.frames), step.stamped);
    }
    EXPECT_EQ(clock.reanchorCount(), 1);

    // 44.1 kHz doesn't divide a second into whole nanoseconds per frame: the count stays exact
    // over an hour of 441-frame chunks instead of adding up rounding.
    CaptureSampleClock hour(44100);
    const std::int64_t chunks = 3600 * 100;
    std::int64_t last = 0;
    for (std::int64_t i = 0; i < chunks; ++i)
        last = hour.stamp(i * 10 * ms, 441);
    EXPECT_EQ(last, (chunks - 1) * 10 * ms);
    EXPECT_EQ(hour.reanchorCount(), 0);
}

std::vector<float> stereo(std::initializer_list<float> values)
{
    std::vector<float> out;
    for (const float v : values)
        out.insert(out.end(), {v, v});
    return out;
}

std::vector<float> left(const std::vector<float>& interleaved)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < interleaved.size(); i += 2)
        out.push_back(interleaved[i]);
    return out;
}

TEST(SoundMixGrid, StreamsAddUpWhereTheirTimesPutThemAndNothingIsCountedTwice)
{
    // 1000 frames per second, so a frame is a millisecond; blocks of 4 frames; the timeline starts at 100 ms.
    SoundMixGrid grid(1000, 2, 100 * ms, 4);
    grid.add(1, 100 * ms, stereo({1, 1, 1}));
    grid.add(2, 102 * ms, stereo({10, 10, 10, 10}));
    grid.add(1, 103 * ms + 400'000, stereo({1, 1})); // 0.4 ms off where it left off: a continuation
    grid.add(2, 103 * ms, stereo({100, 100, 100, 100})); // repeats three frames stream 2 already gave
    EXPECT_TRUE(grid.take(103 * ms).empty()) << "no whole block before 104 ms";

    auto blocks = grid.take(109 * ms);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].timeNs, 100 * ms);
    EXPECT_EQ(left(blocks[0].interleaved), (std::vector<float>{1, 1, 11, 11}));
    EXPECT_EQ(blocks[1].timeNs, 104 * ms);
    EXPECT_EQ(left(blocks[1].interleaved), (std::vector<float>{11, 10, 100, 0})) << "the repeat's new frame kept, then silence";

    // Sound for a stretch already taken out is late: its later part still counts.
    grid.add(3, 107 * ms, stereo({5, 5, 5}));
    EXPECT_EQ(grid.lateFrames(), 1);
    // A stream that ended and comes back under its old key starts afresh, even earlier than it left off.
    grid.forget(2);
    grid.add(2, 111 * ms, stereo({7}));
    blocks = grid.take(112 * ms);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].timeNs, 108 * ms);
    EXPECT_EQ(left(blocks[0].interleaved), (std::vector<float>{5, 5, 0, 7}));
    EXPECT_EQ(grid.takenFrames(), 12);

    // A wild timestamp far ahead can't make the grid hold more than its limit.
    grid.add(4, 100 * ms + 3600LL * 1000 * ms, stereo({1}));
    EXPECT_EQ(grid.take(116 * ms).size(), 1u);
}

// A stream held up (on a busy machine) delivers its sound late: the blocks it hasn't delivered wait
// for it, so that its sound is mixed in rather than lost, for as long as the longest wait.
TEST(SoundMixGrid, BlocksWaitForEveryPlayingStreamUpToTheLongestWait)
{
    SoundMixGrid grid(1000, 2, 0, 4);
    grid.add(1, 0, std::vector<float>(400, 1));
    grid.add(2, 0, std::vector<float>(240, 2));
    constexpr std::int64_t shortest = 10 * ms;
    constexpr std::int64_t longest = 1000 * ms;
    struct Case {
        const char* what;
        std::int64_t now;
        std::set<int> playing;
        std::int64_t until;
    };
    for (const Case& c : {Case{"both delivered well past the shortest wait", 100 * ms, {1, 2}, 90 * ms},
                          Case{"stream 2 behind", 250 * ms, {1, 2}, 120 * ms},
                          Case{"stream 2 paused: not waited for", 250 * ms, {1}, 200 * ms},
                          Case{"a stream that never delivered isn't waited for", 250 * ms, {1, 2, 3}, 120 * ms},
                          Case{"stream 2 behind for longer than the longest wait", 1500 * ms, {1, 2}, 500 * ms}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid.takeableUntil(c.now, c.playing, shortest, longest), c.until);
    }

    // Taken as far as both delivered, the late stream's next sound still counts in full.
    auto blocks = grid.take(grid.takeableUntil(250 * ms, {1, 2}, shortest, longest));
    EXPECT_EQ(blocks.size(), 30u);
    grid.add(2, 120 * ms, std::vector<float>(160, 2));
    EXPECT_EQ(grid.lateFrames(), 0);
    blocks = grid.take(grid.takeableUntil(260 * ms, {1, 2}, shortest, longest));
    ASSERT_EQ(blocks.size(), 20u);
    EXPECT_EQ(left(blocks.back().interleaved), (std::vector<float>{3, 3, 3, 3}));
}

} // namespace
} // namespace pal
