// Writes the application's windows into the folder given on the command line, over a home folder of
// its own, on a desktop of its own (scripts/with-window-manager): the notice of a recording the launch
// recovered, the main window (compact bar, full recorder, projects, settings, an open project), the
// recording indicator and the quick-export window. The windows that float over the desktop (the compact
// bar, the indicator, quick export) are taken from the screen itself, on a dark and on a light desktop,
// without a compositing manager (cut to their outline) and with one (see-through around it). Exits
// non-zero when a picture is missing or a text in it is below its contrast limit.
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "export/ui/ExportButtonView.h"
#include "appstate/WindowChrome.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "platform/capture/X11WindowHints.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "recording/RecordingCoordinator.h"
#include "support/DesktopBackground.h"
#include "support/EventLoopWait.h"
#include "support/FileSizeLimit.h"
#include "support/GalleryShots.h"
#include "ui/tokens/DarkLook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QCoroTask>
#include <QProcess>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <fstream>

namespace {

using namespace pal;
using namespace std::chrono_literals;

struct Desktop {
    const char* name;
    QColor colour;
};
const Desktop desktops[] = {{"dark-desktop", QColor(0x1f, 0x23, 0x2b)}, {"light-desktop", QColor(0xec, 0xeb, 0xe6)}};

// A compositing manager of the desktop's, started and stopped with this object.
class Compositor {
public:
    bool start()
    {
        m_process.start(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
        return m_process.waitForStarted(10000) && testing::waitFor([] { return compositingManagerRunning(); }, 10s);
    }
    ~Compositor()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
        (void)testing::waitFor([] { return !compositingManagerRunning(); }, 10s);
    }

private:
    QProcess m_process;
};

// The window as the desktop shows it, with a margin of desktop around it, and the texts in it.
void shootOnScreen(test::GalleryShots& shots, QWidget& window, const QString& name)
{
    // The shape the desktop calls for now (the compositing manager came or went).
    if (auto* shape = window.findChild<RoundedWindowShape*>(QString(), Qt::FindDirectChildrenOnly))
        shape->refresh();
    window.show();
    window.raise();
    testing::waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10s);
    testing::runEventsFor(700ms);
    QScreen* screen = window.screen();
    constexpr int margin = 24;
    const QRect area = window.frameGeometry().adjusted(-margin, -margin, margin, margin);
    const QImage picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const qreal ratio = picture.width() / qreal(area.width());
    const QPoint origin = ((QPointF(window.geometry().topLeft() - area.topLeft())) * ratio).toPoint();
    shots.keep(picture, shots.collector().boxes(window, ratio, origin), name);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    applyDarkLook(app);
    test::GalleryShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app-shell-gallery"));
    const auto take = [&](QWidget* window, const char* name) {
        testing::runEventsFor(400ms);
        if (window)
            shots.take(*window, QString::fromLatin1(name));
        else
            shots.keep({}, {}, QString::fromLatin1(name));
    };

