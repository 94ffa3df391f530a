#include "app/shell/ShellRules.h"

#include "recording/RecordingRecoveryService.h"

#include <QWidget>

namespace pal {

namespace {

bool isRunning(const RecordingLifecycleState& state)
{
    return state.is<RecordingLifecycleState::Recording>() || state.is<RecordingLifecycleState::Paused>();
}

} // namespace

QString recordingMenuTitle(const RecordingLifecycleState& state, const KeyboardShortcutBinding& toggleBinding)
{
    const QString title = isRunning(state) ? QStringLiteral("Stop Recording") : QStringLiteral("New Recording");
    return title + QStringLiteral("  (") + toggleBinding.linuxDisplayText() + QStringLiteral(")");
}

ToggleRecordingAction toggleRecordingAction(const RecordingLifecycleState& state, bool recorderShown)
{
    using S = RecordingLifecycleState;
    if (isRunning(state))
        return ToggleRecordingAction::stop;
    if (state.is<S::Countdown>() || state.is<S::Preparing>())
        return ToggleRecordingAction::discard;
    if (state.is<S::Idle>() || state.is<S::Failed>())
        return recorderShown ? ToggleRecordingAction::requestStart : ToggleRecordingAction::showRecorderAndRequestStart;
    return ToggleRecordingAction::nothing;
}

PauseResumeAction pauseResumeAction(const RecordingLifecycleState& state)
{
    return state.is<RecordingLifecycleState::Recording>() ? PauseResumeAction::pause : PauseResumeAction::resume;
}

bool recordingWindowsShowIndicator(const RecordingLifecycleState& state)
{
    using S = RecordingLifecycleState;
    return !(state.is<S::Idle>() || state.is<S::Finished>() || state.is<S::Failed>());
}

QRect placedWithinWorkArea(const QRect& current, QSize size, const QRect& workArea)
{
    // Integer division rounds toward zero, so the shift out is the exact opposite of the shift back.
    const QPoint shift((current.width() - size.width()) / 2, (current.height() - size.height()) / 2);
    QRect placed(current.topLeft() + shift, size);
    if (workArea.isEmpty())
        return placed;
    // The far edges first, then the near ones, so that a window larger than the area shows its top-left.
    if (placed.right() > workArea.right())
        placed.moveRight(workArea.right());
    if (placed.bottom() > workArea.bottom())
        placed.moveBottom(workArea.bottom());
    if (placed.left() < workArea.left())
        placed.moveLeft(workArea.left());
    if (placed.top() < workArea.top())
        placed.moveTop(workArea.top());
    return placed;
}

WindowSizeLimits mainWindowSizeLimits(RecorderPresentation presentation, bool recorderShown, QSize workArea)
{
    if (recorderShown && presentation == RecorderPresentation::compact) {
        const QSize bar(620, 78);
        return {bar, bar};
    }
    const QSize floor(1080, 720);
    return {workArea.isEmpty() ? floor : floor.boundedTo(workArea), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)};
}

QSize fittedWindowSize(QSize wanted, const WindowSizeLimits& limits, QSize workArea)
{
    const QSize within = wanted.expandedTo(limits.minimum).boundedTo(limits.maximum);
    return workArea.isEmpty() ? within : within.boundedTo(workArea).expandedTo(limits.minimum);
}

DockIconConditions dockIconConditions(bool hidesDockIcon, const RecordingLifecycleState& state, const AppState& appState)
{
    using S = RecordingLifecycleState;
    const bool inFlight = state.is<S::Countdown>() || state.is<S::Recording>() || state.is<S::Paused>()
        || state.is<S::Preparing>();
    return {hidesDockIcon, inFlight, appState.openEditorPackageURL().has_value(),
            appState.quickExportSession().has_value()};
}

void selectRailDestination(AppState& appState, RailDestination destination)
{
    switch (destination) {
    case RailDestination::editor:
        if (const auto package = appState.openEditorPackageURL())
            appState.openEditor(*package, std::nullopt);
        break;
    case RailDestination::record: appState.showRecorder(std::nullopt); break;
    case RailDestination::projects: appState.setScreen(ProjectsScreen{}); break;
    case RailDestination::settings:
        appState.setPendingSettingsCategory(std::nullopt);
        appState.setScreen(SettingsScreen{});
        break;
    }
}

std::vector<std::filesystem::path> recoveryScanFolders(const std::filesystem::path& settingsFolder,
                                                       const std::filesystem::path& defaultFolder)
{
    std::vector<std::filesystem::path> folders;
    if (!settingsFolder.empty())
        folders.push_back(settingsFolder);
    if (defaultFolder.empty())
        return folders;
    if (folders.empty() || RecordingRecoveryService::standardized(settingsFolder) != RecordingRecoveryService::standardized(defaultFolder))
        folders.push_back(defaultFolder);
    return folders;
}

} // namespace pal
