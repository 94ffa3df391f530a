#include "platform/capture/X11ScreenContent.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "support/XTestInput.h"
#include "ui/controls/ButtonStyles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QTest>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace pal {
namespace {

// Waits until the selection has reported, pumping events for up to five seconds.
bool waitForResult(const std::vector<std::optional<AreaSource>>& results)
{
    return QTest::qWaitFor([&] { return !results.empty(); }, 5000);
}

TEST(AreaSelectionDesktop, DragThenUseThisAreaGivesTheGlobalArea)
{
    AreaSelectionController controller;
    std::vector<std::optional<AreaSource>> results;
    controller.beginSelection([&](std::optional<AreaSource> area) { results.push_back(area); });
    ASSERT_EQ(controller.windows().size(), std::size_t(QGuiApplication::screens().size()));
    AreaSelectionOverlayView* overlay = controller.windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));

    test::XTestInput input;
    input.movePointer(300, 200);
    input.pressButton();
    for (int step = 1; step <= 10; ++step)
        input.movePointer(300 + 40 * step, 200 + 30 * step);
    input.releaseButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->confirmButton()->isVisible(); }, 5000));
    QTest::qWait(50);
    const QPoint button = overlay->confirmButton()->mapToGlobal(overlay->confirmButton()->rect().center());
    input.movePointer(button.x(), button.y());
    input.pressButton();
    input.releaseButton();

    ASSERT_TRUE(waitForResult(results));
    ASSERT_TRUE(results.front());
    const AreaSource& area = *results.front();
    EXPECT_EQ(area.rect, (SourceRect{300, 200, 400, 300}));
    EXPECT_EQ(area.displayName, "400 × 300 on " + QGuiApplication::primaryScreen()->name().toStdString());
    EXPECT_EQ(area.displayID, displayIdentifier(readScreenContent()->monitors.front().name));
    EXPECT_TRUE(controller.windows().empty());
}

TEST(AreaSelectionDesktop, EscapeCancels)
{
    AreaSelectionController controller;
    std::vector<std::optional<AreaSource>> results;
    controller.beginSelection([&](std::optional<AreaSource> area) { results.push_back(area); });
    AreaSelectionOverlayView* overlay = controller.windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isActiveWindow(); }, 5000));
    test::XTestInput input;
    input.tapKey(XK_Escape);
    ASSERT_TRUE(waitForResult(results));
    EXPECT_EQ(results.front(), std::nullopt);
}

TEST(AreaSelectionDesktop, FromTheFirstFrameTheScreenShowsDimmedWithNothingOfThePickerBesides)
{
    // A light window under the picker, to see the dimming on.
    QWidget page;
    page.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    page.setGeometry(0, 0, 900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTest::qWait(200);

    AreaSelectionController controller;
    controller.beginSelection([](std::optional<AreaSource>) {});
    QScreen* screen = QGuiApplication::primaryScreen();
    int frames = 0;
    int dimmed = 0;
    QElapsedTimer clock;
    clock.start();
    // Frames for a second and a half at least, and on until the picker shows: a busy machine may take
    // much longer to put it up, and no frame before it may show the accent either.
    while ((clock.elapsed() < 1500 || dimmed == 0) && clock.elapsed() < 60000) {
        const QImage frame = screen->grabWindow(0, 0, 0, 900, 700).toImage();
        ++frames;
        int accent = 0;
        for (int y = 0; y < frame.height(); y += 2)
            for (int x = 0; x < frame.width(); x += 2) {
                const QRgb p = frame.pixel(x, y);
                accent += qBlue(p) > 150 && qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 80 ? 1 : 0;
            }
        EXPECT_EQ(accent, 0) << "frame " << frames << " shows the accent before anything was selected";
        const QRgb middle = frame.pixel(450, 400);
        dimmed += qRed(middle) < 200 && qRed(middle) > 100 ? 1 : 0;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(dimmed, 0) << "the page shows dimmed under the picker";
}

} // namespace
} // namespace pal
