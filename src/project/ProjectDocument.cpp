#include "project/ProjectDocument.h"

#include "platform/log/AppLog.h"
#include "project/ProjectStore.h"

#include <QPointer>

namespace pal {

ProjectDocument::ProjectDocument(RecordingProject project, std::filesystem::path packagePath, Scheduler& scheduler,
                                 std::chrono::milliseconds autosaveDelay, std::chrono::milliseconds checkpointDelay,
                                 QObject* parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_packagePath(std::move(packagePath))
    , m_scheduler(scheduler)
    , m_autosaveDelay(autosaveDelay)
    , m_checkpointDelay(checkpointDelay)
{
}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::setProject(RecordingProject project)
{
    RecordingProject previous = std::exchange(m_project, std::move(project));
    projectDidChange(std::move(previous));
}

void ProjectDocument::projectDidChange(RecordingProject previous)
{
    // One object serves as the baseline and as the signal's argument; held here as well, so that an
    // observer closing the step doesn't take it away from the observers after it.
    const auto before = std::make_shared<const RecordingProject>(std::move(previous));
    scheduleAutosave();
    if (!m_isApplyingHistory) {
        if (!m_pendingBaseline)
            m_pendingBaseline = before;
        scheduleCheckpoint();
    }
    emit projectChanged(*before);
}

void ProjectDocument::scheduleAutosave()
{
    setSaveState(ProjectSaveState::pending);
    m_autosaveTask.reset();
    QPointer<ProjectDocument> self(this);
    m_autosaveTask = m_scheduler.schedule(m_autosaveDelay, [self] {
        if (self)
            self->save();
    });
}

void ProjectDocument::scheduleCheckpoint()
{
    m_checkpointTask.reset();
    QPointer<ProjectDocument> self(this);
    m_checkpointTask = m_scheduler.schedule(m_checkpointDelay, [self] {
        if (self)
            self->commitCheckpoint();
    });
}

void ProjectDocument::setSaveState(ProjectSaveState state)
{
    const bool changed = m_saveState != state;
    m_saveState = state;
    if (changed)
        emit saveStateChanged(state);
}

bool ProjectDocument::save()
{
    m_autosaveTask.reset();
    const auto saved = ProjectStore::save(m_project, m_packagePath);
    if (!saved) {
        AppLog::error(LogCategory::project, "Failed to save project: %{public}s", {saved.error().description()});
        setSaveState(ProjectSaveState::failed);
        return false;
    }
    setSaveState(ProjectSaveState::saved);
    return true;
}

void ProjectDocument::commitCheckpoint()
{
    m_checkpointTask.reset();
    if (!m_pendingBaseline)
        return;
    const std::shared_ptr<const RecordingProject> baseline = std::move(m_pendingBaseline);
    m_pendingBaseline.reset();
    if (*baseline == m_project)
        return; // changes that cancelled each other out make no step
    std::string label = RecordingProject::editDescription(*baseline, m_project);
    // Kept packed, sharing what it has in common with the step before it.
    const auto& steps = m_history.undoEntries();
    m_history.record(baseline->packed(steps.empty() ? nullptr : &steps.back().snapshot), std::move(label));
    emit historyChanged();
}

void ProjectDocument::undo() { applyHistory(&UndoHistory::undo, m_history.undoEntries()); }
void ProjectDocument::redo() { applyHistory(&UndoHistory::redo, m_history.redoEntries()); }

void ProjectDocument::applyHistory(std::optional<RecordingProject> (UndoHistory::*step)(RecordingProject),
                                   const std::deque<UndoHistory::Entry>& from)
{
    commitCheckpoint();
    if (from.empty())
        return;
    // The project left behind is one step from the one put in place, and is packed against it.
    std::optional<RecordingProject> target = (m_history.*step)(m_project.packed(&from.back().snapshot));
    if (!target)
        return;
    m_isApplyingHistory = true;
    setProject(target->unpacked());
    m_isApplyingHistory = false;
    emit historyChanged();
}

} // namespace pal
