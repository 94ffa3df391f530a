#pragma once
// Recording the sound of other applications into system-audio.m4a (AAC, stereo, 48 kHz) while the
// screen is recorded: of all of them, or only of chosen ones, this program's own sound always left
// out. The file starts at the recording's origin, which the screen capture hands over at its first
// frame.

#include "capture/engines/AudioTrackRecorder.h"
#include "capture/engines/CaptureConfiguration.h"
#include "capture/engines/CaptureInputs.h"

#include <string_view>

namespace pal {

// The screen capture's view of its system-audio input. Threads as for the other inputs: every
// operation on the main thread, onRuntimeError on any.
class SystemAudioCapturing : public CaptureInputControl {
public:
    // Starts recording the chosen sound (never `off`) into the file; completes once sound flows, or
    // fails with the reason (sourceNoLongerAvailable when none of the chosen applications runs).
    virtual QCoro::Task<std::expected<void, CaptureInputError>> start(SystemAudioSelection selection,
                                                                      std::filesystem::path outputPath) = 0;
};

class SystemAudioCapture final : public AudioCaptureInput<SystemAudioCapturing> {
public:
    enum class CaptureError { sourceNoLongerAvailable, soundServerUnavailable, streamFailedToStart };
    static std::string_view caseName(CaptureError error);

    static constexpr int sampleRate = 48000;
    static constexpr int channelCount = 2;
    static constexpr const char* writerLabel = "app.pallastrome.ScreenCaptureSession.audioWriter";

    // Sound of this process is left out (0), or of the process named.
    explicit SystemAudioCapture(int excludedProcessID = 0);

    // Fails with the case name of a CaptureError (followed by the details) or with the writer's error.
    QCoro::Task<std::expected<void, CaptureInputError>> start(SystemAudioSelection selection,
                                                              std::filesystem::path outputPath) override;

private:
    int m_excludedProcessID;
};

} // namespace pal
