// Choosing an area on a Wayland desktop: the overlay covers the monitor as a see-through full-screen
// window (the desktop composes it over what is there), a rectangle is dragged with the pointer and
// confirmed, and the area is tied to the monitor the portal will share. The screens it showed are
// kept as pictures in PAL_WAYLAND_GALLERY (when set) for a person to look at.
#include "wayland/TestDesktop.h"

#include "platform/capture/X11ScreenContent.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "support/EventLoopWait.h"
#include "ui/controls/ButtonStyles.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;

// Something to select over: stripes that show through the dimming.
class Desktop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 160)
            painter.fillRect(QRect(x, 0, 80, height()), QColor(60, 140, 90));
        painter.fillRect(QRect(0, 0, width(), 120), QColor(230, 230, 230));
    }
};

void keep(const QImage& screen, const char* name)
{
    const QString folder = qEnvironmentVariable("PAL_WAYLAND_GALLERY");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    screen.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

TEST(WaylandAreaSelection, ADraggedRectangleOnTheSeeThroughOverlayBecomesAnAreaOfTheMonitor)
{
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    Desktop behind;
    behind.showFullScreen();
    const auto shows = [&](QPoint at, QColor colour) {
        const auto screen = desktop.screenshot();
        if (!screen)
            return false;
        const QRgb pixel = screen->pixel(at);
        return std::abs(qRed(pixel) - colour.red()) < 12 && std::abs(qGreen(pixel) - colour.green()) < 12
            && std::abs(qBlue(pixel) - colour.blue()) < 12;
    };
    ASSERT_TRUE(testing::waitFor([&] { return shows(QPoint(40, 500), QColor(60, 140, 90)); }, 60s)) << "the desktop never showed";

    // The screens as the overlay sees them on Wayland: the monitor by its own name.
    const auto screens = currentAreaOverlayScreens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens.front().displayID, displayIdentifier(screens.front().name.toStdString()));
    EXPECT_EQ(screens.front().geometry, QRect(0, 0, 1920, 1080));

    AreaSelectionController controller;
    std::optional<std::optional<AreaSource>> reported;
    controller.beginSelection([&](std::optional<AreaSource> area) { reported = area; });
    ASSERT_EQ(controller.windows().size(), 1u);
    // See-through: the stripes show, dimmed, where nothing is selected.
    const bool dimmed = testing::waitFor([&] { return shows(QPoint(40, 500), QColor(39, 91, 59)); }, 60s);
    if (!dimmed) {
        const auto screen = desktop.waitForScreenshot();
        keep(screen, "area-selection-failed");
        const QRgb pixel = screen.pixel(40, 500);
        ADD_FAILURE() << "the overlay never dimmed the desktop: " << qRed(pixel) << "," << qGreen(pixel) << "," << qBlue(pixel);
        return;
    }
    keep(desktop.waitForScreenshot(), "area-selection-hint");
    // Nothing of the hidden panel shows before a selection, its button's glow neither.
    for (QWidget* child : controller.windows().front()->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisible() && !child->findChild<QLineEdit*>() && child->metaObject()->className() == std::string("pal::Halo"))
            << "a glow with nothing to glow around";

    // A move the desktop gets before its virtual pointer is ready is lost, and a press would then land
    // wherever the pointer was: the drag starts once the overlay has the pointer where it was put.
    const QPoint start(300, 200);
    QElapsedTimer sinceMove;
    ASSERT_TRUE(testing::waitFor([&] {
        if (!sinceMove.isValid() || sinceMove.elapsed() > 250) {
            desktop.movePointer(start.x(), start.y());
            sinceMove.restart();
        }
        return QCursor::pos() == start;
    }, 30s)) << "the pointer never reached the overlay";
    desktop.drag(start, QPointF(1100, 700));
    auto* overlay = controller.windows().front().data();
    ASSERT_TRUE(testing::waitFor([&] { return overlay->model().selection().has_value(); }, 30s)) << "the drag drew nothing";
    EXPECT_EQ(overlay->model().selection(), QRectF(300, 200, 800, 500));
    // Inside the selection, clear of its panel, a stripe shows undimmed; outside it stays dimmed.
    ASSERT_TRUE(testing::waitFor([&] { return shows(QPoint(340, 260), QColor(60, 140, 90)) && shows(QPoint(40, 500), QColor(39, 91, 59)); },
                                 30s))
        << "the selection isn't clear of the dimming";
    testing::runEventsFor(300ms);
    keep(desktop.waitForScreenshot(), "area-selection-drawn");

    const QPoint confirm = overlay->confirmButton()->mapTo(overlay, overlay->confirmButton()->rect().center());
    desktop.click(confirm.x(), confirm.y());
    ASSERT_TRUE(testing::waitFor([&] { return reported.has_value(); }, 30s)) << "Use This Area did nothing";
    ASSERT_TRUE(reported->has_value());
    const AreaSource& area = **reported;
    EXPECT_EQ(area.displayID, *screens.front().displayID);
    EXPECT_EQ(area.rect, (SourceRect{300, 200, 800, 500}));
    EXPECT_EQ(area.displayName, "800 × 500 on " + screens.front().name.toStdString());
    EXPECT_TRUE(controller.windows().empty());
}

} // namespace
} // namespace pal
