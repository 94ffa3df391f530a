// The windows that float over the desktop (the compact bar, the quick-export panel, the recording
// indicator) show their rounded card and nothing around it: without a compositing manager the X shape
// of the window follows the card's outline; with one the window keeps its rectangle and is see-through
// around the card. Read back from the X server and from the screen itself.
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "appstate/WindowChrome.h"
#include "export/ui/QuickExportView.h"
#include "platform/capture/X11WindowHints.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordingIndicatorView.h"
#include "recording/RecordingCoordinator.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "support/DesktopBackground.h"
#include "support/EventLoopWait.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

const QColor desktopColour(236, 235, 230);

struct XShape {
    bool shaped = false;
    QRegion region;
    int depth = 0;
};

// What the X server holds for a window: whether it is shaped, the region its bounding shape covers
// (window coordinates, in pixels) and its depth.
XShape readShape(QWidget& window)
{
    XShape shape;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const auto id = xcb_window_t(window.winId());
    if (auto* extents = xcb_shape_query_extents_reply(x, xcb_shape_query_extents(x, id), nullptr)) {
        shape.shaped = extents->bounding_shaped != 0;
        std::free(extents);
    }
    if (auto* rectangles = xcb_shape_get_rectangles_reply(x, xcb_shape_get_rectangles(x, id, XCB_SHAPE_SK_BOUNDING), nullptr)) {
        const xcb_rectangle_t* each = xcb_shape_get_rectangles_rectangles(rectangles);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rectangles); ++i)
            shape.region += QRect(each[i].x, each[i].y, each[i].width, each[i].height);
        std::free(rectangles);
    }
    if (auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, id), nullptr)) {
        shape.depth = geometry->depth;
        std::free(geometry);
    }
    xcb_disconnect(x);
    return shape;
}

qint64 area(const QRegion& region)
{
    qint64 sum = 0;
    for (const QRect& rect : region)
        sum += qint64(rect.width()) * rect.height();
    return sum;
}

// The card's outline in the window's pixels, as a region (a pixel belongs when its centre does).
QRegion outlinePixels(const QPainterPath& outline, const QSize& windowSize)
{
    QRegion pixels;
    for (int y = 0; y < windowSize.height(); ++y) {
        int start = -1;
        for (int x = 0; x <= windowSize.width(); ++x) {
            const bool in = x < windowSize.width() && outline.contains(QPointF(x + 0.5, y + 0.5));
            if (in && start < 0)
                start = x;
            if (!in && start >= 0) {
                pixels += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return pixels;
}

class Compositor {
public:
    bool start()
    {
        m_process.start(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
        return m_process.waitForStarted(10000) && waitFor([] { return compositingManagerRunning(); }, 20s);
    }
    ~Compositor()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
        (void)waitFor([] { return !compositingManagerRunning(); }, 20s);
    }

private:
    QProcess m_process;
};

class FloatingWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toUtf8());
        ASSERT_TRUE(test::setDesktopColour(desktopColour));
        services = std::make_unique<ShellServices>(std::filesystem::path(m_home.path().toStdString()) / "settings.json",
                                                   NotificationCenter::shared(), &ShellServices::makeDefaultCoordinator);
        ApplicationShell::Options options;
        options.isTrayAvailable = [] { return false; };
        options.quit = [] {};
        shell = std::make_unique<ApplicationShell>(*services, options);
        shell->start();
        services->appState.setRecorderPresentation(RecorderPresentation::compact);
        // A package that can't be read still opens the panel, on its card, with the reason.
        services->appState.showQuickExport(std::filesystem::path(m_home.path().toStdString()) / "Gone.pallastrome",
                                           std::nullopt);
        indicator = std::make_unique<RecordingIndicatorView>(recording);
        recording.current = RecordingLifecycleState{RecordingLifecycleState::Recording{12}};
        configureRecordingIndicatorWindow(indicator.get());
        placeRecordingIndicator(indicator.get());
        indicator->show();
        ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }, 10s));
        ASSERT_TRUE(waitFor([&] { return root().recorderView() && root().recorderView()->compactBar(); }, 10s));
    }
    void TearDown() override
    {
        indicator.reset();
        shell.reset();
        services.reset();
    }

    RootView& root() { return shell->mainWindow(); }

    struct Floating {
        const char* name;
        QWidget* window;
        QPainterPath outline; // in the window's coordinates
    };
    std::vector<Floating> floating()
    {
        RecorderView* recorder = root().recorderView();
        CompactRecorderBar* bar = recorder ? recorder->compactBar() : nullptr;
        QWidget* quickExport = shell->quickExportWindow();
        auto* panel = quickExport ? quickExport->findChild<QuickExportView*>() : nullptr;
        QPainterPath capsule;
        const QRectF pill(indicator->rect());
        capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        std::vector<Floating> windows;
        if (bar)
            windows.push_back({"compact bar", &root(), bar->outline().translated(bar->mapTo(&root(), QPoint(0, 0)))});
        if (panel)
            windows.push_back({"quick export", quickExport, panel->cardOutline().translated(panel->mapTo(quickExport, QPoint(0, 0)))});
        windows.push_back({"indicator", indicator.get(), capsule});
        return windows;
    }

    // Applies the shape the desktop calls for now and lets the server and the compositor catch up.
    void settle()
    {
        for (QWidget* window : {static_cast<QWidget*>(&root()), shell->quickExportWindow(), static_cast<QWidget*>(indicator.get())})
            if (window)
                if (auto* shape = window->findChild<RoundedWindowShape*>(QString(), Qt::FindDirectChildrenOnly))
                    shape->refresh();
        testing::runEventsFor(800ms);
    }

    // The colour the screen shows at a point of a window.
    static QColor onScreen(QWidget& window, QPoint local)
    {
        const QPoint at = window.mapToGlobal(local);
        return window.screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }
    // The desktop as the screen shows it just beside a window.
    static QColor besideWindow(QWidget& window)
    {
        const QRect frame = window.frameGeometry();
        const QPoint at = frame.left() > 12 ? QPoint(frame.left() - 8, frame.center().y()) : QPoint(frame.right() + 8, frame.center().y());
        return window.screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    std::unique_ptr<ShellServices> services;
    std::unique_ptr<ApplicationShell> shell;
    test::FakeRecordingSession recording;
    std::unique_ptr<RecordingIndicatorView> indicator;

private:
    QTemporaryDir m_home;
};

