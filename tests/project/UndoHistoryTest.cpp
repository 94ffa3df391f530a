#include "project/UndoHistory.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using History = BasicUndoHistory<int>;

TEST(UndoHistory, CapacityDropsTheOldestSteps)
{
    History history(200);
    for (int i = 0; i < 201; ++i)
        history.record(i, "step " + std::to_string(i));
    ASSERT_EQ(history.undoEntries().size(), 200u);
    EXPECT_EQ(history.undoEntries().front().snapshot, 1);
    EXPECT_EQ(history.undoEntries().back().snapshot, 200);

    History none(0);
    none.record(1, "a");
    EXPECT_FALSE(none.canUndo());
    EXPECT_EQ(none.undo(5), std::nullopt);
}

TEST(UndoHistory, LabelsTravelWithTheirSteps)
{
    History history;
    history.record(10, "Add Zoom");
    history.record(11, "Edit Zoom");

    EXPECT_EQ(history.undo(12), 11);
    EXPECT_EQ(history.redoLabel(), "Edit Zoom");
    EXPECT_EQ(history.undoLabel(), "Add Zoom");
    EXPECT_EQ(history.redo(11), 12);
    EXPECT_EQ(history.undoLabel(), "Edit Zoom");
    EXPECT_FALSE(history.canRedo());

    EXPECT_EQ(history.undo(12), 11);
    history.record(11, "Edit Canvas"); // a new change after an undo forgets what could be redone
    EXPECT_EQ(history.redoLabel(), std::nullopt);
    EXPECT_EQ(history.redo(99), std::nullopt);
    EXPECT_EQ(history.undoEntries().size(), 2u);
}

TEST(UndoHistory, EmptyListsChangeNothing)
{
    History history;
    EXPECT_EQ(history.undo(1), std::nullopt);
    EXPECT_EQ(history.redo(1), std::nullopt);
    EXPECT_TRUE(history.undoEntries().empty());
    EXPECT_TRUE(history.redoEntries().empty());
}

} // namespace
} // namespace pal
