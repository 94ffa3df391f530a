#include "capture/engines/MicrophoneCapture.h"

#include "platform/log/AppLog.h"

#include <QCollator>
#include <QString>

#include <algorithm>

namespace pal {

namespace MicrophoneDeviceProvider {

std::vector<MicrophoneDevice> devices(const std::vector<PulseSourceInfo>& sources)
{
    std::vector<MicrophoneDevice> list;
    for (const auto& source : sources)
        if (!source.isMonitor)
            list.push_back({source.name, source.description.empty() ? source.name : source.description});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(list, [&](const MicrophoneDevice& a, const MicrophoneDevice& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return list;
}

std::vector<MicrophoneDevice> availableDevices()
{
    const auto listing = queryPulseSources();
    return listing ? devices(listing->sources) : std::vector<MicrophoneDevice>{};
}

} // namespace MicrophoneDeviceProvider

std::string_view MicrophoneCapture::caseName(CaptureError error)
{
    switch (error) {
    case CaptureError::noDeviceAvailable: return "noDeviceAvailable";
    case CaptureError::selectedDeviceUnavailable: return "selectedDeviceUnavailable";
    case CaptureError::cannotAddInput: return "cannotAddInput";
    case CaptureError::cannotAddOutput: return "cannotAddOutput";
    }
    return {};
}

MicrophoneCapture::MicrophoneCapture()
    : AudioCaptureInput(writerLabel, AudioCaptureFormat{sampleRate, channelCount}, "Microphone session runtime error: %{public}s")
{
}

QCoro::Task<std::expected<void, CaptureInputError>> MicrophoneCapture::start(std::optional<std::string> deviceID,
                                                                             std::filesystem::path outputPath)
{
    const bool named = deviceID.has_value();
    auto open = [deviceID] { return openMicrophoneCapture(deviceID, AudioCaptureFormat{sampleRate, channelCount}); };
    // Without a server there is no device either: the one named is unavailable, or there is none.
    auto nameError = [named](const AudioCaptureError& error) {
        using Kind = AudioCaptureError::Kind;
        CaptureError kind = CaptureError::cannotAddInput;
        switch (error.kind) {
        case Kind::serverUnavailable:
        case Kind::deviceUnavailable:
        case Kind::noDefaultDevice:
            kind = named ? CaptureError::selectedDeviceUnavailable : CaptureError::noDeviceAvailable;
            break;
        case Kind::noMatchingApplication:
        case Kind::streamRefused: kind = CaptureError::cannotAddInput; break;
        }
        return CaptureInputError{std::string(caseName(kind)) + " (" + error.description() + ")"};
    };
    auto starting = startRecording(std::move(open), std::move(nameError), std::move(outputPath));
    const auto started = co_await starting;
    if (!started)
        co_return std::unexpected(started.error());
    AppLog::info(LogCategory::audio, "Microphone capture started (%s)", {*started});
    co_return std::expected<void, CaptureInputError>{};
}

} // namespace pal
