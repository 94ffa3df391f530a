#include "capture/sources/CaptureSourceListModel.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>

#include <thread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pal {
namespace {

class NoDevices final : public ExternalCaptureDeviceProvider {
public:
    std::vector<ExternalCaptureDeviceSnapshot> devices(CaptureMediaType) override { return {}; }
};

WindowSnapshot window(std::uint32_t id, std::string app, std::string title, PixelRect frame)
{
    WindowSnapshot w;
    w.id = id;
    w.title = std::move(title);
    w.className = app;
    w.executableName = app;
    w.processID = 100;
    w.frame = frame;
    w.viewable = true;
    return w;
}

// A screen whose content the test changes between refreshes.
struct FakeScreen {
    std::optional<ScreenContentSnapshot> content;
    CaptureSourceProvider provider()
    {
        return CaptureSourceProvider(
            [this]() -> std::expected<ScreenContentSnapshot, std::string> {
                if (!content)
                    return std::unexpected(std::string("no server"));
                return *content;
            },
            1);
    }
};

class CaptureSourceListModelTest : public ::testing::Test {
protected:
    CaptureSourceListModelTest() : settings(std::filesystem::path(dir.path().toStdString()) / "settings.json") {}

    std::unique_ptr<CaptureSourceListModel> model()
    {
        return std::make_unique<CaptureSourceListModel>(screen.provider(), IOSDeviceDiscovery(devices),
                                                         CaptureSourceSelectionStore(settings));
    }

    QTemporaryDir dir;
    SettingsStore settings;
    NoDevices devices;
    FakeScreen screen;
};

TEST_F(CaptureSourceListModelTest, FirstLaunchSelectsAndRemembersTheFirstDisplay)
{
    screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}, {"B", false, {800, 0, 640, 480}}}, {}, 1.0};
    auto m = model();
    EXPECT_EQ(m->loadState().kind, CaptureSourceLoadState::Kind::idle);
    QCoro::waitFor(m->refresh());
    EXPECT_EQ(m->loadState().kind, CaptureSourceLoadState::Kind::loaded);
    ASSERT_TRUE(m->selection().has_value());
    EXPECT_EQ(m->selection()->id(), "display-" + std::to_string(displayIdentifier("A")));
    EXPECT_EQ(settings.string("captureSource.kind"), "display");
    EXPECT_EQ(settings.integer("captureSource.displayID"), std::int64_t(displayIdentifier("A")));
}

TEST_F(CaptureSourceListModelTest, AListGoneBeforeItsListingEndsIsLeftAlone)
{
    // The listing takes a while on its worker; the screen that owned the list has gone by then.
    auto slow = std::make_unique<CaptureSourceListModel>(
        CaptureSourceProvider(
            []() -> std::expected<ScreenContentSnapshot, std::string> {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}}, {}, 1.0};
            },
            1),
        IOSDeviceDiscovery(devices), CaptureSourceSelectionStore(settings));
    QCoro::Task<> refreshing = slow->refresh();
    slow.reset();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(settings.string("captureSource.kind"), std::nullopt);
}

TEST_F(CaptureSourceListModelTest, AMovedWindowIsFoundAgainByApplicationAndTitle)
{
    screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 1920, 1080}}},
                                           {window(7, "editor", "Notes", {10, 10, 400, 300}),
                                            window(8, "editor", "Notes", {50, 50, 400, 300})},
                                           1.0};
    auto m = model();
    QCoro::waitFor(m->refresh());
    m->setSelection(CaptureSource{m->windows()[1]});
    EXPECT_EQ(settings.string("captureSource.windowTitle"), "Notes");
    EXPECT_EQ(settings.string("captureSource.windowBundleID"), "editor");

    screen.content->windows[1].frame.x = 500;
    QCoro::waitFor(m->refresh());
    ASSERT_TRUE(m->selection().has_value());
    // Two windows share the title: the first one in the list is taken.
    EXPECT_EQ(std::get<WindowSource>(m->selection()->value).id, 7u);

    // Retitled while closed: nothing to restore, so the first display is chosen and remembered.
    screen.content->windows = {window(9, "editor", "Other", {0, 0, 400, 300})};
    auto fresh = model();
    QCoro::waitFor(fresh->refresh());
    EXPECT_EQ(fresh->selection()->kind(), CaptureSourceKind::display);
    EXPECT_EQ(settings.string("captureSource.kind"), "display");
}

TEST_F(CaptureSourceListModelTest, AFailedListingKeepsTheListsAndTheSelection)
{
    screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 1920, 1080}}}, {window(7, "editor", "Notes", {0, 0, 400, 300})}, 1.0};
    auto m = model();
    QCoro::waitFor(m->refresh());
    const auto selection = m->selection();
    screen.content.reset();
    QCoro::waitFor(m->refresh());
    EXPECT_EQ(m->loadState(), (CaptureSourceLoadState{CaptureSourceLoadState::Kind::failed,
                                                      CaptureSourceListModel::failureMessage}));
    EXPECT_EQ(m->displays().size(), 1u);
    EXPECT_EQ(m->windows().size(), 1u);
    EXPECT_EQ(m->selection(), selection);
}

TEST_F(CaptureSourceListModelTest, AreasAreRememberedAndRestoredOnlyWhileTheyFitTheirDisplay)
{
    const auto id = displayIdentifier("B");
    screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}, {"B", false, {800, 0, 640, 480}}}, {}, 1.0};
    {
        auto m = model();
        QCoro::waitFor(m->refresh());
        m->setSelection(CaptureSource{AreaSource{id, {800, 0, 640, 480}, "640 × 480 on Display 2"}});
    }
    EXPECT_EQ(settings.number("captureSource.area.width"), 640.0);
    {
        auto m = model();
        QCoro::waitFor(m->refresh());
        EXPECT_EQ(m->selection(), (CaptureSource{AreaSource{id, {800, 0, 640, 480}, "640 × 480 on Display 2"}}));
    }
    ASSERT_TRUE(settings.remove("captureSource.area.displayName"));
    {
        auto m = model();
        QCoro::waitFor(m->refresh());
        EXPECT_EQ(std::get<AreaSource>(m->selection()->value).displayName, "Area");
    }
    // The display shrank: the area no longer lies on it.
    screen.content->monitors[1].bounds.width = 639;
    auto m = model();
    QCoro::waitFor(m->refresh());
    EXPECT_EQ(m->selection()->kind(), CaptureSourceKind::display);
}

TEST_F(CaptureSourceListModelTest, SelectingTheSameSourceOrADeviceWritesNothing)
{
    screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}}, {}, 1.0};
    auto m = model();
    QCoro::waitFor(m->refresh());
    ASSERT_TRUE(settings.setString("captureSource.kind", "marker"));
    m->setSelection(m->selection());
    EXPECT_EQ(settings.string("captureSource.kind"), "marker");
    m->setSelection(CaptureSource{IOSDevice{"udid", "Phone", DeviceClass::iPhone, {}, {}, {}}});
    EXPECT_EQ(settings.string("captureSource.kind"), "marker");
    // An unknown kind or an id out of range restores nothing, and nothing breaks.
    ASSERT_TRUE(settings.setString("captureSource.kind", "display"));
    ASSERT_TRUE(settings.setInteger("captureSource.displayID", -5));
    CaptureSourceSelectionStore store(settings);
    EXPECT_EQ(store.restore(m->displays(), m->windows(), m->displayBounds()), std::nullopt);
}

} // namespace
} // namespace pal
