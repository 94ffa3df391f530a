#pragma once
// The recorder's choice of inputs for the next recording. The coordinator reads it at start;
// the settings store remembers part of it between launches.

#include <optional>
#include <set>
#include <string>

namespace pal {

struct RecordingInputOptions {
    bool systemAudio = false;
    // Applications whose audio is captured; empty with systemAudio means every application.
    std::set<std::string> selectedAudioApplicationBundleIDs;
    bool microphone = false;
    std::optional<std::string> microphoneDeviceID; // none: the default microphone
    bool keyboardEvents = false;
    std::optional<std::string> cameraDeviceID;     // present: the camera is recorded

    bool operator==(const RecordingInputOptions&) const = default;
};

} // namespace pal
