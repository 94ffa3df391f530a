#pragma once
// What went wrong, if anything, in a finished recording. Travels with the finished package to
// the editor and the quick-export panel.

#include "project/EnumRawValue.h"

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
    };

    std::set<Issue> issues; // empty: a clean recording

    bool operator==(const RecordingCompletionReport&) const = default;
};

template <>
struct EnumRawValues<RecordingCompletionReport::Issue> {
    static constexpr std::array<std::string_view, 6> values{
        "lowDisk",           "sourceInterrupted",      "microphoneInterrupted",
        "cameraInterrupted", "systemAudioUnavailable", "recoveredMedia",
    };
};

} // namespace pal
