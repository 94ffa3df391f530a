#pragma once
// Everything a part of the editor screen works with, handed to each part as it is made: the preview,
// the timeline panel, every inspector and the crop window get the same object and need no wiring of
// their own. It lives as long as the open project; the parts must not outlive it.

#include "editor/context/EditorScreenState.h"
#include "editor/context/EditorSelection.h"

namespace pal {

class AppSettingsStore;
class EditorViewModel;
class ExportSettingsStore;
class NotificationCenter;
class PreviewPerformanceSettingsStore;
class ProjectDocument;
class Scheduler;
class ShortcutSettingsStore;

// The application's settings stores, passed on instead of looked up.
struct EditorSettings {
    AppSettingsStore& app;
    ShortcutSettingsStore& shortcuts;
    PreviewPerformanceSettingsStore& previewPerformance;
    ExportSettingsStore& exportSettings;
};

struct EditorContext {
    ProjectDocument& document;
    EditorViewModel& viewModel;
    EditorSelection& selection;
    EditorScreenState& screen;
    EditorSettings settings;
    NotificationCenter& notifications;
    // Delayed work (the document's checkpoints, debounces): Qt timers in the program, a hand-moved
    // clock in tests.
    Scheduler& scheduler;
};

} // namespace pal
