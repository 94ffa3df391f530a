#pragma once
// The project open in the editor: holds the current project, saves it by itself shortly after the
// user stops changing it, and turns the stream of changes into named undo steps.
//
// Everything here runs on the main thread. Edits write `project` (setProject or modify); a
// discrete edit then calls commitCheckpoint() so it becomes one step by itself, while a drag just
// keeps writing and the step closes `checkpointDelay` after the last write. A drag that may pause
// longer than that holds a ProjectGestureHold from press to release, so its writes stay one step.
//
// An automatic save encodes and writes a copy of the project on the document's own save thread,
// so a large project doesn't stall the interface; saves reach the disk in the order they were
// made, and the save state follows once a save has finished.

#include "project/RecordingProject.h"
#include "project/Scheduler.h"
#include "project/UndoHistory.h"

#include <QObject>
#include <QPointer>

class QThread;

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace pal {

using UndoHistory = BasicUndoHistory<RecordingProject>;

enum class ProjectSaveState { saved, pending, failed };

class ProjectDocument : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds editorAutosaveDelay{1000};
    static constexpr std::chrono::milliseconds editorCheckpointDelay{400};

    ProjectDocument(RecordingProject project, std::filesystem::path packagePath, Scheduler& scheduler,
                    std::chrono::milliseconds autosaveDelay = editorAutosaveDelay,
                    std::chrono::milliseconds checkpointDelay = editorCheckpointDelay, QObject* parent = nullptr);
    ~ProjectDocument() override;

    const RecordingProject& project() const { return m_project; }
    // Every write counts as a change, even of an equal project.
    void setProject(RecordingProject project);
    template <class Edit>
    void modify(Edit&& edit)
    {
        RecordingProject previous = m_project; // shares every list; the edit copies what it changes
        edit(m_project);
        projectDidChange(std::move(previous));
    }

    const std::filesystem::path& packagePath() const { return m_packagePath; }
    ProjectSaveState saveState() const { return m_saveState; }
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    std::optional<std::string> undoActionName() const { return m_history.undoLabel(); }
    std::optional<std::string> redoActionName() const { return m_history.redoLabel(); }
    bool isApplyingHistory() const { return m_isApplyingHistory; }
    const UndoHistory& history() const { return m_history; }

    // Writes the project now, after any automatic save already under way; false (and a log line)
    // when it can't.
    bool save();
    // Waits for the automatic saves under way and takes in their results.
    void finishSaves();
    // What leaving the project needs: closes the undo step being made, waits for the saves under
    // way and writes what they left unsaved. False (and a log line) when the file can't hold every
    // edit; the document keeps them all.
    bool saveForLeaving();
    // Closes the undo step being made.
    void commitCheckpoint();
    // While a gesture lasts, a step its writes opened doesn't close on the timer, however long the
    // pointer rests; it closes `checkpointDelay` after the last gesture ends (or at once when an
    // edit commits). Gestures nest; use ProjectGestureHold rather than these two.
    void beginGesture();
    void endGesture();
    bool isInGesture() const { return m_gestureDepth > 0; }
    void undo();
    void redo();

signals:
    // After each write of the project, with the project as it was before.
    void projectChanged(const pal::RecordingProject& previous);
    void saveStateChanged(pal::ProjectSaveState state);
    // canUndo, canRedo or an action name may have changed.
    void historyChanged();

private:
    void projectDidChange(RecordingProject previous);
    void scheduleAutosave();
    void scheduleCheckpoint();
    void setSaveState(ProjectSaveState state);
    void saveInBackground();
    void takeSaveResult(std::uint64_t order, std::uint64_t changeCount, bool saved);
    void applyHistory(std::optional<RecordingProject> (UndoHistory::*step)(RecordingProject),
                      const std::deque<UndoHistory::Entry>& from);

    RecordingProject m_project;
    std::filesystem::path m_packagePath;
    Scheduler& m_scheduler;
    std::chrono::milliseconds m_autosaveDelay;
    std::chrono::milliseconds m_checkpointDelay;
    ProjectSaveState m_saveState = ProjectSaveState::saved;
    UndoHistory m_history{UndoHistory::editorCapacity};
    std::shared_ptr<const RecordingProject> m_pendingBaseline;
    bool m_isApplyingHistory = false;
    // Destroying a handle cancels its task, so a released document neither saves nor checkpoints.
    std::unique_ptr<ScheduledTask> m_autosaveTask;
    std::unique_ptr<ScheduledTask> m_checkpointTask;
    int m_gestureDepth = 0;
    // A write during a gesture left the step open for the gesture's end to schedule.
    bool m_stepHeldByGesture = false;
    // Counts every write of the project, so a finished save knows whether it wrote the latest one.
    std::uint64_t m_changeCount = 0;
    // Saves are numbered as they start; a result older than one already taken in is ignored.
    std::uint64_t m_savesStarted = 0;
    std::uint64_t m_newestSaveTakenIn = 0;
    // One thread whose event queue runs the saves in order, and the object its work is queued on.
    std::unique_ptr<QThread> m_saveThread;
    std::unique_ptr<QObject> m_saveContext;
};

// One gesture on the document for as long as it lives: a drag holds one from press to release.
// Outliving the document is harmless.
class ProjectGestureHold {
public:
    explicit ProjectGestureHold(ProjectDocument& document) : m_document(&document) { document.beginGesture(); }
    ~ProjectGestureHold()
    {
        if (m_document)
            m_document->endGesture();
    }
    ProjectGestureHold(const ProjectGestureHold&) = delete;
    ProjectGestureHold& operator=(const ProjectGestureHold&) = delete;

private:
    QPointer<ProjectDocument> m_document;
};

} // namespace pal
