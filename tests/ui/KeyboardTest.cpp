#include <gtest/gtest.h>

#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <map>

#include "UiTestSupport.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

std::vector<SegmentOption> threeOptions()
{
    return {{QString("fit"), "Fit", std::nullopt},
            {QString("fill"), "Fill", std::nullopt},
            {QString("stretch"), "Stretch", std::nullopt}};
}

TEST(SegmentedGlass, ArrowsHomeAndEndChooseSegmentsAsTheyLieOnScreen)
{
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        QVariant start;
        Qt::Key key;
        QVariant chosen;
    };
    const Case cases[] = {
        {"right goes to the next", Qt::LeftToRight, "fit", Qt::Key_Right, "fill"},
        {"left goes back", Qt::LeftToRight, "fill", Qt::Key_Left, "fit"},
        {"no wrapping past the end", Qt::LeftToRight, "stretch", Qt::Key_Right, "stretch"},
        {"no wrapping before the start", Qt::LeftToRight, "fit", Qt::Key_Left, "fit"},
        {"down is next", Qt::LeftToRight, "fit", Qt::Key_Down, "fill"},
        {"up is previous", Qt::LeftToRight, "stretch", Qt::Key_Up, "fill"},
        {"home", Qt::LeftToRight, "stretch", Qt::Key_Home, "fit"},
        {"end", Qt::LeftToRight, "fit", Qt::Key_End, "stretch"},
        {"nothing chosen, forward starts at the first", Qt::LeftToRight, "other", Qt::Key_Right, "fit"},
        {"nothing chosen, back starts at the last", Qt::LeftToRight, "other", Qt::Key_Left, "stretch"},
        {"right to left, right goes back", Qt::RightToLeft, "fill", Qt::Key_Right, "fit"},
        {"right to left, left goes on", Qt::RightToLeft, "fill", Qt::Key_Left, "stretch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentedGlass control(threeOptions(), c.start);
        control.setLayoutDirection(c.direction);
        QSignalSpy edited(&control, &SegmentedGlass::selectionEdited);
        control.resize(300, control.sizeHint().height());
        ASSERT_TRUE(test::showActive(control));
        ASSERT_TRUE(control.hasFocus()) << "the control takes keyboard focus";
        QTest::keyClick(&control, c.key);
        EXPECT_EQ(control.selection(), c.chosen);
        ASSERT_EQ(edited.count(), 1) << "each key press writes the choice, as a click does";
        EXPECT_EQ(edited.at(0).at(0), c.chosen);
    }
}

// A window whose arrow keys step something (the editor steps its playhead): a focused slider or
// segmented control takes the arrows first; elsewhere the window's shortcut has them.
TEST(KeyboardActivation, AFocusedSliderOrSegmentedControlTakesTheArrowsBeforeTheWindow)
{
    QWidget window;
    int stepped = 0;
    auto* step = new QShortcut(QKeySequence(Qt::Key_Right), &window);
    QObject::connect(step, &QShortcut::activated, [&] { ++stepped; });
    auto* slider = new GlassSlider({0, 10}, 4, 14, &window);
    slider->setValue(5);
    slider->setGeometry(0, 0, 200, 30);
    auto* segments = new SegmentedGlass(threeOptions(), QString("fit"), &window);
    segments->setGeometry(0, 40, 300, 30);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 80, 50, 20);
    window.resize(320, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_GT(slider->value(), 5);
    segments->setFocus();
    QTest::keyClick(segments, Qt::Key_Right);
    EXPECT_EQ(segments->selection(), QVariant(QString("fill")));
    EXPECT_EQ(stepped, 0);

    other->setFocus();
    QTest::keyClick(other, Qt::Key_Right);
    EXPECT_EQ(stepped, 1);
}

