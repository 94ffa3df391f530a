// The application on a Wayland desktop, in this process over a home folder of its own: what the
// compact recorder tells of the desktop, and its own windows kept out of the way of a recording,
// since the desktop records every window.
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "recording/RecordingCoordinator.h"
#include "support/EventLoopWait.h"

#include <QCoroTask>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

TEST(ShellOnWayland, TheCompactBarSaysTheShortcutsNeedTheFocusAndANewRecordingClosesTheLastQuickExport)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    const std::filesystem::path settings = std::filesystem::path(home.path().toStdString()) / "settings.json";
    {
        SettingsStore defaults(settings);
        AppSettingsStore app(defaults, std::filesystem::path(home.path().toStdString()) / "Videos");
        ASSERT_TRUE(app.setUsesCompactRecorderByDefault(true).has_value());
        ASSERT_TRUE(app.setCountdownSeconds(3).has_value());
    }
    ShellServices services(settings, NotificationCenter::shared(), &ShellServices::makeDefaultCoordinator);
    ApplicationShell::Options options;
    options.isTrayAvailable = [] { return false; };
    options.quit = [] {};
    options.makeQuickExportPanel = [](ShellServices&) -> QWidget* { return new QLabel(QStringLiteral("Quick Export")); };
    ApplicationShell shell(services, options);
    shell.start();

    // This desktop has no global-shortcuts portal: the compact bar says what that means.
    ASSERT_TRUE(services.hotKeys.worksOnlyWithFocus());
    ASSERT_NE(shell.mainWindow().recorderView(), nullptr);
    CompactRecorderBar* bar = shell.mainWindow().recorderView()->compactBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }, 20s));
    EXPECT_TRUE(bar->desktopNotesButton()->isVisible());
    EXPECT_TRUE(bar->desktopNotesButton()->toolTip().contains(QStringLiteral("only while Pallastrome has the focus")))
        << bar->desktopNotesButton()->toolTip().toStdString();

    // The last recording's panel goes as the next recording starts, before its first picture.
    services.appState.showQuickExport(std::filesystem::path(home.path().toStdString()) / "Earlier.pallastrome", std::nullopt);
    ASSERT_TRUE(waitFor([&] { return shell.quickExportWindow() && shell.quickExportWindow()->isVisible(); }, 20s));
    shell.toggleRecording();
    using S = RecordingLifecycleState;
    ASSERT_TRUE(waitFor([&] { return services.session->state().is<S::Countdown>(); }, 30s))
        << services.session->state().description();
    testing::runEventsFor(50ms);
    EXPECT_FALSE(services.appState.quickExportSession().has_value());
    EXPECT_FALSE(shell.quickExportWindow() && shell.quickExportWindow()->isVisible());
    QCoro::waitFor(services.coordinator->discardRecording());
}

} // namespace
} // namespace pal
