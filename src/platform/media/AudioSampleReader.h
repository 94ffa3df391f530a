#pragma once
// Decoded sound of a file's first audio track, resampled to interleaved 32-bit float at the rate and
// channel count asked for. Sound is placed by its timestamps: a stretch the file lacks (a damaged
// packet, a gap in its timing) reads as silence, so everything after it stays at its own time, and
// nothing is read past the end the file states (the encoder's padding). One reader is used by one
// thread at a time; it may move between threads.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"
#include "platform/media/MediaTime.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pal {

struct AudioSamples {
    // Interleaved, channelCount values per sample frame.
    std::vector<float> samples;
    int channelCount = 0;
    int sampleRate = 0;
    // Time of the first sample frame, on a 1/sampleRate grid.
    MediaTime time;

    std::size_t frameCount() const { return channelCount > 0 ? samples.size() / std::size_t(channelCount) : 0; }
};

struct AudioReadOptions {
    MediaOpenOptions open;
    int sampleRate = 48000;
    // 1 is mono, 2 stereo; more follow the usual default layouts. When the file has exactly this many
    // channels they are kept as they are, none mixed into another; a mono file plays at its own level
    // in every channel.
    int channelCount = 2;
    // Reading starts exactly here; earlier sound is decoded and dropped.
    MediaTime start{0, MediaTime::preferredTimescale};
};

class AudioSampleReader {
public:
    static std::expected<AudioSampleReader, MediaError> open(const std::filesystem::path& path,
                                                             const AudioReadOptions& options = {});

    AudioSampleReader(AudioSampleReader&&) noexcept;
    AudioSampleReader& operator=(AudioSampleReader&&) noexcept;
    ~AudioSampleReader();

    // The next run of samples, in order, never empty; nothing after the end.
    std::expected<std::optional<AudioSamples>, MediaError> readNext();

private:
    struct Impl;
    explicit AudioSampleReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The whole sound of a short file, from time 0 (silence before a late first sample), for sounds held
// in memory. Reading stops once more than `maxFrames` frames are in: a result longer than that is a
// file too long for the caller.
std::expected<AudioSamples, MediaError> readWholeSound(const std::filesystem::path& path,
                                                       const AudioReadOptions& options, std::size_t maxFrames);

} // namespace pal
