#include "editor/model/AudioOutputClock.h"

#include "platform/media/MediaClock.h"

#include <algorithm>

namespace pal {

AudioOutputClock::AudioOutputClock(std::function<std::int64_t()> framesRendered, std::function<double()> steady)
    : m_framesRendered(std::move(framesRendered)), m_steady(std::move(steady))
{
}

AudioOutputClock::AudioOutputClock(const AudioOutput& output)
    : AudioOutputClock([&output] { return output.framesRendered(); }, [clock = steadyMediaClock()] { return clock->seconds(); })
{
}

double AudioOutputClock::seconds() const
{
    std::lock_guard lock(m_mutex);
    const double now = m_steady();
    const std::int64_t frames = m_framesRendered();
    if (frames != m_lastFrames) {
        const bool first = m_lastFrames < 0;
        const bool wasStalled = now - m_anchorSteady > stallSeconds;
        m_lastFrames = frames;
        m_anchorAudio = double(frames) / audioOutputSampleRate;
        m_anchorSteady = now;
        if (first)
            m_offset = -m_anchorAudio;
        // After a silence the steady clock ran ahead; go on from where it got to.
        if (wasStalled && m_anchorAudio + m_offset < m_last)
            m_offset = m_last - m_anchorAudio;
    }
    // Between chunks, and through a silence, the steady clock carries the time on.
    m_last = std::max(m_last, m_anchorAudio + m_offset + (now - m_anchorSteady));
    return m_last;
}

} // namespace pal
