#include "capture/engines/SystemAudioCapture.h"

#include <unistd.h>

namespace pal {

std::string_view SystemAudioCapture::caseName(CaptureError error)
{
    switch (error) {
    case CaptureError::sourceNoLongerAvailable: return "sourceNoLongerAvailable";
    case CaptureError::soundServerUnavailable: return "soundServerUnavailable";
    case CaptureError::streamFailedToStart: return "streamFailedToStart";
    }
    return {};
}

SystemAudioCapture::SystemAudioCapture(int excludedProcessID)
    : AudioCaptureInput(writerLabel, AudioCaptureFormat{sampleRate, channelCount}, "System audio stopped unexpectedly: %{public}s")
    , m_excludedProcessID(excludedProcessID > 0 ? excludedProcessID : int(::getpid()))
{
}

QCoro::Task<std::expected<void, CaptureInputError>> SystemAudioCapture::start(SystemAudioSelection selection,
                                                                              std::filesystem::path outputPath)
{
    ApplicationAudioSelection chosen;
    chosen.excludedProcessID = m_excludedProcessID;
    if (std::holds_alternative<SystemAudioOff>(selection))
        co_return std::unexpected(CaptureInputError{std::string(caseName(CaptureError::streamFailedToStart)) + " (system audio is off)"});
    if (const auto* selected = std::get_if<SystemAudioSelectedApplications>(&selection))
        chosen.applications = selected->applicationIdentifiers;

    auto open = [chosen] { return openApplicationAudioCapture(chosen, AudioCaptureFormat{sampleRate, channelCount}); };
    auto nameError = [](const AudioCaptureError& error) {
        using Kind = AudioCaptureError::Kind;
        CaptureError kind = CaptureError::streamFailedToStart;
        if (error.kind == Kind::noMatchingApplication)
            kind = CaptureError::sourceNoLongerAvailable;
        else if (error.kind == Kind::serverUnavailable)
            kind = CaptureError::soundServerUnavailable;
        return CaptureInputError{std::string(caseName(kind)) + " (" + error.description() + ")"};
    };
    auto starting = startRecording(std::move(open), std::move(nameError), std::move(outputPath));
    const auto started = co_await starting;
    if (!started)
        co_return std::unexpected(started.error());
    co_return std::expected<void, CaptureInputError>{};
}

} // namespace pal
