#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/SliderGeometry.h"

namespace pal {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SliderGeometry, KnobStaysInsideTheControlForAnyValue)
{
    struct Case {
        const char* name;
        double value;
        SliderRange range;
        double width;
        double expectedCentre;
    };
    const Case cases[] = {
        {"lower bound touches the left edge", 0.0, {0, 1}, 114, 7},
        {"upper bound touches the right edge", 1.0, {0, 1}, 114, 107},
        {"middle", 0.5, {0, 1}, 114, 57},
        {"shifted range", 15.0, {10, 30}, 214, 57},
        {"below the range", -4.0, {0, 1}, 114, 7},
        {"above the range", 9.0, {0, 1}, 114, 107},
        {"equal bounds", 3.0, {3, 3}, 114, 7},
        {"not a number", nan, {0, 1}, 114, 7},
        {"narrower than the knob", 1.0, {0, 1}, 10, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(sliderKnobCentreX(c.value, c.range, c.width, 14), c.expectedCentre);
    }
}

TEST(SliderGeometry, PointerMapsLinearlyOntoTheRangeAndPinsAtTheEnds)
{
    struct Case {
        double pointerX;
        SliderRange range;
        double width;
        double expected;
    };
    const Case cases[] = {
        {7, {0, 1}, 114, 0.0},       {107, {0, 1}, 114, 1.0},      {57, {0, 1}, 114, 0.5},
        {32, {-1, 3}, 114, 0.0},     {-50, {0, 1}, 114, 0.0},      {500, {0, 1}, 114, 1.0},
        {57, {2, 2}, 114, 2.0},      {7, {0, 10}, 15, 0.0},        {8, {0, 10}, 15, 10.0},
        {7.5, {0, 10}, 15, 5.0},     {0, {0, 10}, 4, 0.0},         {900, {0, 10}, 4, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointerX);
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(sliderValueAt(c.pointerX, c.range, c.width, 14), c.expected);
    }
}

TEST(SliderGeometry, TenIncrementsReachTheMiddleAndStepsStopAtTheBounds)
{
    const SliderRange range{0, 2};
    double value = range.lower;
    for (int i = 0; i < 10; ++i)
        value = sliderIncremented(value, range);
    EXPECT_NEAR(value, 1.0, 1e-12);
    EXPECT_EQ(sliderIncremented(2.0, range), 2.0);
    EXPECT_EQ(sliderDecremented(0.0, range), 0.0);
    EXPECT_DOUBLE_EQ(sliderDecremented(1.0, range), 0.9);
}

TEST(SliderGeometry, ResetValueMatchesWithinOneTenThousandth)
{
    EXPECT_TRUE(isAtResetValue(1.0, 1.0));
    EXPECT_TRUE(isAtResetValue(1.00009, 1.0));
    EXPECT_TRUE(isAtResetValue(0.99991, 1.0));
    EXPECT_FALSE(isAtResetValue(1.0001 + 1e-9, 1.0));
    EXPECT_FALSE(isAtResetValue(0.9998, 1.0));
    EXPECT_FALSE(isAtResetValue(nan, 1.0));
}

// A slider shown at a known width, as a person would drag it.
class GlassSliderTest : public ::testing::Test {
protected:
    static constexpr int width = 214;
    GlassSlider slider{SliderRange{-1.0, 3.0}};
    QSignalSpy edited{&slider, &GlassSlider::valueEdited};
    QSignalSpy ended{&slider, &GlassSlider::dragEnded};

    void SetUp() override
    {
        slider.resize(width, slider.height());
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }

    QPoint at(double x) const { return QPoint(static_cast<int>(x), slider.height() / 2); }
    static double expectedAt(double x) { return -1.0 + 4.0 * std::clamp(x - 7.0, 0.0, width - 14.0) / (width - 14.0); }
};

TEST_F(GlassSliderTest, PressSetsTheValueUnderThePointerAndReleaseEndsTheDragOnce)
{
    for (const int x : {0, 7, 20, 57, 107, 150, 207, 213}) {
        SCOPED_TRACE(x);
        slider.setValue(x < width / 2 ? 3.0 : -1.0); // the knob at the far end, off the pointer
        QTest::mousePress(&slider, Qt::LeftButton, {}, at(x));
        EXPECT_TRUE(slider.isDragging());
        EXPECT_DOUBLE_EQ(slider.value(), expectedAt(x));
        ASSERT_FALSE(edited.isEmpty());
        EXPECT_DOUBLE_EQ(edited.last().at(0).toDouble(), expectedAt(x));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(x));
        EXPECT_FALSE(slider.isDragging());
    }
    EXPECT_EQ(ended.count(), 8);
}

