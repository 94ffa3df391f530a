#include "platform/audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr float ceiling = 1.0f;
// The gain's distance from 1 shrinks by this much a frame at 48 kHz: about 50 ms to let go.
constexpr double releasePerFrameAt48k = 0.9996;

} // namespace

PeakLimiter::PeakLimiter(int channelCount, int sampleRate)
    : m_channels(std::max(channelCount, 1))
    , m_releasePerFrame(float(std::pow(releasePerFrameAt48k, 48000.0 / double(std::max(sampleRate, 1)))))
{
}

void PeakLimiter::process(float* samples, std::size_t frames)
{
    const auto channels = std::size_t(m_channels);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        float peak = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            if (!std::isfinite(frame[c]))
                frame[c] = 0;
            peak = std::max(peak, std::abs(frame[c]));
        }
        const float needed = peak > ceiling ? ceiling / peak : 1.0f;
        m_gain = std::min(needed, std::min(1.0f, 1.0f - (1.0f - m_gain) * m_releasePerFrame));
        if (m_gain < 1.0f)
            for (std::size_t c = 0; c < channels; ++c)
                frame[c] = std::clamp(frame[c] * m_gain, -ceiling, ceiling);
    }
}

} // namespace pal
