#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "UiTestSupport.h"
#include "ui/controls/OptionPickers.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

using Runs = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(TileRuns, CutOptionsIntoRowsOfTheColumnCount)
{
    struct Case {
        std::size_t count;
        int columns;
        Runs runs;
    };
    const Case cases[] = {
        {7, 3, {{0, 3}, {3, 6}, {6, 7}}},
        {6, 3, {{0, 3}, {3, 6}}},
        {2, 5, {{0, 2}}},
        {0, 3, {}},
        {3, 1, {{0, 1}, {1, 2}, {2, 3}}},
        {3, 0, {{0, 1}, {1, 2}, {2, 3}}},
        {2, -4, {{0, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.columns);
        EXPECT_EQ(tileRuns(c.count, c.columns), c.runs);
    }
}

std::vector<SegmentOption> numbered(int count)
{
    std::vector<SegmentOption> options;
    for (int i = 0; i < count; ++i)
        options.push_back({i, QString("Option %1").arg(i), std::nullopt});
    return options;
}

TEST(OptionTileGrid, SevenOptionsInThreeColumnsLeaveOneFullWidthTileLast)
{
    OptionTileGrid grid(numbered(7), 3, 1);
    grid.resize(420, grid.sizeHint().height());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto& tiles = grid.tiles();
    ASSERT_EQ(tiles.size(), 7u);
    std::vector<int> rowTops;
    for (const OptionTile* tile : tiles)
        if (rowTops.empty() || rowTops.back() != tile->y())
            rowTops.push_back(tile->y());
    EXPECT_EQ(rowTops.size(), 3u);
    EXPECT_EQ(tiles[2]->y(), tiles[0]->y());
    EXPECT_GT(tiles[3]->y(), tiles[2]->y());
    EXPECT_EQ(tiles[5]->y(), tiles[3]->y());
    EXPECT_EQ(tiles[6]->width(), 420);
    EXPECT_LT(tiles[0]->width(), 420 / 3 + 1);
    EXPECT_NEAR(tiles[0]->width(), tiles[1]->width(), 1);
}

TEST(OptionTileGrid, ColumnsBelowOneActAsOne)
{
    OptionTileGrid grid(numbered(3), 0, QVariant());
    grid.resize(300, grid.sizeHint().height());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const OptionTile* tile : grid.tiles())
        EXPECT_EQ(tile->width(), 300);
    EXPECT_LT(grid.tiles()[0]->y(), grid.tiles()[1]->y());
}

TEST(OptionTileGrid, ClickWritesTheTilesValueEvenWhenAlreadyChosen)
{
    OptionTileGrid grid(numbered(4), 2, 99);
    QSignalSpy edited(&grid, &OptionTileGrid::selectionEdited);
    grid.resize(300, grid.sizeHint().height());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const OptionTile* tile : grid.tiles())
        EXPECT_FALSE(tile->isSelected()) << "no option carries 99";

    OptionTile* third = grid.tiles()[2];
    QTest::mouseClick(third, Qt::LeftButton);
    QTest::mouseClick(third, Qt::LeftButton);
    ASSERT_EQ(edited.count(), 2);
    EXPECT_EQ(edited.at(1).at(0), QVariant(2));
    EXPECT_EQ(grid.selection(), QVariant(2));
    EXPECT_TRUE(third->isSelected());
    EXPECT_TRUE(third->isChecked());
    EXPECT_FALSE(grid.tiles()[0]->isSelected());
}

TEST(OptionTileGrid, AClickEasesTheTilesIntoTheirNewLookWhileTheModelsOwnChangeJumps)
{
    OptionTileGrid grid(numbered(3), 3, 0);
    grid.resize(420, grid.sizeHint().height());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    OptionTile* first = grid.tiles()[0];
    OptionTile* last = grid.tiles()[2];
    const QImage selectedLook = test::renderAlone(*first);

    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_TRUE(last->isSelected());
    EXPECT_LT(last->selectedAmount(), 1.0) << "the new choice lights up over time";
    EXPECT_GT(first->selectedAmount(), 0.0) << "and the old one fades";
    EXPECT_TRUE(QTest::qWaitFor([&] { return last->selectedAmount() == 1.0 && first->selectedAmount() == 0.0; }, 3000));
    // Settled, the new choice looks as the old one did: inside the chip, clear of the label.
    const QPoint inside(8, last->height() / 2);
    EXPECT_EQ(test::renderAlone(*last).pixel(inside), selectedLook.pixel(inside));

    grid.setSelection(1);
    EXPECT_EQ(grid.tiles()[1]->selectedAmount(), 1.0) << "the model's change shows at once";
    EXPECT_EQ(last->selectedAmount(), 0.0);
}

TEST(SegmentedGlass, ClickChoosesTheSegmentAndTheMarkerGlidesThere)
{
    SegmentedGlass control({{QString("fit"), "Fit", std::nullopt},
                            {QString("fill"), "Fill", QString("arrow.up.left.and.arrow.down.right")},
                            {QString("stretch"), "Stretch", std::nullopt}},
                           QString("fit"));
    QSignalSpy edited(&control, &SegmentedGlass::selectionEdited);
    control.resize(300, control.sizeHint().height());
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    const std::vector<QRectF> frames = segmentFrames(control.size(), 3);
    EXPECT_EQ(frames[0].left(), 3);
    EXPECT_EQ(frames[2].right(), 297);
    EXPECT_DOUBLE_EQ(frames[1].left() - frames[0].right(), 2);
    ASSERT_EQ(control.markerRect(), frames[0]);

    QTest::mouseClick(&control, Qt::LeftButton, {}, frames[2].center().toPoint());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0), QVariant(QString("stretch")));
    EXPECT_EQ(control.selection(), QVariant(QString("stretch")));
    EXPECT_LT(control.markerRect()->left(), frames[2].left()) << "the marker starts from the old segment";
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(control.markerRect()->left() - frames[2].left()) < 0.1; }, 5000));
    QTest::qWait(Theme::springSnappy().durationMs);
    const QRectF settled = *control.markerRect();
    EXPECT_NEAR(settled.left(), frames[2].left(), 0.1);
    EXPECT_NEAR(settled.width(), frames[2].width(), 0.1);

    // The padding between segments is not a segment.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(1, control.height() / 2));
    EXPECT_EQ(edited.count(), 1);
}

TEST(SegmentedGlass, NoMarkerWithoutAChosenOptionAndAnEmptyListIsJustThePadding)
{
    SegmentedGlass none(numbered(3), 42);
    none.resize(240, none.sizeHint().height());
    EXPECT_FALSE(none.markerRect().has_value());
    none.setSelection(1);
    EXPECT_EQ(none.markerRect(), segmentFrames(none.size(), 3)[1]) << "appears without gliding";

    SegmentedGlass empty({}, QVariant());
    EXPECT_EQ(empty.sizeHint(), QSize(6, 6));
    EXPECT_TRUE(segmentFrames(QSizeF(6, 6), 0).empty());
}

}  // namespace
}  // namespace pal
