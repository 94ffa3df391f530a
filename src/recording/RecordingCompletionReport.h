#pragma once
// What went wrong, if anything, in a finished recording. Travels with the finished package to
// the editor and the quick-export panel.

#include "project/EnumRawValue.h"

#include <cstdint>
#include <set>

namespace pal {

struct RecordingCompletionReport {
    enum class Issue {
        lowDisk,
        sourceInterrupted,
        microphoneInterrupted,
        cameraInterrupted,
        systemAudioUnavailable,
        recoveredMedia,
        picturesDropped, // the encoder fell behind and pictures were left out
    };

    std::set<Issue> issues; // empty: a clean recording
    std::int64_t droppedPictures = 0; // with picturesDropped: how many

    bool operator==(const RecordingCompletionReport&) const = default;
};

template <>
struct EnumRawValues<RecordingCompletionReport::Issue> {
    static constexpr std::array<std::string_view, 7> values{
        "lowDisk",           "sourceInterrupted",      "microphoneInterrupted", "cameraInterrupted",
        "systemAudioUnavailable", "recoveredMedia", "picturesDropped",
    };
};

} // namespace pal
