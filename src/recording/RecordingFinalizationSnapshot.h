#pragma once
// What a stopped recording hands to finalization, and what finalization hands back. Plain values:
// the coordinator fills the snapshot once every engine has closed its files and never looks at it
// again, so finalization may run on any thread.

#include "recording/RecordingCompletionReport.h"
#include "project/CaptureSourceMetadata.h"
#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

struct RecordingFinalizationSnapshot {
    std::filesystem::path packageURL;
    std::int64_t frameRate = 0;
    std::optional<CaptureSourceMetadata> captureSource;
    std::vector<CursorEvent> cursorEvents;     // as recorded, not necessarily sorted
    std::vector<KeyboardEvent> keyboardEvents; // as recorded
    std::vector<RecordingFlag> recordingFlags;
    RecordingCompletionReport initialReport;   // issues gathered while recording
    bool primaryVideoHadFinalizationError = false; // the screen movie reported an error when it was closed
    bool systemAudioHadFinalizationError = false;  // so did the system-audio file

    bool operator==(const RecordingFinalizationSnapshot&) const = default;
};

struct RecordingFinalizationResult {
    RecordingCompletionReport report;
    bool operator==(const RecordingFinalizationResult&) const = default;
};

} // namespace pal
