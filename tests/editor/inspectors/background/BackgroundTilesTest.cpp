// The background tiles from the keyboard and to a screen reader: the arrows move the focus through
// a grid as it lies on screen, Space and Enter choose the focused tile before the editor's own
// keys, and a selected tile is heard as the checked choice of its group.
#include "BackgroundFixture.h"

#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "features/decorations/background/BackgroundPreset.h"
#include "support/EventLoopWait.h"

#include <QAccessible>
#include <QApplication>
#include <QShortcut>
#include <QTest>

namespace pal::testing {
namespace {

class BackgroundTiles : public BackgroundFixture {};

QAccessible::State heardTile(QWidget* tile)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tile);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::RadioButton) << tile->accessibleName().toStdString();
    return face->state();
}

bool showTilesWindow(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
}

TEST_F(BackgroundTiles, ArrowsMoveTheFocusAsTheTilesLieOnScreenPassingOverDisabledOnes)
{
    // Seven tiles, three to a row:   0 1 2
    //                                3 4 5     (4 disabled)
    //                                6
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {"right is the next", Qt::LeftToRight, 0, Qt::Key_Right, 1},
        {"right at a row's end goes on to the next row", Qt::LeftToRight, 2, Qt::Key_Right, 3},
        {"left at the first stays", Qt::LeftToRight, 0, Qt::Key_Left, 0},
        {"right at the last stays", Qt::LeftToRight, 6, Qt::Key_Right, 6},
        {"down is the tile below", Qt::LeftToRight, 0, Qt::Key_Down, 3},
        {"up is the tile above", Qt::LeftToRight, 5, Qt::Key_Up, 2},
        {"down below the last row stays", Qt::LeftToRight, 5, Qt::Key_Down, 5},
        {"a disabled tile is passed over", Qt::LeftToRight, 3, Qt::Key_Right, 5},
        {"passed over going up or down too", Qt::LeftToRight, 1, Qt::Key_Down, 1},
        {"home", Qt::LeftToRight, 5, Qt::Key_Home, 0},
        {"end", Qt::LeftToRight, 1, Qt::Key_End, 6},
        {"right to left, left is the next", Qt::RightToLeft, 0, Qt::Key_Left, 1},
        {"right to left, right goes back", Qt::RightToLeft, 2, Qt::Key_Right, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setLayoutDirection(c.direction);
        int shortcutRuns = 0;
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            auto* shortcut = new QShortcut(QKeySequence(key), &window);
            QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutRuns; });
        }
        auto* grid = new TileFlow(SwatchTile::side, 8, &window);
        std::vector<SwatchTile*> tiles;
        for (int i = 0; i < 7; ++i) {
            tiles.push_back(new SwatchTile(solid(i / 7.0, 0.2, 0.3), QString::number(i), images));
            grid->addTile(tiles.back());
        }
        tiles[4]->setEnabled(false);
        grid->setGeometry(0, 0, 3 * SwatchTile::side + 2 * 8, grid->heightForWidth(3 * SwatchTile::side + 2 * 8));
        window.resize(grid->size());
        ASSERT_TRUE(showTilesWindow(window));
        tiles[std::size_t(c.from)]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tiles[std::size_t(c.from)]->hasFocus());
        QTest::keyClick(tiles[std::size_t(c.from)], c.key);
        EXPECT_EQ(QApplication::focusWidget(), tiles[std::size_t(c.to)]);
        EXPECT_EQ(shortcutRuns, 0) << "the window's arrow shortcuts stay quiet";
    }
}

