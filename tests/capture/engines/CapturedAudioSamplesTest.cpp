#include "capture/engines/CapturedAudioSamples.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

// A stopped recording ends at the stop: chunks are cut there on whole frames, or dropped.
TEST(CapturedAudioSamples, ChunksAreCutAtTheEndOnWholeFrames)
{
    struct Case {
        const char* what;
        std::int64_t startNs;
        int channels;
        std::int64_t endNs;
        std::size_t keptValues; // 0: dropped
    };
    // 480 frames at 48 kHz: 10 ms.
    const Case cases[] = {
        {"wholly before the end", 0, 2, 20'000'000, 960},
        {"ending exactly there", 0, 2, 10'000'000, 960},
        {"cut half way, stereo", 0, 2, 5'000'000, 480},
        {"cut mid frame keeps the frames before", 0, 1, 5'010'000, 240},
        {"starting at the end", 10'000'000, 2, 10'000'000, 0},
        {"wholly after", 30'000'000, 2, 10'000'000, 0},
        {"an hour in, cut a frame in", 3'600'000'000'000, 2, 3'600'000'000'000 + 20'834, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedAudioChunk chunk{c.startNs, c.channels, 48'000, std::vector<float>(480 * std::size_t(c.channels), 0.5f)};
        const bool kept = keepBefore(chunk, c.endNs);
        EXPECT_EQ(kept, c.keptValues > 0);
        if (kept) {
            EXPECT_EQ(chunk.interleaved.size(), c.keptValues);
        }
    }
}

} // namespace
} // namespace pal