    ShellServices services(std::filesystem::path(home.path().toStdString()) / "settings.json", NotificationCenter::shared(),
                           &ShellServices::makeDefaultCoordinator);
    (void)services.appSettings.setCountdownSeconds(5);
    ApplicationShell::Options options;
    options.isTrayAvailable = [] { return false; };
    options.quit = [] {};
    // A recording the last run of the program left unfinished, for the launch to recover and announce.
    const std::filesystem::path interrupted = std::filesystem::path(home.path().toStdString()) / "Videos" / "Pallastrome"
                                              / "Recording 2026-03-07 at 14.05.09.pallastrome";
    std::filesystem::create_directories(interrupted);
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "3", "-pix_fmt",
                      "yuv420p", "-c:v", "libx264", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-f", "mov",
                      QString::fromStdString((interrupted / "screen.mov").string())});
        ffmpeg.waitForFinished(60000);
        std::ofstream(interrupted / "recovery.json")
            << R"({"createdAt":"2026-03-07T14:05:09Z","frameRate":30,"captureSource":{"type":"display"},)"
               R"("requestedSystemAudio":false,"requestedMicrophone":false,"requestedCamera":false,)"
               R"("embeddedScreenAudioEnabled":false})";
    }
    ApplicationShell shell(services, options);
    bool scanned = false;
    QObject::connect(&shell, &ApplicationShell::recoveryScanFinished, [&] { scanned = true; });
    shell.start();
    RootView& root = shell.mainWindow();

    testing::waitFor([&] { return scanned; }, 60s);
    take(shell.recoveryNotice(), "recovered-notice");
    if (shell.recoveryNotice())
        shell.recoveryNotice()->reject();

    // The floating windows over each desktop, without and then with a compositing manager.
    test::FakeRecordingSession recording;
    recording.current = RecordingLifecycleState{RecordingLifecycleState::Recording{754.2}};
    recording.warnings = {RecordingCompletionReport::Issue::microphoneInterrupted};
    auto* indicator = new RecordingIndicatorView(recording);
    configureRecordingIndicatorWindow(indicator);
    placeRecordingIndicator(indicator);

    // A short video made here, imported as a project the way the menu's "Import Video…" does.
    const QString video = home.path() + QStringLiteral("/Team demo.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30",
                                            "-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", video});
    ffmpeg.waitForFinished(60000);
    QCoro::waitFor(shell.importVideo(video.toStdString()));
    const auto* opened = std::get_if<EditorScreen>(&services.appState.screen());
    if (!opened)
        std::fprintf(stderr, "the video wasn't imported\n");
    const std::optional<std::filesystem::path> package = opened ? std::optional(opened->packageURL) : std::nullopt;
    testing::waitFor([&] { return root.editor() != nullptr && !root.isLoadingProject(); }, 20s);
    testing::runEventsFor(500ms);
    take(&root, "main-open-project");
    if (EditorView* editor = root.editor()) {
        editor->showCropWindow();
        testing::waitFor([&] { return editor->cropWindow() && editor->cropWindow()->isVisible(); }, 10s);
        take(editor->cropWindow(), "crop-window");
        if (editor->cropWindow())
            editor->cropWindow()->close();
        testing::waitFor([&] { return !editor->cropWindow(); }, 10s);
        editor->exportButton()->showOptions();
        take(editor->exportButton()->optionsPopover(), "export-options");
        editor->exportButton()->hideOptions();
    }

    services.appState.setScreen(RecorderScreen{});
    services.appState.setRecorderPresentation(RecorderPresentation::compact);
    testing::waitFor([&] { return root.recorderModels() && root.recorderModels()->sources.selection().has_value(); }, 10s);
    if (package) {
        services.appState.showQuickExport(*package, std::nullopt);
        testing::waitFor([&] { return shell.quickExportWindow() && shell.quickExportWindow()->isVisible(); }, 5s);
        testing::runEventsFor(1500ms);
    }
    for (const bool composited : {false, true}) {
        std::unique_ptr<Compositor> compositor;
        if (composited) {
            compositor = std::make_unique<Compositor>();
            if (!compositor->start())
                std::fprintf(stderr, "no compositing manager started\n");
        }
        const QString how = composited ? QStringLiteral("-composited") : QStringLiteral("-no-compositor");
        for (const Desktop& desktop : desktops) {
            if (!test::setDesktopColour(desktop.colour))
                std::fprintf(stderr, "couldn't set the desktop's colour\n");
            const QString where = QLatin1Char('-') + QString::fromLatin1(desktop.name) + how;
            shootOnScreen(shots, root, QStringLiteral("main-compact") + where);
            shootOnScreen(shots, *indicator, QStringLiteral("indicator-recording") + where);
            if (QWidget* quickExport = shell.quickExportWindow())
                shootOnScreen(shots, *quickExport, QStringLiteral("quick-export") + where);
            else
                shots.keep({}, {}, QStringLiteral("quick-export") + where);
        }
    }
    delete indicator;
    services.appState.setQuickExportSession(std::nullopt);

    services.appState.setRecorderPresentation(RecorderPresentation::full);
    take(&root, "main-full-recorder");

    // A countdown shows the real indicator in the main window's place.
    services.session->startRecording(RecordingStartRequest{*root.recorderModels()->sources.selection(), 30, {},
                                                           services.appSettings.recordingDirectory(), 5, false});
    testing::waitFor([&] { return shell.indicatorWindow() && shell.indicatorWindow()->isVisible(); }, 10s);
    testing::runEventsFor(1200ms);
    take(shell.indicatorWindow(), "indicator-countdown");
    services.session->discardRecording();
    testing::waitFor([&] { return services.session->state().is<RecordingLifecycleState::Idle>() && root.isVisible(); }, 10s);

    services.appState.setScreen(ProjectsScreen{});
    take(&root, "main-projects");

    // The application's menu, opened from the main window (F10) as on a desktop without a tray.
    for (QAction* action : root.actions())
        if (action->shortcut() == QKeySequence(Qt::Key_F10))
            action->trigger();
    testing::waitFor([&] { return shell.menu().isVisible(); }, 10s);
    shootOnScreen(shots, shell.menu(), QStringLiteral("main-application-menu"));
    shell.menu().hide();

    // A project being opened from the projects: the loads' threads are kept busy, so that the shot
    // finds it still loading, then let go.
    if (package) {
        const std::filesystem::path other = package->parent_path() / "Client review.pallastrome";
        std::filesystem::copy(*package, other, std::filesystem::copy_options::recursive);
        QThreadPool& loads = LoadedEditorProject::loadPool();
        QSemaphore held;
        for (int i = 0; i < loads.maxThreadCount(); ++i)
            loads.start([&held] { held.acquire(); });
        services.appState.setScreen(EditorScreen{other, std::nullopt});
        testing::runEventsFor(400ms);
        // The screen under the veil is dimmed on purpose: only the card's text is held to the limit (its
        // line, not the card's whole widget, whose shadow margin may reach over a dimmed text).
        auto shot = shots.collector().shoot(root);
        const QWidget* line = root.openingNotice()->findChild<QLabel*>(QStringLiteral("openingProject"));
        const qreal ratio = shot.picture.devicePixelRatio();
        const QRect linePixels(line->mapTo(&root, QPoint(0, 0)) * ratio, line->size() * ratio);
        std::erase_if(shot.boxes, [&](const test::TextBox& box) { return !linePixels.intersects(box.pixels); });
        shots.keep(shot.picture, shot.boxes, QStringLiteral("main-opening-project"));
        held.release(loads.maxThreadCount());
        testing::waitFor([&] { return !root.isLoadingProject(); }, 20s);
    }
    // Quitting while the open project can't be written: the program stays and says so.
    if (EditorView* editor = root.editor()) {
        editor->session().document().modify([](RecordingProject& project) { project.canvas.padding += 24; });
        {
            test::ScopedFileSizeLimit full(16);
            QCoro::waitFor(shell.requestQuit());
        }
        take(shell.quitAlert(), "quit-unsaved-project");
        if (shell.quitAlert())
            shell.quitAlert()->reject();
    } else {
        take(nullptr, "quit-unsaved-project");
    }
    services.appState.setScreen(SettingsScreen{});
    take(&root, "main-settings");

    return shots.exitCode();
}
