#pragma once
// A media clock that follows the sound output: seconds of sound mixed so far, smoothed between the
// output's chunks by the steady clock. While the output stands still (no sound server, or it
// stalls) the clock runs on steadily, and it never goes back when the output resumes, so pictures
// stay with what is heard without ever stopping on their own.

#include "platform/audio/AudioOutput.h"
#include "platform/media/MediaClock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pal {

class AudioOutputClock final : public MediaClock {
public:
    // Longer than any chunk the output mixes at once: past this without progress it counts as silent.
    static constexpr double stallSeconds = 0.1;

    // framesRendered: the output's clock (48 kHz frames); steady: the fallback, in seconds.
    AudioOutputClock(std::function<std::int64_t()> framesRendered, std::function<double()> steady);
    explicit AudioOutputClock(const AudioOutput& output);

    double seconds() const override;

private:
    std::function<std::int64_t()> m_framesRendered;
    std::function<double()> m_steady;
    mutable std::mutex m_mutex;
    mutable std::int64_t m_lastFrames = -1;
    mutable double m_anchorAudio = 0;
    mutable double m_anchorSteady = 0;
    mutable double m_offset = 0;
    mutable double m_last = 0;
};

} // namespace pal
