#pragma once
// What a recording's stop must say when nothing went wrong with its files.

#include "capture/engines/PrimaryVideoSession.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pal::testing {

// Every file finished without an error. A busy machine may leave pictures out when the encoder falls
// behind; the result then counts exactly those the writer refused.
inline void expectFinishedCleanly(const PrimaryVideoStopResult& result, std::int64_t picturesRefused)
{
    EXPECT_FALSE(result.screenMovieError) << result.screenMovieError->description;
    EXPECT_FALSE(result.systemAudioError) << result.systemAudioError->description;
    EXPECT_EQ(result.droppedPictures, picturesRefused);
}

} // namespace pal::testing
