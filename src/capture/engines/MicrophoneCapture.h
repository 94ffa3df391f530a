#pragma once
// Recording one microphone into microphone.m4a (AAC, mono, 44.1 kHz) while the screen is recorded.

#include "capture/engines/AudioTrackRecorder.h"
#include "capture/engines/CaptureInputs.h"
#include "capture/engines/MicrophoneDevice.h"
#include "platform/audio/PulseSources.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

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
