#pragma once
// Media files with known timing and colour, made with the ffmpeg tool into a MediaFixtures folder:
// colour-coded frames that start later than zero, copies with a chosen edit list, and colour bars
// with chosen colour tags.

#include "platform/media/MediaFixtures.h"

#include <QSize>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace pal::test {

// Times of the fixtures below, which count in milliseconds.
inline MediaTime milliseconds(std::int64_t value)
{
    return MediaTime{value, 1000};
}

// Colour-coded frames (frame n a grey as colourCodedFrameIndex reads it) presented from
// `startSeconds` on, 1/fps apart, with reordered frames. The track counts in milliseconds, so times
// such as 0.12 s are exact; the movie holds an empty edit of `startSeconds` before the frames.
std::filesystem::path timedColourCodedVideo(MediaFixtures& fixtures, const std::string& name, int fps, int frameCount,
                                            double startSeconds, int keyFrameInterval = 5);

// A copy of a movie made by timedColourCodedVideo whose empty edit lasts `emptySeconds` and whose
// shown edit starts `skippedSeconds` further into the track's media, so that the first sample is
// presented `skippedSeconds` before the edit that shows it begins.
std::filesystem::path withLeadingEdit(MediaFixtures& fixtures, const std::filesystem::path& source,
                                      const std::string& name, double emptySeconds, double skippedSeconds);

// Colour-coded frames written the way the recorder writes a camera movie (our track writer, in
// fragments), the first one `firstFrameSeconds` after the start of the recording's timeline.
std::filesystem::path recordedColourCodedMovie(MediaFixtures& fixtures, const std::string& name, int fps,
                                               int frameCount, double firstFrameSeconds);

struct YCbCr {
    int y = 16;
    int cb = 128;
    int cr = 128;
};

// Two frames of vertical bars of equal width, written exactly as given (lossless H.264, 4:2:0), with
// the ffmpeg colour options given (for instance "-colorspace", "bt709", "-color_range", "tv").
std::filesystem::path colourBarVideo(MediaFixtures& fixtures, const std::string& name, QSize size,
                                     std::span<const YCbCr> bars, const QStringList& colourOptions);

} // namespace pal::test
