#pragma once
// Recording sound from the sound server: one microphone (a source that is not a monitor), or what
// other applications play (each of their playback streams heard on its own, mixed together).
//
// Threads: open and stop block for a moment and belong off the main thread. Sound reaches onChunk
// from the capture's own event thread, one chunk at a time in time order; a handler must not stop or
// destroy the capture. Once stop() has returned (or the capture is destroyed) no handler runs.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pal {

// Captured sound: 32-bit float samples interleaved by channel, the first frame heard at timeNs
// (CLOCK_MONOTONIC nanoseconds).
struct CapturedAudioChunk {
    std::int64_t timeNs = 0;
    int channelCount = 0;
    int sampleRate = 0;
    std::vector<float> interleaved;
    std::int64_t frameCount() const { return channelCount > 0 ? std::int64_t(interleaved.size()) / channelCount : 0; }
};

struct AudioCaptureFormat {
    int sampleRate = 48000;
    int channelCount = 2;
};

struct AudioCaptureHandlers {
    std::function<void(CapturedAudioChunk)> onChunk;
    // Once, when capture ends by itself (the device was unplugged, the server went away).
    std::function<void(const std::string& reason)> onFailure;
};

struct AudioCaptureError {
    enum class Kind {
        serverUnavailable,     // no sound server answers
        noDefaultDevice,       // no device was named and the server has no default microphone
        deviceUnavailable,     // the named device doesn't exist or isn't a microphone
        noMatchingApplication, // none of the chosen applications is running
        streamRefused,         // the server wouldn't give a recording stream
    };
    Kind kind = Kind::streamRefused;
    std::string detail;
    std::string description() const;
    bool operator==(const AudioCaptureError&) const = default;
};

class AudioCaptureSource {
public:
    virtual ~AudioCaptureSource() = default;
    // Starts delivering sound; called once.
    virtual void start(AudioCaptureHandlers handlers) = 0;
    // Stops delivering; sound still held back is delivered first. Safe to call twice.
    virtual void stop() = 0;
    // What is being recorded, in words people know (a device's description).
    virtual std::string description() const = 0;
};

using AudioCaptureResult = std::expected<std::unique_ptr<AudioCaptureSource>, AudioCaptureError>;

// A microphone by its server name, or the server's default one when none is named (a monitor as the
// default counts as no default). A capture that is never moved to another device: unplugging the
// microphone ends it with onFailure.
AudioCaptureResult openMicrophoneCapture(const std::optional<std::string>& sourceName, AudioCaptureFormat format);

// Whose sound is recorded: every application's (none chosen), or only that of the chosen ones, by
// their identities (executable file names). The process excluded is always left out.
struct ApplicationAudioSelection {
    std::optional<std::set<std::string>> applications;
    int excludedProcessID = 0;
};

// What other applications play, mixed into one stream of the format; playback streams that start or
// end during the recording come and go. With chosen applications of which none runs (no process and
// no sound stream), the open fails with noMatchingApplication.
AudioCaptureResult openApplicationAudioCapture(const ApplicationAudioSelection& selection, AudioCaptureFormat format);

} // namespace pal
