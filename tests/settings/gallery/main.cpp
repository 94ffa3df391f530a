// Writes one PNG per page and state of the settings screen into the folder given on the command
// line, at the display scale the environment sets (QT_SCALE_FACTOR). Exits non-zero when a
// picture could not be written or a text in it is below its contrast limit.
#include "settings/SettingsHarness.h"

#include "settings/EditorSettingsContent.h"
#include "settings/ExportSettingsContent.h"
#include "settings/GeneralSettingsContent.h"
#include "settings/ShortcutRecorderControl.h"
#include "settings/ShortcutsSettingsContent.h"
#include "support/GalleryShots.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <functional>

namespace {

using namespace pal;

// The main window's content beside the navigation rail, at its usual and its smallest size.
constexpr QSize usualSize(1184, 800);
constexpr QSize smallestSize(1004, 720);

struct Shot {
    QString name;
    SettingsCategory category;
    std::function<void(test::SettingsHarness&, SettingsView&)> enterState;
    QSize size = usualSize;
    std::function<void(test::SettingsHarness&)> beforeShowing = {};
};

void scrollToEnd(SettingsView& view, SettingsCategory category)
{
    auto* area = static_cast<QScrollArea*>(view.pageFrame(category));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

void press(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyDarkLook(app);
    if (argc < 2) {
        qWarning("usage: settings_gallery <output folder>");
        return 2;
    }
    test::GalleryShots pictures(QString::fromLocal8Bit(argv[1]));

    const std::vector<Shot> shots{
        {"general", SettingsCategory::general, {}},
        {"general-errors-no-tray", SettingsCategory::general,
         [](test::SettingsHarness& h, SettingsView& view) {
             // An autostart folder that is a file: the entry cannot be written.
             std::ofstream((h.root() / "autostart").string()) << "x";
             h.launchAtLogin.setEnabled(true);
             std::ofstream((h.root() / "notes.txt").string()) << "x";
             h.nextChosenFolder = h.root() / "notes.txt";
             view.generalContent()->chooseRecordingsFolder();
         },
         usualSize, [](test::SettingsHarness& h) { h.trayAvailable = false; }},
        {"general-smallest-window", SettingsCategory::general, {}, smallestSize},
        {"recording", SettingsCategory::recording,
         [](test::SettingsHarness& h, SettingsView&) {
             h.appSettings.setRecordingFrameRate(30);
             h.appSettings.setPostRecordingDestination(PostRecordingDestination::editor);
             h.appSettings.setRemembersInputs(true);
         }},
        {"editor", SettingsCategory::editor, {}},
        {"editor-performance-lift", SettingsCategory::editor,
         [](test::SettingsHarness& h, SettingsView&) {
             h.appSettings.setSliceDeleteMode(SliceDeleteMode::lift);
             h.preview.setMode(PreviewPerformanceMode::performance);
             h.preview.setPowerSaving(true);
         }},
        {"export-mp4", SettingsCategory::exportSettings, {}},
        {"export-gif", SettingsCategory::exportSettings,
         [](test::SettingsHarness& h, SettingsView&) {
             h.exportChoices.setFormat("gif");
             h.exportChoices.setResolution("native");
         }},
        {"shortcuts", SettingsCategory::shortcuts, {}},
        {"shortcuts-recording-and-refused", SettingsCategory::shortcuts,
         [](test::SettingsHarness& h, SettingsView& view) {
             auto* content = view.shortcutsContent();
             h.shortcuts.setKeyboardBinding(KeyboardShortcutBinding("k", ShortcutModifiers{ShortcutModifiers::command}),
                                            ShortcutAction::togglePlayback);
             ShortcutRecorderControl* flag = content->recorder(ShortcutAction::addRecordingFlag);
             flag->startRecording();
             press(flag, QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
             ShortcutRecorderControl* pause = content->recorder(ShortcutAction::pauseResumeRecording);
             pause->startRecording();
             press(pause, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
             press(pause, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
         }},
        {"shortcuts-end", SettingsCategory::shortcuts,
         [](test::SettingsHarness&, SettingsView& view) { scrollToEnd(view, SettingsCategory::shortcuts); }},
    };

    for (const Shot& shot : shots) {
        test::SettingsHarness harness;
        if (shot.beforeShowing)
            shot.beforeShowing(harness);
        const auto view = harness.openView(shot.category, false, shot.size);
        if (shot.enterState)
            shot.enterState(harness, *view);
        // Let the pickers glide, the switches slide and the scroll bars fade.
        QTest::qWait(std::max(Theme::springSnappy().durationMs + 200,
                              ElegantScrollBar::idleMilliseconds + Theme::easeQuick().durationMs + 300));
        pictures.take(*view, shot.name);
    }
    return pictures.exitCode();
}
