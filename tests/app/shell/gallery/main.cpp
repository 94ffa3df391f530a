// Writes the application's windows into the folder given on the command line, over a home folder of
// its own: the notice of a recording the launch recovered, the main window (compact bar, full recorder,
// projects, settings, an open project), the recording indicator during a countdown and the quick-export
// window. Exits non-zero when a picture
// is missing.
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "recording/RecordingCoordinator.h"
#include "support/EventLoopWait.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QMessageBox>
#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

namespace {

using namespace pal;
using namespace std::chrono_literals;

bool shoot(QWidget* window, const QString& path)
{
    testing::runEventsFor(400ms);
    return window && window->grab().save(path);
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
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app-shell-gallery");
    QDir().mkpath(folder);
    const auto path = [&](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name) + ".png"; };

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
    QStringList written;
    const auto take = [&](QWidget* window, const char* name) {
        if (shoot(window, path(name)))
            written << path(name);
        else
            std::fprintf(stderr, "couldn't write %s\n", name);
    };

    testing::waitFor([&] { return scanned; }, 60s);
    take(shell.recoveryNotice(), "recovered-notice");
    if (shell.recoveryNotice())
        shell.recoveryNotice()->reject();
    take(&root, "main-compact");
    services.appState.setRecorderPresentation(RecorderPresentation::full);
    testing::waitFor([&] { return root.recorderModels() && root.recorderModels()->sources.selection().has_value(); }, 10s);
    take(&root, "main-full-recorder");

    // A countdown shows the indicator in the main window's place.
    services.session->startRecording(RecordingStartRequest{*root.recorderModels()->sources.selection(), 30, {},
                                                           services.appSettings.recordingDirectory(), 5, false});
    testing::waitFor([&] { return shell.indicatorWindow() && shell.indicatorWindow()->isVisible(); }, 10s);
    testing::runEventsFor(1200ms);
    take(shell.indicatorWindow(), "indicator-countdown");
    services.session->discardRecording();
    testing::waitFor([&] { return services.session->state().is<RecordingLifecycleState::Idle>() && root.isVisible(); }, 10s);

    services.appState.setScreen(ProjectsScreen{});
    take(&root, "main-projects");
    services.appState.setScreen(SettingsScreen{});
    take(&root, "main-settings");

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
    testing::waitFor([&] { return root.editor() != nullptr && !root.isLoadingProject(); }, 20s);
    testing::runEventsFor(500ms);
    take(&root, "main-open-project");

    if (opened) {
        services.appState.showQuickExport(opened->packageURL, std::nullopt);
        testing::waitFor([&] { return shell.quickExportWindow() && shell.quickExportWindow()->isVisible(); }, 5s);
        testing::runEventsFor(1500ms);
        take(shell.quickExportWindow(), "quick-export");
    }

    std::printf("%s\n", qPrintable(written.join(QLatin1Char('\n'))));
    return written.size() == 8 ? 0 : 1;
}
