// The platform menu built from a block's menu entries: order, dividers, submenus, marks, and a
// marked choice that does nothing when chosen again.
#include "editor/timeline/PieceMenuBuilder.h"

#include "support/MenuTitles.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

QStringList titles(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

QAction* find(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

TEST(PieceMenuBuilderTest, TheMenuShowsTheEntriesAndChoosingActsOnlyWhereItChangesSomething)
{
    std::vector<std::string> calls;
    TimelinePieceMenu::Context context;
    context.kind = TimelinePieceMenu::Kind::keySoundPiece;
    context.canDelete = true;
    TimelinePieceMenuActions actions = TimelinePieceMenuActions::inert();
    actions.currentVolume = 0.5;
    actions.setVolume = [&](std::optional<double> v) { calls.push_back(v ? std::to_string(int(*v * 100)) : "default"); };
    actions.isMuted = true;
    actions.setMuted = [&](bool muted) { calls.push_back(muted ? "mute" : "unmute"); };
    actions.deletePiece = [&] { calls.push_back("delete"); };
    QMenu menu;
    fillPieceMenu(menu, TimelinePieceMenuContent(context, actions).entries());

    EXPECT_EQ(titles(menu), (QStringList{QStringLiteral("Volume"), QStringLiteral("Mute"), QStringLiteral("---"),
                                         QStringLiteral("Delete This Piece")}));
    QMenu* volume = find(menu, QStringLiteral("Volume"))->menu();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(titles(*volume), (QStringList{QStringLiteral("0%"), QStringLiteral("25%"), QStringLiteral("50%"),
                                            QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("---"),
                                            QStringLiteral("Use Default")}));
    EXPECT_TRUE(find(*volume, QStringLiteral("50%"))->isChecked());
    EXPECT_FALSE(find(*volume, QStringLiteral("Use Default"))->isChecked());
    find(*volume, QStringLiteral("50%"))->trigger();
    EXPECT_TRUE(calls.empty()) << "the marked volume is already set";
    find(*volume, QStringLiteral("75%"))->trigger();
    find(*volume, QStringLiteral("Use Default"))->trigger();
    QAction* mute = find(menu, QStringLiteral("Mute"));
    EXPECT_TRUE(mute->isCheckable());
    EXPECT_TRUE(mute->isChecked());
    mute->trigger();
    find(menu, QStringLiteral("Delete This Piece"))->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"75", "default", "unmute", "delete"}));
}

// The entries' titles depth first, as the model writes them.
QStringList writtenTitles(const std::vector<PieceMenuEntry>& entries)
{
    QStringList titles;
    for (const PieceMenuEntry& entry : entries) {
        titles << (entry.style == PieceMenuEntry::Style::divider ? QStringLiteral("---")
                                                                  : QString::fromStdString(entry.title));
        titles << writtenTitles(entry.entries);
    }
    return titles;
}

TEST(PieceMenuBuilderTest, EveryTitleOfEveryBlocksMenuShowsAsWritten)
{
    for (const TimelinePieceMenu::Kind kind : TimelinePieceMenu::allKinds) {
        SCOPED_TRACE(int(kind));
        // Everything offered at once, the reset of all cuts and trims ("&" in its title) included.
        TimelinePieceMenu::Context context;
        context.kind = kind;
        context.canSplitAtPlayhead = context.canRemoveCutBefore = context.canRemoveCutAfter = true;
        context.canResetTrim = context.canDelete = context.canDuplicate = true;
        context.hasOtherZooms = context.canResetAllCutsAndTrims = true;
        context.mergedCapturedAudioKinds = {AudioTrackKind::microphone, AudioTrackKind::system};
        const auto entries = TimelinePieceMenuContent(context, TimelinePieceMenuActions::inert()).entries();
        QMenu menu;
        fillPieceMenu(menu, entries);
        EXPECT_EQ(pal::testing::shownTitles(menu), writtenTitles(entries));
    }
    // The reset shows whole in the clip piece's menu.
    TimelinePieceMenu::Context clip;
    clip.canResetAllCutsAndTrims = true;
    QMenu menu;
    fillPieceMenu(menu, TimelinePieceMenuContent(clip, TimelinePieceMenuActions::inert()).entries());
    EXPECT_TRUE(pal::testing::shownTitles(menu).contains(QStringLiteral("Reset All Cuts & Trims")));
}

} // namespace
} // namespace pal::timeline
