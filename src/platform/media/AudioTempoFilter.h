#pragma once
// Plays interleaved float sound faster or slower while keeping its pitch (libavfilter's "atempo",
// chained where one instance can't reach the factor). The output lasts about input ÷ speed; callers
// that need an exact length cut or pad it. One filter is used by one thread at a time.

#include "platform/media/MediaError.h"

#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace pal {

class AudioTempoFilter {
public:
    // speed: input seconds per output second, finite and positive.
    static std::expected<AudioTempoFilter, MediaError> open(double speed, int sampleRate, int channelCount);

    AudioTempoFilter(AudioTempoFilter&&) noexcept;
    AudioTempoFilter& operator=(AudioTempoFilter&&) noexcept;
    ~AudioTempoFilter();

    // Feeds sound in order; whatever output is ready is appended to `output`.
    std::expected<void, MediaError> push(std::span<const float> interleaved, std::vector<float>& output);
    // Ends the input and appends the rest of the output. Nothing may be pushed afterwards.
    std::expected<void, MediaError> finish(std::vector<float>& output);

    int channelCount() const;

private:
    struct Impl;
    explicit AudioTempoFilter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