// Reaching for the knob takes hold of it: the value stays until the pointer moves, and then the knob
// keeps the spot it was taken by under the pointer.
TEST_F(GlassSliderTest, APressOnTheKnobTakesHoldOfItWithoutMovingIt)
{
    const int knobCentre = 107; // value 1 of -1…3 on a 214-pixel track with a 14-pixel knob
    for (const int fromCentre : {-7, -2, 0, 5, 7}) {
        SCOPED_TRACE(fromCentre);
        slider.setValue(1.0);
        edited.clear();
        QTest::mousePress(&slider, Qt::LeftButton, {}, at(knobCentre + fromCentre));
        EXPECT_TRUE(slider.isDragging());
        EXPECT_EQ(slider.value(), 1.0);
        EXPECT_TRUE(edited.isEmpty());
        QTest::mouseMove(&slider, at(knobCentre + 50 + fromCentre));
        EXPECT_DOUBLE_EQ(slider.value(), expectedAt(knobCentre + 50));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(knobCentre + 50 + fromCentre));
        EXPECT_FALSE(slider.isDragging());
    }
    EXPECT_EQ(ended.count(), 5);
    // Just off the knob, the track: the knob jumps there.
    slider.setValue(1.0);
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(knobCentre + 8));
    EXPECT_DOUBLE_EQ(slider.value(), expectedAt(knobCentre + 8));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(knobCentre + 8));
}

TEST_F(GlassSliderTest, DraggingPastEitherEndPinsTheValueToThatBound)
{
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(100));
    QTest::mouseMove(&slider, at(-40));
    EXPECT_EQ(slider.value(), -1.0);
    QTest::mouseMove(&slider, at(120));
    EXPECT_DOUBLE_EQ(slider.value(), expectedAt(120));
    QTest::mouseMove(&slider, at(width + 80));
    EXPECT_EQ(slider.value(), 3.0);
    EXPECT_EQ(ended.count(), 0) << "the drag is still going";
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(width + 80));
    EXPECT_EQ(slider.value(), 3.0);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_GE(edited.count(), 4) << "every change of the drag writes the value";
}

TEST_F(GlassSliderTest, DisabledSliderIgnoresDragsAndAdjustments)
{
    slider.setValue(1.0);
    slider.setEnabled(false);
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(20));
    QTest::mouseMove(&slider, at(180));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(180));
    slider.increment();
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 1.0);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(GlassSliderTest, DisablingDuringADragEndsIt)
{
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(50));
    slider.setEnabled(false);
    EXPECT_FALSE(slider.isDragging());
    EXPECT_EQ(ended.count(), 1);
    QTest::mouseMove(&slider, at(180));
    EXPECT_DOUBLE_EQ(slider.value(), expectedAt(50));
}

TEST_F(GlassSliderTest, AdjustmentsStepATwentiethWithoutEndingADrag)
{
    slider.setValue(2.9);
    slider.increment();
    EXPECT_EQ(slider.value(), 3.0);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(slider.value(), 2.8);
    EXPECT_EQ(edited.count(), 2);
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(GlassSliderTest, SettingTheValueFromTheModelIsNotReportedBack)
{
    slider.setValue(2.0);
    slider.setValue(9.0);
    EXPECT_EQ(slider.value(), 9.0) << "an out-of-range value is shown pinned but kept";
    EXPECT_TRUE(edited.isEmpty());
}

TEST(GlassSlider, RefusesRangesThatAreNotFiniteAndNarrowsAnInvertedOne)
{
    GlassSlider slider(SliderRange{0, 1});
    slider.setRange({nan, 4});
    EXPECT_EQ(slider.range(), (SliderRange{0, 1}));
    slider.setRange({5, 2});
    EXPECT_EQ(slider.range(), (SliderRange{5, 5}));
}

QString percent(double v)
{
    return QString::number(qRound(v * 100)) + "%";
}

TEST(SettingSlider, ResetIsDisabledNearItsValueAndRestoresItWithoutEndingADrag)
{
    SettingSlider row("Opacity", {0, 1}, percent, 0.5);
    QSignalSpy edited(&row, &SettingSlider::valueEdited);
    QSignalSpy ended(&row, &SettingSlider::dragEnded);
    row.resize(300, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QAbstractButton* reset = row.resetButton();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "Reset");

    struct Case {
        double value;
        bool resetEnabled;
    };
    for (const Case c : {Case{0.5, false}, Case{0.50009, false}, Case{0.49991, false}, Case{0.5002, true},
                         Case{0.1, true}}) {
        SCOPED_TRACE(c.value);
        row.setValue(c.value);
        EXPECT_EQ(reset->isEnabled(), c.resetEnabled);
    }
    EXPECT_EQ(row.formattedValue(), "10%");
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(row.value(), 0.5);
    EXPECT_EQ(row.formattedValue(), "50%");
    EXPECT_FALSE(reset->isEnabled());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toDouble(), 0.5);
    EXPECT_TRUE(ended.isEmpty());

    // A drag on the row's slider goes through to the caller and re-enables the reset.
    GlassSlider* slider = row.slider();
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(7, slider->height() / 2));
    EXPECT_EQ(row.value(), 0.0);
    EXPECT_EQ(row.formattedValue(), "0%");
    EXPECT_EQ(row.slider()->valueText(), "0%");
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(ended.count(), 1);
}

TEST(SettingSlider, HasNoResetWithoutAResetValue)
{
    SettingSlider row("Speed", {0.25, 4}, percent);
    EXPECT_EQ(row.resetButton(), nullptr);
    EXPECT_TRUE(row.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(row.slider()->accessibleName(), "Speed");
}

}  // namespace
}  // namespace pal
