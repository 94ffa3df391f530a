// The quick-export panel of a finished recording under openbox: it comes over the main window that
// returns with the finish, also when it was still open from the recording before. The main window
// asks the desktop to activate it only once it is mapped again, which raised it over the panel.
#include "app/shell/ShellFixture.h"
#include "recording/RecordingCoordinator.h"
#include "support/EventLoopWait.h"
#include "support/ShownWindows.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;
using S = RecordingLifecycleState;
using test::Shell;

TEST_F(Shell, TheQuickExportPanelOfAFinishedRecordingShowsOverTheMainWindow)
{
    for (const bool openBefore : {false, true}) {
        launch();
        setCountdown(0);
        ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
        if (openBefore) {
            services->appState.showQuickExport(home() / "Earlier.pallastrome", std::nullopt);
            ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }));
        }
        shell->toggleRecording();
        ASSERT_TRUE(waitFor([&] { return state().is<S::Recording>(); }, 20s)) << state().description();
        const auto package = services->session->packageURL();
        ASSERT_TRUE(package.has_value());
        testing::runEventsFor(700ms);
        shell->toggleRecording();
        ASSERT_TRUE(waitFor([&] {
            const auto& session = services->appState.quickExportSession();
            return state().is<S::Idle>() && session && session->packageURL == *package;
        }, 60s)) << state().description();

        // Until the desktop has settled both windows: the panel over the main window, and active.
        const auto panelOnTop = [&] {
            const QStringList bottomToTop = test::shownWindowTitles();
            const auto panel = bottomToTop.indexOf(QStringLiteral("Quick Export"));
            const auto main = bottomToTop.indexOf(RootView::windowTitle);
            return main >= 0 && panel > main;
        };
        EXPECT_TRUE(waitFor([&] { return panelOnTop() && shell->quickExportWindow()->isActiveWindow(); }, 10s))
            << openBefore << ": " << test::shownWindowTitles().join(" < ").toStdString();
        // and it stays there.
        testing::runEventsFor(500ms);
        EXPECT_TRUE(panelOnTop()) << openBefore << ": " << test::shownWindowTitles().join(" < ").toStdString();
        shell.reset();
        services.reset();
    }
}

} // namespace
} // namespace pal
