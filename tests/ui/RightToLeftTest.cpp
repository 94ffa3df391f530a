#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QTextOption>
#include <QTest>

#include <functional>

#include "UiTestSupport.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QImage renderIn(QWidget& widget, Qt::LayoutDirection direction)
{
    widget.setLayoutDirection(direction);
    return test::renderAlone(widget);
}

// The share of pixels of `rtl` that match `ltr` flipped left to right, within a small tolerance.
double mirroredMatch(const QImage& ltr, const QImage& rtl)
{
    const QImage flipped = ltr.mirrored(true, false);
    int same = 0;
    for (int y = 0; y < rtl.height(); ++y)
        for (int x = 0; x < rtl.width(); ++x) {
            const QRgb a = flipped.pixel(x, y);
            const QRgb b = rtl.pixel(x, y);
            same += (std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3
                     && std::abs(qBlue(a) - qBlue(b)) <= 3 && std::abs(qAlpha(a) - qAlpha(b)) <= 3)
                        ? 1
                        : 0;
        }
    return double(same) / (double(rtl.width()) * rtl.height());
}

TEST(RightToLeft, SlidersAndSwitchesDrawTheMirrorImageOfTheirLeftToRightLook)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"slider at 0.3",
         [] {
             auto* slider = new GlassSlider(SliderRange{0, 1});
             slider->setValue(0.3);
             slider->resize(200, slider->height());
             return slider;
         }},
        {"disabled slider at 0.8",
         [] {
             auto* slider = new GlassSlider(SliderRange{0, 1});
             slider->setValue(0.8);
             slider->setEnabled(false);
             slider->resize(160, slider->height());
             return slider;
         }},
        {"switch on",
         [] {
             auto* toggle = new ToggleSwitch;
             toggle->setChecked(true);
             toggle->resize(toggle->sizeHint());
             // The knob travels to the new state from the first paint on; let it arrive.
             test::renderAlone(*toggle);
             QTest::qWait(Theme::springSnappy().durationMs + 50);
             return toggle;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        const QImage ltr = renderIn(*widget, Qt::LeftToRight);
        const QImage rtl = renderIn(*widget, Qt::RightToLeft);
        EXPECT_NE(ltr, rtl);
        EXPECT_GT(mirroredMatch(ltr, rtl), 0.99);
        if (auto* toggle = qobject_cast<ToggleSwitch*>(widget.get())) {
            EXPECT_LT(toggle->knobRect().center().x(), toggle->width() / 2.0) << "on is at the left end";
        }
    }
}

TEST(RightToLeft, SliderRunsFromTheRightForThePointerAndTheArrowKeys)
{
    GlassSlider slider(SliderRange{0, 10});
    slider.setLayoutDirection(Qt::RightToLeft);
    slider.resize(214, slider.height());
    ASSERT_TRUE(test::showActive(slider));
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(7, slider.height() / 2));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(7, slider.height() / 2));
    EXPECT_EQ(slider.value(), 10.0) << "the left end is the upper bound";
    EXPECT_DOUBLE_EQ(slider.knobCentreX(), 7.0);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(slider.value(), 9.5) << "right moves towards the lower bound";
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider.value(), 10.0);
}

TEST(RightToLeft, SegmentsAndTheMenuPillStartAtTheRight)
{
    SegmentedGlass segments({{1, "One", std::nullopt}, {2, "Two", std::nullopt}, {3, "Three", std::nullopt}}, 1);
    segments.setLayoutDirection(Qt::RightToLeft);
    segments.resize(300, segments.sizeHint().height());
    EXPECT_DOUBLE_EQ(segments.segmentRect(0).right(), 297) << "the first option sits at the right end";
    EXPECT_DOUBLE_EQ(segments.segmentRect(2).left(), 3);
    EXPECT_EQ(segments.markerRect(), segments.segmentRect(0));
    ASSERT_TRUE(test::showActive(segments));
    QTest::mouseClick(&segments, Qt::LeftButton, {}, QPoint(20, segments.height() / 2));
    EXPECT_EQ(segments.selection(), QVariant(3));

    GlassMenu menu("Quality", QString("gearshape"), [](QMenu& items) { items.addAction("High"); });
    menu.setLayoutDirection(Qt::RightToLeft);
    menu.resize(200, menu.sizeHint().height());
    const GlassMenu::Parts parts = menu.parts();
    ASSERT_TRUE(parts.symbol.has_value());
    EXPECT_EQ(parts.symbol->right(), 200 - 12) << "the symbol leads, on the right";
    EXPECT_EQ(parts.chevron.left(), 12) << "the chevron trails, on the left";
    EXPECT_LT(parts.title.right(), parts.symbol->left());
    EXPECT_GT(parts.title.left(), parts.chevron.right());
}

// One line of text at the right edge of `size`, laid out as a paragraph of `direction`.
QImage lineAtRightEdge(const QString& text, QSize size, Qt::LayoutDirection direction)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(Theme::font(13, QFont::Medium));
    painter.setPen(Qt::black);
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(direction);
    painter.drawText(QRectF(QPointF(0, 0), size), text, option);
    return image;
}

TEST(RightToLeft, TextThatIsDataKeepsItsOrderAndSitsAtTheLeadingEdge)
{
    for (const QString& text : {QString("2560 × 1600"), QString("1.50×"), QString("−3 dB")}) {
        SCOPED_TRACE(text.toStdString());
        ElidedLabel label(text, Theme::font(13, QFont::Medium), Qt::black);
        label.setLayoutDirection(Qt::RightToLeft);
        label.resize(240, label.sizeHint().height());
        const QImage shown = test::renderAlone(label);
        const QImage inOrder = lineAtRightEdge(text, label.size(), Qt::LeftToRight);
        const QImage reordered = lineAtRightEdge(text, label.size(), Qt::RightToLeft);
        ASSERT_NE(inOrder, reordered) << "a right-to-left paragraph would reorder this text";
        EXPECT_EQ(shown, inOrder) << "read left to right, at the right edge";
    }
}

}  // namespace
}  // namespace pal
