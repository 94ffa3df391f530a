#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QScrollArea>
#include <QStyleOptionSlider>
#include <QTest>

#include "ui/controls/ElegantScrollBar.h"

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
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Across the middle of the knob the style places for the current value.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    const QRect knob = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    const int row = knob.center().y();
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
