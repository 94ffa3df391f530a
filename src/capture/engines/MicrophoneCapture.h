#pragma once
// Recording one microphone into microphone.m4a (AAC, mono, 44.1 kHz) while the screen is recorded,
// and the list of microphones to choose from. A microphone is a sound-server source that is not a
// monitor (a monitor records what the speakers play).

#include "capture/engines/AudioTrackRecorder.h"
#include "capture/engines/CaptureInputs.h"
#include "platform/audio/PulseSources.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

struct MicrophoneDevice {
    std::string id;   // the source's server name
    std::string name; // its description
    bool operator==(const MicrophoneDevice&) const = default;
};

namespace MicrophoneDeviceProvider {

// The microphones the sound server offers now, by name (case-insensitive, in the user's locale;
// equal names keep the server's order). Empty when no server answers.
std::vector<MicrophoneDevice> availableDevices();
// The same from a listing already made.
std::vector<MicrophoneDevice> devices(const std::vector<PulseSourceInfo>& sources);

} // namespace MicrophoneDeviceProvider

class MicrophoneCapture final : public AudioCaptureInput<MicrophoneCapturing> {
public:
    enum class CaptureError { noDeviceAvailable, selectedDeviceUnavailable, cannotAddInput, cannotAddOutput };
    static std::string_view caseName(CaptureError error);

    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 1;
    static constexpr const char* writerLabel = "app.pallastrome.MicrophoneCapture.writer";

    MicrophoneCapture();

    // A device by its identifier, or the default microphone; fails with the case name of a
    // CaptureError (followed by the details) or with the writer's error.
    QCoro::Task<std::expected<void, CaptureInputError>> start(std::optional<std::string> deviceID,
                                                              std::filesystem::path outputPath) override;
};

} // namespace pal