bool near(const QColor& seen, const QColor& expected)
{
    return std::abs(seen.red() - expected.red()) < 12 && std::abs(seen.green() - expected.green()) < 12
           && std::abs(seen.blue() - expected.blue()) < 12;
}

TEST_F(FloatingWindows, WithoutACompositorEachWindowIsCutToItsCard)
{
    ASSERT_FALSE(compositingManagerRunning());
    settle();
    const auto windows = floating();
    ASSERT_EQ(windows.size(), 3u);
    for (const Floating& f : windows) {
        SCOPED_TRACE(f.name);
        const XShape shape = readShape(*f.window);
        ASSERT_TRUE(shape.shaped) << "the X server holds a shape for the window";
        const QRegion card = outlinePixels(f.outline, f.window->size());
        const qint64 differing = area(shape.region.xored(card));
        EXPECT_LE(differing, qint64(f.outline.length())) << "the shape follows the card to within a pixel of its outline";
        EXPECT_LT(area(shape.region), qint64(f.window->width()) * f.window->height()) << "the corners are cut away";
        const QRectF bounds = f.outline.boundingRect();
        EXPECT_FALSE(shape.region.contains(bounds.topLeft().toPoint())) << "the rounded corner is outside";
        EXPECT_TRUE(shape.region.contains(bounds.center().toPoint()));
        // On the screen: the desktop where the corner was cut, the dark card inside.
        EXPECT_TRUE(near(onScreen(*f.window, bounds.topLeft().toPoint() + QPoint(1, 1)), desktopColour))
            << onScreen(*f.window, bounds.topLeft().toPoint() + QPoint(1, 1)).name().toStdString();
        EXPECT_LT(onScreen(*f.window, QPoint(int(bounds.left()) + 2, int(bounds.center().y()))).lightness(), 80);
    }
}

TEST_F(FloatingWindows, WithACompositorEachWindowIsSeeThroughAroundItsCard)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.start());
    settle();
    for (const Floating& f : floating()) {
        SCOPED_TRACE(f.name);
        const XShape shape = readShape(*f.window);
        EXPECT_FALSE(shape.shaped) << "the whole rectangle, blended by the compositor";
        EXPECT_EQ(shape.depth, 32) << "with an alpha channel";
        const QRectF bounds = f.outline.boundingRect();
        const QPoint corner = bounds.topLeft().toPoint() + QPoint(1, 1);
        EXPECT_TRUE(waitFor([&] { return near(onScreen(*f.window, corner), desktopColour); }, 10s))
            << "the desktop shows through the corner: " << onScreen(*f.window, corner).name().toStdString() << " beside "
            << besideWindow(*f.window).name().toStdString();
        EXPECT_LT(onScreen(*f.window, QPoint(int(bounds.left()) + 2, int(bounds.center().y()))).lightness(), 80)
            << "the card stays dark on a light desktop";
    }
}

} // namespace
} // namespace pal
