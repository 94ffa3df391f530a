#pragma once
// The application shell's decisions, apart from its windows: what the recording menu item reads, what
// the global hot keys do in each state of the recorder, which windows show while a recording runs,
// how large the main window may be and when its taskbar entry may go. Pure functions.
#include "appstate/AppState.h"
#include "appstate/DesktopIntegration.h"
#include "appstate/RailDestination.h"
#include "appstate/ShortcutSettings.h"
#include "recording/RecordingLifecycleState.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <filesystem>
#include <vector>

namespace pal {

// "New Recording  (Super+Shift+R)", or "Stop Recording  (…)" while a recording runs or is paused.
QString recordingMenuTitle(const RecordingLifecycleState& state, const KeyboardShortcutBinding& toggleBinding);

// What the start/stop hot key does now. A start asked for away from the recorder brings it forward
// first, so that the recorder can start or say why it can't.
enum class ToggleRecordingAction { stop, discard, requestStart, showRecorderAndRequestStart, nothing };
ToggleRecordingAction toggleRecordingAction(const RecordingLifecycleState& state, bool recorderShown);

// Pause while recording; otherwise resume, which acts only while paused.
enum class PauseResumeAction { pause, resume };
PauseResumeAction pauseResumeAction(const RecordingLifecycleState& state);

// Where a window now at `current` goes when it takes `size` and keeps its middle: moved as little as
// needed to lie within the work area, or, when it is larger than the area, with its top-left corner
// there. Half pixels of the middle are dropped alike both ways, so that a window which shrinks and
// grows back (or grows and shrinks back) comes back exactly where it was.
QRect placedWithinWorkArea(const QRect& current, QSize size, const QRect& workArea);

// Whether the recording indicator stands in for the main window: every state but idle, finished and failed.
bool recordingWindowsShowIndicator(const RecordingLifecycleState& state);

// The main window's content size limits for a presentation: the compact bar exactly, the full
// recorder and every other screen at least 1080 × 720 with no upper bound, but never more than the
// work area of its screen (an empty area bounds nothing): a smaller screen gets a smaller window.
struct WindowSizeLimits {
    QSize minimum;
    QSize maximum;
    bool operator==(const WindowSizeLimits&) const = default;
};
WindowSizeLimits mainWindowSizeLimits(RecorderPresentation presentation, bool recorderShown, QSize workArea);

// The size a window that would like `wanted` takes within its limits and the work area.
QSize fittedWindowSize(QSize wanted, const WindowSizeLimits& limits, QSize workArea);

DockIconConditions dockIconConditions(bool hidesDockIcon, const RecordingLifecycleState& state, const AppState& appState);

// The screen a choice on the navigation rail leads to; the editor only when a project is open.
void selectRailDestination(AppState& appState, RailDestination destination);

// The folders the launch scan looks through: the settings' recordings folder and, when it is another
// one, the default folder. Paths that name the same folder count once.
std::vector<std::filesystem::path> recoveryScanFolders(const std::filesystem::path& settingsFolder,
                                                       const std::filesystem::path& defaultFolder);

} // namespace pal