// The editor plays and pauses on Space and has a default action on Enter: a focused button takes
// both before the window does, as every button of a desktop program is clicked from the keyboard.
TEST(KeyboardActivation, AFocusedButtonTakesSpaceAndEnterBeforeTheWindowsShortcuts)
{
    QWidget window;
    std::map<int, int> shortcutRuns;
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        QObject::connect(shortcut, &QShortcut::activated, [&shortcutRuns, key] { ++shortcutRuns[key]; });
    }
    auto* plain = new PlainTextButton("Add", &window);
    auto* secondary = new SecondaryButton("Preview", false, &window);
    auto* row = new SelectableRow("display", "Built-in Display", std::nullopt, false, nullptr, &window);
    auto* tiles = new OptionTileGrid(threeOptions(), 3, QString("fit"), &window);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    int y = 0;
    for (QWidget* child : std::initializer_list<QWidget*>{plain, secondary, row, tiles, other}) {
        child->setGeometry(0, y, 300, std::max(24, child->sizeHint().height()));
        y += child->height() + 4;
    }
    window.resize(320, y);
    ASSERT_TRUE(test::showActive(window));

    const std::pair<const char*, QAbstractButton*> buttons[] = {
        {"plain text button", plain}, {"secondary button", secondary}, {"selectable row", row}, {"option tile", tiles->tiles()[1]}};
    for (const auto& [name, button] : buttons) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            SCOPED_TRACE(std::string(name) + " " + QTest::toString(key));
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            other->setFocus(); // so that Tab brings the focus in, as it would
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus());
            QTest::keyClick(button, key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 5000));
            EXPECT_EQ(shortcutRuns[key], 0) << "the window's shortcut stays quiet";
        }
    }
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(shortcutRuns[Qt::Key_Space], 1) << "elsewhere Space is the window's";

    // A button that has the keys from a click of the pointer leaves Space to the window: pressing
    // it right after clicking the button plays rather than clicking the button once more. Enter
    // still clicks it, and the keyboard bringing the focus back gives it Space again.
    for (const auto& [name, button] : buttons) {
        SCOPED_TRACE(name);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        const int spaceRuns = shortcutRuns[Qt::Key_Space];
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        ASSERT_EQ(clicked.count(), 1);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(shortcutRuns[Qt::Key_Space], spaceRuns + 1);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 2; }, 5000));
        other->setFocus(Qt::TabFocusReason);
        button->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 3; }, 5000));
        EXPECT_EQ(shortcutRuns[Qt::Key_Space], spaceRuns + 1);
        EXPECT_EQ(shortcutRuns[Qt::Key_Return], 0);
    }
}

TEST(KeyboardActivation, SpaceAndEnterActivateTilesAndRows)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QTest::toString(key));
        OptionTileGrid grid(threeOptions(), 3, QString("fit"));
        QSignalSpy chosen(&grid, &OptionTileGrid::selectionEdited);
        grid.resize(360, grid.sizeHint().height());
        ASSERT_TRUE(test::showActive(grid));
        OptionTile* last = grid.tiles()[2];
        last->setFocus(Qt::TabFocusReason);
        QTest::keyClick(last, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 2000));
        EXPECT_EQ(grid.selection(), QVariant(QString("stretch")));

        SelectableRow row("display", "Built-in Display", std::nullopt, false);
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        ASSERT_TRUE(test::showActive(row));
        QTest::keyClick(&row, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 2000));
        EXPECT_FALSE(row.isSelected()) << "the caller decides the selection";
    }
}

TEST(KeyboardActivation, GlassMenuOpensOnSpaceEnterOrDownReadyForTheArrowKeys)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        SCOPED_TRACE(QTest::toString(key));
        QString picked;
        GlassMenu menu("Quality", std::nullopt, [&](QMenu& items) {
            items.addAction("Off")->setEnabled(false);
            for (const char* name : {"High", "Low"})
                QObject::connect(items.addAction(name), &QAction::triggered, [&picked, name] { picked = name; });
        });
        menu.resize(200, menu.sizeHint().height());
        ASSERT_TRUE(test::showActive(menu));
        QTest::keyClick(&menu, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.menu()->isVisible(); }, 2000));
        ASSERT_NE(menu.menu()->activeAction(), nullptr);
        EXPECT_EQ(menu.menu()->activeAction()->text(), "High") << "the first item that can be chosen";
        QTest::keyClick(menu.menu(), Qt::Key_Down);
        QTest::keyClick(menu.menu(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return picked == "Low"; }, 2000));
        menu.menu()->close();
    }
}

}  // namespace
}  // namespace pal
