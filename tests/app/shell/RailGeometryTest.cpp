// The navigation rail keeps one size and place on every screen of the main window at a given window
// size, so moving between Recorder, Projects, Editor and Settings never makes it jump.
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "appstate/NavigationRail.h"
#include "editor/screen/EditorScreenFixture.h"
#include "platform/system/NotificationCenter.h"
#include "recording/RecordingCoordinator.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

struct RailOnScreen {
    QRect geometry;
    RailMetrics metrics;
    bool operator==(const RailOnScreen&) const = default;
};

std::optional<RailOnScreen> railOf(RootView& root)
{
    const auto rails = root.findChildren<NavigationRail*>();
    for (NavigationRail* rail : rails)
        if (rail->isVisible())
            return RailOnScreen{QRect(rail->mapTo(&root, QPoint(0, 0)), rail->size()), rail->currentMetrics()};
    return std::nullopt;
}

TEST(RailGeometry, TheRailHasOneSizeAndPlaceOnEveryScreen)
{
    QTemporaryDir home;
    testing::EditorScreenFixture projects;
    const std::filesystem::path project =
        projects.package("Demo", testing::EditorScreenFixture::recordingProject(2), 2);
    ShellServices services(std::filesystem::path(home.path().toStdString()) / "settings.json", NotificationCenter::shared(),
                           [] { return ShellServices::makeDefaultCoordinator(); });
    services.appState.setRecorderPresentation(RecorderPresentation::full);
    (void)services.appSettings.setUsesCompactRecorderByDefault(false);
    RootView root(services);
    for (const QSize size : {QSize(1400, 900), QSize(1280, 800), QSize(1180, 760)}) {
        SCOPED_TRACE(size.width());
        root.resize(size);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

        struct Screen {
            const char* name;
            std::function<void()> show;
        };
        const Screen screens[] = {
            {"recorder", [&] { services.appState.setScreen(RecorderScreen{}); }},
            // The full recorder made anew after the compact bar: its new rail takes the window's metrics too.
            {"recorder after the compact bar",
             [&] {
                 services.appState.setRecorderPresentation(RecorderPresentation::compact);
                 QCoreApplication::processEvents();
                 services.appState.setRecorderPresentation(RecorderPresentation::full);
                 ASSERT_TRUE(QTest::qWaitFor([&] { return root.size() == size; }, 5000));
             }},
            {"projects", [&] { services.appState.setScreen(ProjectsScreen{}); }},
            {"editor",
             [&] {
                 services.appState.openEditor(project, std::nullopt);
                 ASSERT_TRUE(QTest::qWaitFor([&] { return root.editor() && !root.isLoadingProject(); }, 20000));
             }},
            {"settings", [&] { services.appState.setScreen(SettingsScreen{}); }},
        };
        std::optional<RailOnScreen> first;
        for (const Screen& screen : screens) {
            SCOPED_TRACE(screen.name);
            screen.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return railOf(root).has_value(); }, 5000));
            QTest::qWait(50);
            ASSERT_EQ(root.size(), size) << "the window kept its size";
            const RailOnScreen rail = *railOf(root);
            EXPECT_EQ(rail.metrics, RailMetrics::forContentSize(QSizeF(size)));
            EXPECT_EQ(rail.geometry.height(), size.height() - 2 * rail.geometry.top()) << "the whole height, evenly inset";
            if (!first)
                first = rail;
            else
                EXPECT_EQ(rail.geometry, first->geometry) << "the rail moved or changed size";
        }
    }
}

} // namespace
} // namespace pal
