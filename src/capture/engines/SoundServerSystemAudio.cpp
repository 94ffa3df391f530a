#include "capture/engines/SoundServerSystemAudio.h"

#include "capture/engines/CapturedAudioSamples.h"
#include "capture/engines/HostTime.h"

#include <QCoroFuture>

#include <unistd.h>

namespace pal {

SoundServerSystemAudioStream::SoundServerSystemAudioStream(int excludedProcessID)
    : m_excludedProcessID(excludedProcessID > 0 ? excludedProcessID : int(::getpid()))
{
}

SoundServerSystemAudioStream::~SoundServerSystemAudioStream()
{
    if (m_source)
        m_source->stop();
}

QCoro::Task<std::expected<void, SystemAudioStreamError>> SoundServerSystemAudioStream::start(SystemAudioSelection selection,
                                                                                             SampleHandler onSample,
                                                                                             StopHandler onStop)
{
    using Kind = SystemAudioStreamError::Kind;
    if (std::holds_alternative<SystemAudioOff>(selection))
        co_return std::unexpected(SystemAudioStreamError{Kind::failedToStart, "system audio is off"});
    ApplicationAudioSelection chosen;
    chosen.excludedProcessID = m_excludedProcessID;
    if (const auto* selected = std::get_if<SystemAudioSelectedApplications>(&selection))
        chosen.applications = selected->applicationIdentifiers;

    // Opening talks to the sound server and waits for its answers.
    auto opening = onThreadPool([chosen] { return openApplicationAudioCapture(chosen, AudioCaptureFormat{sampleRate, channelCount}); });
    co_await opening.done;
    AudioCaptureResult opened = opening.take();
    if (!opened) {
        const AudioCaptureError& error = opened.error();
        if (error.kind == AudioCaptureError::Kind::noMatchingApplication)
            co_return std::unexpected(SystemAudioStreamError{Kind::sourceNoLongerAvailable, {}});
        co_return std::unexpected(SystemAudioStreamError{Kind::failedToStart, error.description()});
    }

    AudioCaptureHandlers handlers;
    handlers.onChunk = [this, onSample = std::move(onSample)](CapturedAudioChunk chunk) {
        if (keepBefore(chunk, m_endNs.load()))
            onSample(writerSample(std::move(chunk)));
    };
    handlers.onFailure = [onStop = std::move(onStop)](const std::string& reason) {
        onStop(SystemAudioStreamError{Kind::interrupted, reason});
    };
    m_source = std::move(*opened);
    m_source->start(std::move(handlers));
    co_return std::expected<void, SystemAudioStreamError>{};
}

QCoro::Task<> SoundServerSystemAudioStream::stop()
{
    if (!m_source)
        co_return;
    m_endNs = monotonicNow().nanoseconds;
    QFuture<void> stopping = stopOnThreadPool(std::exchange(m_source, nullptr));
    co_await stopping;
}

} // namespace pal
