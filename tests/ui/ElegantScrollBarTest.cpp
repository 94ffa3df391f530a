#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QScrollArea>
#include <QStyleOptionSlider>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

TEST(ElegantScrollBar, KnobIsThinCentredAndShortenedAtItsEnds)
{
    struct Case {
        const char* name;
        QRectF knob;
        QRectF bounds;
        bool hovered;
        std::optional<QRectF> expected;
    };
    const Case cases[] = {
        {"vertical idle", {0, 50, 10, 60}, {0, 0, 10, 200}, false, QRectF(3, 52, 4, 56)},
        {"vertical hovered", {0, 50, 10, 60}, {0, 0, 10, 200}, true, QRectF(2, 52, 6, 56)},
        {"horizontal idle", {40, 0, 80, 10}, {0, 0, 300, 10}, false, QRectF(42, 3, 76, 4)},
        {"horizontal hovered", {40, 0, 80, 10}, {0, 0, 300, 10}, true, QRectF(42, 2, 76, 6)},
        {"square bar counts as vertical", {0, 0, 10, 10}, {0, 0, 10, 10}, false, QRectF(3, 2, 4, 6)},
        {"empty knob", {0, 50, 10, 0}, {0, 0, 10, 200}, true, std::nullopt},
        {"insets leave nothing", {0, 50, 10, 4}, {0, 0, 10, 200}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elegantKnobRect(c.knob, c.bounds, c.hovered), c.expected);
    }
}

int paintedWidthAcross(ElegantScrollBar& bar)
{
    const QImage image = test::renderAlone(bar);
    // Across the middle of the knob for the current value.
    const int row = bar.knobRect().center().y();
    int painted = 0;
    for (int x = 0; x < image.width(); ++x)
        painted += qAlpha(image.pixel(x, row)) > 35 ? 1 : 0;  // more than half covered
    return painted;
}

TEST(ElegantScrollBar, WidensWhileThePointerIsOverIt)
{
    ElegantScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(100);
    bar.setValue(0);
    bar.resize(bar.sizeHint().width(), 200);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ASSERT_EQ(bar.width(), 10);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&bar, &leave);
    EXPECT_FALSE(bar.isPointerInside());
    EXPECT_EQ(paintedWidthAcross(bar), 4);
    QEnterEvent enter(QPointF(5, 100), QPointF(5, 100), QPointF(5, 100));
    QCoreApplication::sendEvent(&bar, &enter);
    EXPECT_TRUE(bar.isPointerInside());
    EXPECT_EQ(paintedWidthAcross(bar), 6);
}

// A list taller than its scroll area, with elegant bars, shown.
struct ScrollScene {
    QScrollArea area;
    ElegantScrollBar* bar = nullptr;

    ScrollScene()
    {
        auto* list = new QWidget;
        list->setFixedSize(200, 1000);
        area.setWidget(list);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(220, 160);
        installElegantScrollBars(area);
        bar = qobject_cast<ElegantScrollBar*>(area.verticalScrollBar());
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();  // the area places its bars a turn after the range is known
    }
};

TEST(ElegantScrollBar, LiesOverTheContentAndItsKnobRunsTheWholeLength)
{
    ScrollScene scene;
    ASSERT_NE(scene.bar, nullptr);
    ASSERT_TRUE(scene.bar->isVisible());
    EXPECT_EQ(scene.area.viewport()->width(), 220) << "no gutter beside the content";
    const QRect barInArea(scene.bar->mapTo(&scene.area, QPoint(0, 0)), scene.bar->size());
    EXPECT_EQ(barInArea.right(), 219);
    EXPECT_TRUE(scene.area.viewport()->geometry().contains(barInArea)) << "over the content";

    scene.bar->setValue(scene.bar->minimum());
    EXPECT_EQ(scene.bar->knobRect().top(), 0);
    scene.bar->setValue(scene.bar->maximum());
    EXPECT_EQ(scene.bar->knobRect().bottom(), scene.bar->height() - 1) << "no arrow buttons at the ends";
    // Where arrow buttons used to be, a click pages like anywhere else on the track.
    QTest::mouseClick(scene.bar, Qt::LeftButton, {}, QPoint(scene.bar->width() / 2, 2));
    EXPECT_EQ(scene.bar->value(), scene.bar->maximum() - scene.bar->pageStep());
}

TEST(ElegantScrollBar, FadesWhenIdleAndComesBackOnScrollingOrUnderThePointer)
{
    ScrollScene scene;
    EXPECT_EQ(scene.bar->visibility(), 1.0) << "shown when it appears";
    EXPECT_GT(paintedWidthAcross(*scene.bar), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::meanAlpha(test::renderAlone(*scene.bar)) == 0; }, 3000))
        << "faded away when idle";

    scene.bar->setValue(scene.bar->value() + 40);
    EXPECT_EQ(scene.bar->visibility(), 1.0) << "back at once while scrolling";
    EXPECT_GT(paintedWidthAcross(*scene.bar), 0);

    QEnterEvent enter(QPointF(5, 50), QPointF(5, 50), QPointF(5, 50));
    QCoreApplication::sendEvent(scene.bar, &enter);
    QTest::qWait(ElegantScrollBar::idleMilliseconds + 2 * Theme::easeQuick().durationMs);
    EXPECT_EQ(paintedWidthAcross(*scene.bar), 6) << "stays, widened, under the pointer";
}

TEST(ElegantScrollBar, InstallingTwiceAddsNothingAndSwitchedOffDirectionsGetNone)
{
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    installElegantScrollBars(area);
    auto* vertical = qobject_cast<ElegantScrollBar*>(area.verticalScrollBar());
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(qobject_cast<ElegantScrollBar*>(area.horizontalScrollBar()), nullptr);
    installElegantScrollBars(area);
    EXPECT_EQ(area.verticalScrollBar(), vertical);
    EXPECT_EQ(area.findChildren<ElegantScrollBar*>().size(), 1);
}

TEST(ElegantScrollBar, ContentFindsItsEnclosingScrollAreaOneTurnLater)
{
    QScrollArea area;
    auto* content = new QWidget;
    auto* inner = new QWidget(content);
    area.setWidget(content);
    attachElegantScrollBars(*inner);
    EXPECT_EQ(qobject_cast<ElegantScrollBar*>(area.verticalScrollBar()), nullptr);
    QCoreApplication::processEvents();
    EXPECT_NE(qobject_cast<ElegantScrollBar*>(area.verticalScrollBar()), nullptr);
    EXPECT_NE(qobject_cast<ElegantScrollBar*>(area.horizontalScrollBar()), nullptr);

    // Outside any scroll area, and gone before the turn: nothing happens.
    QWidget loose;
    attachElegantScrollBars(loose);
    auto* doomed = new QWidget;
    attachElegantScrollBars(*doomed);
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_TRUE(loose.findChildren<QScrollBar*>().isEmpty());
}

}  // namespace
}  // namespace pal
