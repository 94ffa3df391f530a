#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <functional>

#include "UiTestSupport.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

namespace pal {
namespace {

bool isAccent(QRgb p)
{
    return qBlue(p) > 150 && qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 80;
}

// Accent pixels of the window picture in `area`, counted where `inside` says.
int accentPixels(const QImage& image, const QRect& area, const std::function<bool(QPoint)>& counted)
{
    int n = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            n += (counted(QPoint(x, y)) && isAccent(image.pixel(x, y))) ? 1 : 0;
    return n;
}

// A window where Tab goes from a text field to the control under test.
struct FocusScene {
    QWidget window;
    QLineEdit* field = new QLineEdit("name");
    QWidget* target;

    FocusScene(QWidget* control, QWidget* focusTarget)
        : target(focusTarget ? focusTarget : control)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(30, 30, 30, 30);
        column->addWidget(field);
        column->addWidget(control);
        window.resize(360, window.sizeHint().height());
        EXPECT_TRUE(test::showActive(window));
        field->setFocus(Qt::MouseFocusReason);
    }

    QRect targetRect() const { return QRect(target->mapTo(&window, QPoint(0, 0)), target->size()); }
    // Tabs on until the target has focus (a composite control may hold others before it).
    void tab()
    {
        for (int i = 0; i < 4 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The ring follows its control one turn later.
        QCoreApplication::processEvents();
    }
};

struct Control {
    const char* name;
    std::function<QWidget*()> make;
    // The widget inside `make`'s result that takes focus (the result itself when null).
    std::function<QWidget*(QWidget*)> focusTarget;
    // The shape the ring surrounds, in the target's coordinates (when null, what the control
    // paints of itself).
    std::function<QRegion(QWidget*)> shape;
};

std::vector<Control> kitControls()
{
    const std::vector<SegmentOption> options{{1, "One", std::nullopt}, {2, "Two", std::nullopt}};
    return {
        {"primary button", [] { return new PrimaryButton("Export"); }, {}, {}},
        {"secondary button", [] { return new SecondaryButton("Cancel"); }, {}, {}},
        {"ghost icon button", [] { return new GhostIconButton("xmark", 28, "Close"); }, {}, {}},
        {"glass icon button", [] { return new GlassIconButton("scissors", 32, "Cut"); }, {}, {}},
        {"slider",
         [] {
             auto* slider = new GlassSlider(SliderRange{0, 1});
             slider->setValue(0.6);
             return slider;
         },
         {},
         [](QWidget* w) {
             auto* slider = static_cast<GlassSlider*>(w);
             const int knob = static_cast<int>(slider->knobDiameter());
             return QRegion(QRect(qRound(slider->knobCentreX()) - knob / 2, slider->height() / 2 - knob / 2, knob, knob),
                            QRegion::Ellipse);
         }},
        {"switch", [] { return new SettingToggle("Show clicks", false); },
         [](QWidget* w) -> QWidget* { return static_cast<SettingToggle*>(w)->toggleSwitch(); }, {}},
        {"segmented control", [options] { return new SegmentedGlass(options, 1); }, {}, {}},
        {"tile", [options] { return new OptionTileGrid(options, 2, 1); },
         [](QWidget* w) -> QWidget* { return static_cast<OptionTileGrid*>(w)->tiles()[0]; }, {}},
        {"row", [] { return new SelectableRow("display", "Built-in Display", std::nullopt, false); }, {}, {}},
        {"glass menu", [] { return new GlassMenu("Quality", std::nullopt, [](QMenu& m) { m.addAction("High"); }); },
         {}, {}},
        {"reset button",
         [] {
             auto* row = new SettingSlider("Opacity", {0, 1}, {}, 0.5);
             row->setValue(0.8);
             return row;
         },
         [](QWidget* w) -> QWidget* { return static_cast<SettingSlider*>(w)->resetButton(); }, {}},
    };
}

TEST(FocusRing, KeyboardFocusDrawsAnAccentRingAroundTheControlAndAPointerPressTakesItAway)
{
    for (const Control& c : kitControls()) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        FocusScene scene(control, c.focusTarget ? c.focusTarget(control) : nullptr);
        const QRect around = scene.targetRect().adjusted(-6, -6, 6, 6);
        const auto anywhere = [](QPoint) { return true; };
        const int before = accentPixels(test::grabWindow(scene.window), around, anywhere);

        scene.tab();
        ASSERT_EQ(QApplication::focusWidget(), scene.target);
        EXPECT_TRUE(showsFocusRing(*scene.target));
        const QImage focused = test::grabWindow(scene.window);
        EXPECT_GT(accentPixels(focused, around, anywhere), before + 20) << "the ring shows";

        // A press of the pointer on the focused control: the user has moved to the pointer.
        QTest::mousePress(scene.target, Qt::LeftButton, {}, QRect(QPoint(), scene.target->size()).center());
        EXPECT_FALSE(showsFocusRing(*scene.target));
        QTest::mouseRelease(scene.target, Qt::LeftButton, {}, QRect(QPoint(), scene.target->size()).center());
        if (auto* menu = qobject_cast<GlassMenu*>(scene.target))
            menu->menu()->close();
    }
}

// Where a control paints itself opaquely, in its own coordinates.
QRegion paintedShape(QWidget& control)
{
    const QImage own = test::renderAlone(control);
    QRegion shape;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (qAlpha(own.pixel(x, y)) > 200)
                shape += QRect(x, y, 1, 1);
    return shape;
}

TEST(FocusRing, LiesOutsideTheControlsShapeAndLeavesTheControlAsItWas)
{
    for (const Control& c : kitControls()) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        FocusScene scene(control, c.focusTarget ? c.focusTarget(control) : nullptr);
        const QImage unfocused = test::renderAlone(*scene.target);
        const QImage before = test::grabWindow(scene.window);
        scene.tab();
        ASSERT_TRUE(showsFocusRing(*scene.target));
        EXPECT_EQ(test::renderAlone(*scene.target), unfocused) << "the control paints the same with focus";

        // Every pixel the ring adds lies beyond the shape it surrounds.
        const QImage after = test::grabWindow(scene.window);
        const QPoint origin = scene.target->mapTo(&scene.window, QPoint(0, 0));
        const QRegion shape = (c.shape ? c.shape(scene.target) : paintedShape(*scene.target)).translated(origin);
        const QRect around = scene.targetRect().adjusted(-6, -6, 6, 6);
        int ring = 0;
        int overShape = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                const QRgb p = after.pixel(x, y);
                if (p == before.pixel(x, y) || !isAccent(p))
                    continue;
                ++ring;
                overShape += shape.contains(QPoint(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(ring, 20);
        EXPECT_EQ(overShape, 0);
    }
}

TEST(FocusRing, FocusGivenByThePointerShowsNoRingAndOneRingMovesWithTab)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(30, 30, 30, 30);
    auto* first = new SecondaryButton("First");
    auto* second = new SecondaryButton("Second");
    row->addWidget(first);
    row->addWidget(second);
    ASSERT_TRUE(test::showActive(window));

    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), second);
    EXPECT_FALSE(showsFocusRing(*second)) << "clicked, not tabbed";

    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsFocusRing(*first));
    QTest::keyClick(first, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_FALSE(showsFocusRing(*first));
    EXPECT_TRUE(showsFocusRing(*second));
    int visibleRings = 0;
    for (const QWidget* child : window.findChildren<QWidget*>())
        visibleRings += (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents)) ? 1 : 0;
    EXPECT_EQ(visibleRings, 1) << "one ring, moved from the first button to the second";
}

}  // namespace
}  // namespace pal
