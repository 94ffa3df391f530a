#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QAccessibleInterface* accessible(QObject& object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

TEST(Accessibility, IconButtonsAreNamedForWhatTheyDoAndOnlyTogglesAreHeardAsChecked)
{
    GhostIconButton close("xmark", 28, "Close");
    GlassIconButton refresh("arrow.clockwise", 26, "Look for sources again");
    GlassIconButton cut("scissors", 32, "Cut", true);
    cut.setToggle(true);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{&close, &refresh, &cut}) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        QAccessibleInterface* iface = accessible(*button);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(iface->text(QAccessible::Name), button->toolTip()) << "the tooltip says the same";
    }
    EXPECT_EQ(accessible(close)->role(), QAccessible::Button);
    EXPECT_EQ(accessible(refresh)->role(), QAccessible::Button) << "an action is not a check box";
    EXPECT_FALSE(accessible(refresh)->state().checkable);
    refresh.setActive(true);
    EXPECT_FALSE(accessible(refresh)->state().checked) << "the accent look of an action is not a state";

    EXPECT_EQ(accessible(cut)->role(), QAccessible::CheckBox);
    EXPECT_TRUE(accessible(cut)->state().checked) << "an active toggle is heard as on";
    cut.setActive(false);
    EXPECT_FALSE(accessible(cut)->state().checked);
    cut.click();
    EXPECT_FALSE(cut.isActive()) << "a click reports the press; the model turns the toggle";
    EXPECT_FALSE(accessible(cut)->state().checked);
}

TEST(Accessibility, AnnouncedRolesNameScreenControlsByWhatTheyAre)
{
    struct Case {
        const char* name;
        AnnouncedRole role;
        bool checked;
        QAccessible::Role heard;
        bool heardChecked;
        bool heardSelected;
    };
    const Case cases[] = {
        {"an action with a checked look", AnnouncedRole::button, true, QAccessible::Button, false, false},
        {"a toggle that is on", AnnouncedRole::toggle, true, QAccessible::CheckBox, true, false},
        {"a chosen choice", AnnouncedRole::choice, true, QAccessible::RadioButton, true, false},
        {"a choice not chosen", AnnouncedRole::choice, false, QAccessible::RadioButton, false, false},
        {"the current destination", AnnouncedRole::navigationItem, true, QAccessible::PageTab, false, true},
        {"another destination", AnnouncedRole::navigationItem, false, QAccessible::PageTab, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecondaryButton button("Projects");
        announceAs(button, c.role);
        button.setCheckable(true);
        button.setChecked(c.checked);
        QAccessibleInterface* iface = accessible(button);
        EXPECT_EQ(iface->role(), c.heard);
        EXPECT_EQ(iface->text(QAccessible::Name), "Projects");
        EXPECT_EQ(bool(iface->state().checked), c.heardChecked);
        EXPECT_EQ(bool(iface->state().selected), c.heardSelected);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        iface->actionInterface()->doAction(iface->actionInterface()->actionNames().value(0));
        EXPECT_EQ(clicked.count(), 1) << "the screen reader's action clicks it";
        button.setEnabled(false);
        EXPECT_TRUE(iface->actionInterface()->actionNames().isEmpty()) << "a disabled control offers no action";
    }
    QWidget list;
    announceAs(list, AnnouncedRole::navigationList);
    EXPECT_EQ(accessible(list)->role(), QAccessible::PageTabList);
}

TEST(Accessibility, SliderOffersItsRangeAndValueAndTakesNewValues)
{
    GlassSlider slider(SliderRange{-1, 3});
    slider.setValue(1);
    QSignalSpy edited(&slider, &GlassSlider::valueEdited);
    QSignalSpy ended(&slider, &GlassSlider::dragEnded);
    QAccessibleInterface* iface = accessible(slider);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 1.0);
    EXPECT_EQ(value->minimumValue().toDouble(), -1.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.2);

    value->setCurrentValue(9.0);
    EXPECT_EQ(slider.value(), 3.0) << "held to the range";
    ASSERT_EQ(edited.count(), 1);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(slider.value(), 2.8);
    EXPECT_EQ(edited.count(), 2);
    EXPECT_TRUE(ended.isEmpty()) << "assistive changes are not drags";

    slider.setEnabled(false);
    value->setCurrentValue(0.0);
    EXPECT_DOUBLE_EQ(slider.value(), 2.8) << "a disabled slider takes no value";
}

TEST(Accessibility, SettingSliderTitleAndFormattedValueReachItsSlider)
{
    SettingSlider row("Corner radius", {0, 1}, [](double v) { return QString::number(qRound(v * 100)) + "%"; }, 0.5);
    row.setValue(0.45);
    QAccessibleInterface* slider = accessible(*row.slider());
    EXPECT_EQ(slider->text(QAccessible::Name), "Corner radius");
    EXPECT_EQ(slider->text(QAccessible::Value), "45%");
    slider->valueInterface()->setCurrentValue(0.8);
    EXPECT_EQ(slider->text(QAccessible::Value), "80%");
    EXPECT_EQ(row.formattedValue(), "80%");
}

TEST(Accessibility, SegmentsAreChoicesWithTheChosenOneChecked)
{
    SegmentedGlass control({{1, "Fit", std::nullopt}, {2, "Fill", QString("film")}, {3, "Stretch", std::nullopt}}, 2);
    control.resize(300, control.sizeHint().height());
    QSignalSpy edited(&control, &SegmentedGlass::selectionEdited);
    QAccessibleInterface* iface = accessible(control);
    ASSERT_EQ(iface->childCount(), 3);
    const auto checkedNames = [&] {
        QStringList names;
        for (int i = 0; i < iface->childCount(); ++i)
            if (iface->child(i)->state().checked)
                names << iface->child(i)->text(QAccessible::Name);
        return names;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(iface->child(i)->role(), QAccessible::RadioButton);
        EXPECT_EQ(iface->child(i)->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(iface->child(i)), i);
    }
    EXPECT_EQ(checkedNames(), QStringList{"Fill"});

    QAccessibleInterface* stretch = iface->child(2);
    stretch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(control.selection(), QVariant(3));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(checkedNames(), QStringList{"Stretch"});
    const QRect onScreen = stretch->rect();
    EXPECT_EQ(iface->childAt(onScreen.center().x(), onScreen.center().y()), stretch);

    control.setSelection(42);
    EXPECT_TRUE(checkedNames().isEmpty());
}

TEST(Accessibility, MenuPillAndPaintedLabelsAreNamedByTheirText)
{
    GlassMenu menu("Quality", std::nullopt, [](QMenu& items) { items.addAction("High"); });
    QAccessibleInterface* pill = accessible(menu);
    EXPECT_EQ(pill->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(pill->text(QAccessible::Name), "Quality");

    MicroLabel caption("Background", 10, Theme::textTertiary());
    QAccessibleInterface* label = accessible(caption);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), "Background");
}

}  // namespace
}  // namespace pal