TEST_F(BackgroundTiles, TheSolidSwatchesAndTheCollectionChipsTakeTheArrowsToo)
{
    open(solid(0.1, 0.1, 0.1));
    int shortcutRuns = 0;
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &inspector());
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutRuns; });
    }
    ASSERT_TRUE(showTilesWindow(inspector()));
    const auto press = [](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_NE(focused, nullptr);
        if (focused)
            QTest::keyClick(focused, key);
        return QApplication::focusWidget();
    };

    const std::vector<SwatchTile*> swatches = inspector().presetTiles();
    ASSERT_EQ(swatches.size(), BackgroundPreset::solidPresets().size());
    ASSERT_GE(swatches.size(), 2u);
    swatches[0]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Right), swatches[1]);
    EXPECT_EQ(press(Qt::Key_End), swatches.back());
    EXPECT_EQ(press(Qt::Key_Right), swatches.back()) << "the last swatch stays";
    EXPECT_EQ(press(Qt::Key_Home), swatches[0]);
    EXPECT_EQ(press(Qt::Key_Left), swatches[0]) << "the first swatch stays";

    tapCategory(BackgroundCategory::wallpaper);
    const auto chip = [&](const QString& name) -> QAbstractButton* {
        for (QAbstractButton* button : inspector().findChildren<QAbstractButton*>())
            if (button->accessibleName() == name && button->isVisibleTo(&inspector()))
                return button;
        return nullptr;
    };
    QAbstractButton* favorites = chip(QStringLiteral("Favorites"));
    QAbstractButton* desktop = chip(QStringLiteral("Desktop"));
    ASSERT_TRUE(favorites && desktop);
    favorites->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(press(Qt::Key_Right), desktop);
    EXPECT_EQ(press(Qt::Key_Right), desktop) << "the last chip stays";
    EXPECT_EQ(press(Qt::Key_Left), favorites);
    EXPECT_EQ(press(Qt::Key_End), desktop);
    EXPECT_EQ(shortcutRuns, 0) << "the window's shortcuts stay quiet";
}

TEST_F(BackgroundTiles, SpaceAndEnterChooseTheFocusedPresetBeforeTheEditorsKeys)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(QTest::toString(key));
        m_inspector.reset();
        open(solid(0.1, 0.1, 0.1));
        tapCategory(BackgroundCategory::gradient);
        // The editor plays on Space: the focused tile comes first.
        int shortcutRuns = 0;
        auto* play = new QShortcut(QKeySequence(key), &inspector());
        QObject::connect(play, &QShortcut::activated, [&] { ++shortcutRuns; });
        ASSERT_TRUE(showTilesWindow(inspector()));
        SwatchTile* ocean = presetTile("Ocean");
        ocean->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ocean, key);
        ASSERT_TRUE(waitFor([&] { return selectedPresetNames() == std::vector<QString>{QStringLiteral("Ocean")}; }, std::chrono::seconds(10)));
        EXPECT_EQ(background(), ocean->background());
        EXPECT_EQ(shortcutRuns, 0);
    }
}

TEST_F(BackgroundTiles, TheSelectedKindAndPresetAreHeardAsTheCheckedChoice)
{
    open(solid(0.1, 0.1, 0.1));
    tapCategory(BackgroundCategory::gradient);
    presetTile("Ocean")->click();
    for (SymbolChoiceTile* tile : inspector().categoryTiles()) {
        SCOPED_TRACE(tile->text().toStdString());
        EXPECT_EQ(bool(heardTile(tile).checked), tile->isChosen());
    }
    EXPECT_TRUE(inspector().categoryTiles()[std::size_t(BackgroundCategory::gradient)]->isChosen());
    for (SwatchTile* tile : inspector().presetTiles()) {
        SCOPED_TRACE(tile->accessibleName().toStdString());
        EXPECT_EQ(bool(heardTile(tile).checked), tile->accessibleName() == "Ocean");
    }
    // A click reports the press; only the inspector turns the selection.
    presetTile("Ocean")->click();
    EXPECT_TRUE(heardTile(presetTile("Ocean")).checked);
    EXPECT_EQ(selectedPresetNames(), std::vector<QString>{QStringLiteral("Ocean")});
}

} // namespace
} // namespace pal::testing
