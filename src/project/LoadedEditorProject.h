#pragma once
// A project package read into memory for the editor: the project, its recorded events and what
// had to be skipped. Only a missing or unreadable project.json stops a load.

#include "project/CursorEvent.h"
#include "project/EnumRawValue.h"
#include "project/KeyboardEvent.h"
#include "project/ProjectStore.h"
#include "project/RecordingProject.h"

#include <QCoroTask>

class QThreadPool;

#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace pal {

enum class EditorProjectLoadWarning { cursorEventsUnavailable, cameraUnavailable, overlayMediaMissing };

template <>
struct EnumRawValues<EditorProjectLoadWarning> {
    static constexpr std::array<std::string_view, 3> values{"cursorEventsUnavailable", "cameraUnavailable",
                                                            "overlayMediaMissing"};
};

// What the editor tells the user about a warning.
std::string_view loadWarningMessage(EditorProjectLoadWarning warning);

// Answers whether the video file at a path is usable (it exists, has a video track and a finite
// duration above zero). The application passes the recording subsystem's media check.
using UsableVideoCheck = std::function<bool(const std::filesystem::path&)>;

struct LoadedEditorProject {
    RecordingProject project;
    std::vector<CursorEvent> cursorEvents;
    std::vector<KeyboardEvent> keyboardEvents;
    std::set<EditorProjectLoadWarning> warnings;

    using Result = std::expected<LoadedEditorProject, ProjectStore::StoreError>;

    // The most pieces one track may hold for the editor to open the project (decodingFailed beyond).
    // The editor's timeline, undo history and time mapping grow with the pieces: a project at the
    // limit opens within a few seconds on two processors.
    static constexpr std::size_t pieceLimit = 30'000;

    // Blocking: reads files and probes the camera movie. Writes nothing; adjustments live in the
    // returned project until the document next saves.
    static Result loadNow(const std::filesystem::path& package, const UsableVideoCheck& isUsableVideo);

    // The same on the loads' own threads (loadPool), resuming the caller's coroutine with the result,
    // always from the event loop, never inside the call that asked.
    static QCoro::Task<Result> load(std::filesystem::path package, UsableVideoCheck isUsableVideo);

    // Loads wait on the disk, not the processor: they get threads of their own, as many however
    // many processors there are, so a load held up by a slow file never holds up the next one, nor
    // anything else waiting for the global pool (which has one thread on a one-processor machine).
    static QThreadPool& loadPool();
};

} // namespace pal
