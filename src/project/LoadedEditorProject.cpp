#include "project/LoadedEditorProject.h"

#include "platform/log/AppLog.h"
#include "project/PackagePath.h"
#include "project/ProjectPackageService.h"
#include "project/RecordedEventFiles.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {
namespace {

using StoreError = ProjectStore::StoreError;

// Enough for the loads a person can start at once (the quick-export panel moving on to another
// recording, the editor opening) to run side by side.
constexpr int loadThreads = 4;

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<LoadedEditorProject::Result> loadOnThreadPool(std::filesystem::path package, UsableVideoCheck check)
{
    return QtConcurrent::run(&LoadedEditorProject::loadPool(), [package = std::move(package), check = std::move(check)] {
        return LoadedEditorProject::loadNow(package, check);
    });
}

} // namespace

std::string_view loadWarningMessage(EditorProjectLoadWarning warning)
{
    switch (warning) {
    case EditorProjectLoadWarning::cursorEventsUnavailable:
        return "Cursor and click data was missing or damaged, so it was skipped.";
    case EditorProjectLoadWarning::cameraUnavailable:
        return "The camera recording was missing or damaged, so it was skipped.";
    case EditorProjectLoadWarning::overlayMediaMissing:
        return "An overlay's picture or movie file is missing, so the overlay isn't shown.";
    }
    return {};
}

LoadedEditorProject::Result LoadedEditorProject::loadNow(const std::filesystem::path& package,
                                                         const UsableVideoCheck& isUsableVideo)
{
    auto decoded = ProjectStore::load(package, pieceLimit);
    if (!decoded)
        return std::unexpected(decoded.error());

    LoadedEditorProject loaded;
    loaded.project = std::move(*decoded);
    ProjectMedia& media = loaded.project.media;

    if (media.cursorEvents) {
        std::string problem;
        if (const auto file = resolvePackagePath(package, *media.cursorEvents); !file) {
            problem = describe(file.error());
        } else if (auto events = readCursorEventsFile(*file); !events) {
            problem = events.error().description();
        } else {
            loaded.cursorEvents = std::move(*events);
        }
        if (!problem.empty()) {
            AppLog::error(LogCategory::editor, "Ignoring unavailable cursor events: %{public}s", {problem});
            media.cursorEvents.reset();
            loaded.warnings.insert(EditorProjectLoadWarning::cursorEventsUnavailable);
        }
    }

    if (media.keyboardEvents) {
        // A damaged key file costs only the key labels and sounds; it is skipped without a word.
        if (const auto file = resolvePackagePath(package, *media.keyboardEvents)) {
            if (auto presses = readKeyboardEventsFile(*file))
                loaded.keyboardEvents = std::move(*presses);
        }
    }

    if (media.camera) {
        const auto file = resolvePackagePath(package, *media.camera);
        if (!file || !isUsableVideo || !isUsableVideo(*file)) {
            media.camera.reset();
            loaded.project.camera.enabled = false;
            loaded.project.cameraSegments.clear();
            loaded.warnings.insert(EditorProjectLoadWarning::cameraUnavailable);
        }
    }

    // An overlay whose file is gone stays in the project (the file may come back) but is said once.
    for (const MediaOverlay& overlay : loaded.project.mediaOverlays) {
        if (overlay.effect || overlay.mediaPath.empty())
            continue;
        if (!resolvePackageFile(package, overlay.mediaPath)) {
            AppLog::error(LogCategory::editor, "Overlay file unavailable: %{public}s", {overlay.mediaPath});
            loaded.warnings.insert(EditorProjectLoadWarning::overlayMediaMissing);
        }
    }
    return loaded;
}

QThreadPool& LoadedEditorProject::loadPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool; // lives as long as the process: a load may still run at exit
        made->setMaxThreadCount(loadThreads);
        return made;
    }();
    return *pool;
}

QCoro::Task<LoadedEditorProject::Result> LoadedEditorProject::load(std::filesystem::path package,
                                                                   UsableVideoCheck isUsableVideo)
{
    QFuture<Result> future = loadOnThreadPool(std::move(package), std::move(isUsableVideo));
    Result result = co_await future;
    // Answered from the event loop even when the reading thread was done before it was waited for
    // (a busy machine, a small project): the caller asked from inside a handler of its own (a screen
    // change), which the answer must not run inside.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return result;
}

} // namespace pal
