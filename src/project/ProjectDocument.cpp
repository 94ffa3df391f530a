#include "project/ProjectDocument.h"

#include "platform/log/AppLog.h"
#include "project/ProjectStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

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

ProjectDocument::~ProjectDocument()
{
    m_autosaveTask.reset();
    m_checkpointTask.reset();
    if (!m_saveThread)
        return;
    // A save under way completes (its write is atomic either way); its result has no one to go to.
    QMetaObject::invokeMethod(
        m_saveContext.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_saveThread->wait();
    m_saveContext.reset();
}

void ProjectDocument::setProject(RecordingProject project)
{
    RecordingProject previous = std::exchange(m_project, std::move(project));
    projectDidChange(std::move(previous));
}

void ProjectDocument::projectDidChange(RecordingProject previous)
{
    ++m_changeCount;
    // One object serves as the baseline and as the signal's argument; held here as well, so that an
    // observer closing the step doesn't take it away from the observers after it.
    const auto before = std::make_shared<const RecordingProject>(std::move(previous));
    scheduleAutosave();
    if (!m_isApplyingHistory) {
        if (!m_pendingBaseline)
            m_pendingBaseline = before;
        if (m_gestureDepth > 0) {
            m_checkpointTask.reset();
            m_stepHeldByGesture = true;
        } else {
            scheduleCheckpoint();
        }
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
            self->saveInBackground();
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

void ProjectDocument::saveInBackground()
{
    m_autosaveTask.reset();
    if (!m_saveThread) {
        m_saveThread = std::make_unique<QThread>();
        m_saveThread->setObjectName(QStringLiteral("ProjectSave"));
        m_saveContext = std::make_unique<QObject>();
        m_saveContext->moveToThread(m_saveThread.get());
        m_saveThread->start();
    }
    const std::uint64_t order = ++m_savesStarted;
    // The copy shares the project's lists; later edits copy what they change, not this.
    QMetaObject::invokeMethod(
        m_saveContext.get(),
        [this, order, changeCount = m_changeCount, project = m_project, package = m_packagePath] {
            const auto saved = ProjectStore::save(project, package);
            if (!saved)
                AppLog::error(LogCategory::project, "Failed to save project: %{public}s",
                              {saved.error().description()});
            // The document waits for this thread before it goes, so it is still there to post to.
            QMetaObject::invokeMethod(
                this, [this, order, changeCount, ok = saved.has_value()] { takeSaveResult(order, changeCount, ok); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ProjectDocument::takeSaveResult(std::uint64_t order, std::uint64_t changeCount, bool saved)
{
    if (order < m_newestSaveTakenIn)
        return; // a later save has already reported
    m_newestSaveTakenIn = order;
    if (!saved)
        setSaveState(ProjectSaveState::failed);
    else if (changeCount == m_changeCount)
        setSaveState(ProjectSaveState::saved);
    // A save of an older project leaves the state pending: the newer one has its own save coming.
}

void ProjectDocument::finishSaves()
{
    if (!m_saveThread)
        return;
    QMetaObject::invokeMethod(m_saveContext.get(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool ProjectDocument::saveForLeaving()
{
    commitCheckpoint();
    finishSaves();
    return m_saveState == ProjectSaveState::saved || save();
}

bool ProjectDocument::save()
{
    m_autosaveTask.reset();
    finishSaves(); // an earlier save must not land after this one
    const std::uint64_t order = ++m_savesStarted;
    const auto saved = ProjectStore::save(m_project, m_packagePath);
    if (!saved)
        AppLog::error(LogCategory::project, "Failed to save project: %{public}s", {saved.error().description()});
    takeSaveResult(order, m_changeCount, saved.has_value());
    return saved.has_value();
}

void ProjectDocument::beginGesture() { ++m_gestureDepth; }

void ProjectDocument::endGesture()
{
    if (m_gestureDepth == 0 || --m_gestureDepth > 0)
        return;
    if (std::exchange(m_stepHeldByGesture, false) && m_pendingBaseline)
        scheduleCheckpoint();
}

void ProjectDocument::commitCheckpoint()
{
    m_checkpointTask.reset();
    m_stepHeldByGesture = false;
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
