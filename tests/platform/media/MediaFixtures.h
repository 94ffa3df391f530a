#pragma once
// Small media files made at test time with the ffmpeg command-line tool, in a temporary folder that
// goes away with the fixture object. A file that can't be made is a test failure and an empty path.

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace pal {
// Readable test failures for times.
inline void PrintTo(const MediaTime& time, std::ostream* out)
{
    *out << time.value << "/" << time.timescale << " (" << time.seconds() << " s)";
}
} // namespace pal

namespace pal::test {

// Colour-coded frames: frame n is a flat grey whose luma is 16 + lumaStepPerFrame × n.
constexpr int lumaStepPerFrame = 10;
constexpr int maxColourCodedFrames = 21;

// The frame index a colour-coded picture shows, read from its centre; -1 when it isn't a plain grey.
int colourCodedFrameIndex(const QImage& image);

// Frame-numbered frames: frame n shows n in binary as a row of bars, lowest bit on the left, a
// light bar for 1 and a dark one for 0.
constexpr int frameNumberBits = 12;
// The frame number a frame-numbered picture shows, at any scale; -1 when a bar is neither light nor dark.
int shownFrameNumber(const QImage& image);

// Bytes this process has read from files so far (the kernel's count).
std::int64_t bytesReadByThisProcess();

class MediaFixtures {
public:
    MediaFixtures();

    const std::filesystem::path& folder() const { return m_folder; }

    // H.264 at `fps` with `frameCount` colour-coded frames, a key frame every `keyFrameInterval` frames
    // and reordered (B) frames; `outputOptions` go to ffmpeg after the encoder's.
    std::filesystem::path colourCodedVideo(const std::string& name, int fps, int frameCount, int keyFrameInterval,
                                           const QStringList& outputOptions = {});
    // H.264 frame-numbered frames (see shownFrameNumber), key frames `keyFrameInterval` frames apart,
    // with reordered (B) frames; `outputOptions` go to ffmpeg after the encoder's.
    std::filesystem::path frameNumberVideo(const std::string& name, int fps, double seconds, int keyFrameInterval,
                                           QSize size = {240, 32}, const QStringList& outputOptions = {});
    // A moving test pattern, H.264.
    std::filesystem::path patternVideo(const std::string& name, int fps, double seconds, QSize size = {64, 48});
    // Sine tone, left and right at their own peak amplitude: AAC, or 16-bit PCM for a ".wav" name.
    std::filesystem::path sineTone(const std::string& name, double seconds, int sampleRate, double frequency,
                                   double leftAmplitude, double rightAmplitude);
    // Pattern video with a sine tone beside it.
    std::filesystem::path videoWithAudio(const std::string& name, double seconds);
    // Pattern video whose track is shown turned clockwise by 90, 180 or 270 degrees.
    std::filesystem::path rotatedVideo(const std::string& name, int clockwiseDegrees);
    // Pattern video written as a fragmented movie (an empty header, then a fragment per key frame).
    std::filesystem::path fragmentedVideo(const std::string& name, double seconds);
    // A copy of a file keeping only its first `keepFraction` of bytes, as a crash mid-write leaves it.
    std::filesystem::path cutShort(const std::filesystem::path& source, const std::string& name, double keepFraction);
    // A copy of a fragmented movie that ends just before its `n`th fragment (from 1), as a crash
    // right after a fragment was flushed leaves it.
    std::filesystem::path beforeFragment(const std::filesystem::path& source, const std::string& name, int n);
    // A video track holding no frames at all.
    std::filesystem::path emptyVideoTrack(const std::string& name);
    // Uncompressed PCM in a WAV container.
    std::filesystem::path waveFile(const std::string& name, double seconds);
    // PNG pictures in a QuickTime movie, a codec the program doesn't read.
    std::filesystem::path stillImageMovie(const std::string& name);
    // One H.264 frame of the size, as fast as the encoder goes.
    std::filesystem::path videoOfSize(const std::string& name, QSize size);
    // Sound alone, in 1-second fragments.
    std::filesystem::path fragmentedSound(const std::string& name, double seconds);

    // Damaged copies of a movie (empty path when the structure to damage isn't there):
    // the first track's sample description claims this picture size;
    std::filesystem::path withStatedPictureSize(const std::filesystem::path& source, const std::string& name, QSize size);
    // the movie's and its first track's headers claim this length (the sample tables as they were);
    std::filesystem::path withStatedLength(const std::filesystem::path& source, const std::string& name, double seconds);
    // every sample byte zeroed, the index intact;
    std::filesystem::path withZeroedSamples(const std::filesystem::path& source, const std::string& name);
    // the first chunk-offset table claims a billion entries;
    std::filesystem::path withDamagedSampleTable(const std::filesystem::path& source, const std::string& name);
    // a fragmented movie's one track has this number, in its header, its fragment defaults and every
    // fragment;
    std::filesystem::path withTrackNumber(const std::filesystem::path& source, const std::string& name,
                                          std::uint32_t number);
    // `boxes` empty 8-byte boxes before the second fragment of a fragmented file, which a reader must
    // walk through one by one (slow to read, and every byte of it read).
    std::filesystem::path withJunkBeforeSecondFragment(const std::filesystem::path& source, const std::string& name,
                                                       int boxes);
    std::filesystem::path textFile(const std::string& name, const std::string& content);

    // Runs ffmpeg with the arguments (inputs and options) and the output file name last.
    std::filesystem::path make(const std::string& name, const QStringList& arguments);

private:
    // Copies the source through `change`, which edits the bytes in place and says whether it could.
    std::filesystem::path damagedCopy(const std::filesystem::path& source, const std::string& name,
                                      const std::function<bool(QByteArray&)>& change);

    QTemporaryDir m_temporary;
    std::filesystem::path m_folder;
};

} // namespace pal::test
