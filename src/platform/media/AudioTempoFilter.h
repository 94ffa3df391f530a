#pragma once
// Plays sound faster or slower without changing its pitch: interleaved float samples at a fixed rate
// and channel count go in, the same kind comes out, `tempo` times shorter. One filter serves one
// continuous stretch of sound (a seek starts a new one); one thread at a time uses it.

#include "platform/media/MediaError.h"

#include <expected>
#include <memory>
#include <span>
#include <vector>

namespace pal {

class AudioTempoFilter {
public:
    // Tempos outside this range would need a long chain of stages for sound nobody can follow.
    static constexpr double minimumTempo = 1.0 / 64;
    static constexpr double maximumTempo = 10000;

    // invalidRequest for a tempo outside the range (or not a number) or a format the filter can't take.
    static std::expected<AudioTempoFilter, MediaError> create(double tempo, int sampleRate, int channelCount);

    AudioTempoFilter(AudioTempoFilter&&) noexcept;
    AudioTempoFilter& operator=(AudioTempoFilter&&) noexcept;
    ~AudioTempoFilter();

    double tempo() const;
    // Feeds samples in; whatever the filter has ready is appended to `out`.
    std::expected<void, MediaError> process(std::span<const float> interleaved, std::vector<float>& out);
    // The stretch has ended: the rest comes out. Nothing more may be fed afterwards.
    std::expected<void, MediaError> finish(std::vector<float>& out);

private:
    struct Impl;
    explicit AudioTempoFilter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
