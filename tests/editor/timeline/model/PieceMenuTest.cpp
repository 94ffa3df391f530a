#include "editor/timeline/model/TimelinePieceMenu.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using TimelinePieceMenu::Command;
using TimelinePieceMenu::Context;
using TimelinePieceMenu::Kind;
using Type = Command::Type;

// The menu's lines as text: "Title", "Title [x]" when marked, "---" for a divider.
std::vector<std::string> lines(const std::vector<PieceMenuEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.style == PieceMenuEntry::Style::divider ? "---" : e.title + (e.marked ? " [x]" : ""));
    return out;
}

const PieceMenuEntry& submenu(const std::vector<PieceMenuEntry>& entries, const std::string& title)
{
    for (const auto& e : entries) {
        if (e.title == title)
            return e;
    }
    throw std::runtime_error("no entry " + title);
}

Context everything(Kind kind)
{
    Context c;
    c.kind = kind;
    c.canSplitAtPlayhead = c.canRemoveCutBefore = c.canRemoveCutAfter = c.canResetTrim = true;
    c.canDelete = c.canDuplicate = c.hasOtherZooms = c.canResetAllCutsAndTrims = true;
    c.mergedCapturedAudioKinds = {AudioTrackKind::microphone};
    return c;
}

TEST(PieceMenuTest, AClipPieceThatAllowsNothingShowsOneSection)
{
    Context c;
    c.kind = Kind::clipPiece;
    c.mergedCapturedAudioKinds = {AudioTrackKind::system, AudioTrackKind::microphone};
    const TimelinePieceMenuContent menu(c, TimelinePieceMenuActions::inert());
    EXPECT_EQ(lines(menu.entries()), (std::vector<std::string>{"Speed", "System Audio Volume", "Microphone Volume",
                                                               "Hide Mouse Cursor"}));
}

TEST(PieceMenuTest, SectionsByKindWithEveryFlagSet)
{
    struct Case {
        Kind kind;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> edit{"Split at Playhead", "Merge with Previous", "Merge with Next", "Reset Trim"};
    auto join = [](std::vector<std::vector<std::string>> sections) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (i > 0)
                out.push_back("---");
            out.insert(out.end(), sections[i].begin(), sections[i].end());
        }
        return out;
    };
    const Case cases[] = {
        {Kind::clipPiece,
         join({{"Speed", "Microphone Volume", "Hide Mouse Cursor"}, edit, {"Ripple Delete", "Delete, Leave Gap"},
               {"Reset All Cuts & Trims"}})},
        {Kind::cameraPiece, join({{"Speed"}, edit, {"Delete This Piece"}, {"Reset All Cuts & Trims"}})},
        {Kind::keySoundPiece, join({{"Volume", "Mute"}, edit, {"Delete This Piece"}, {"Reset All Cuts & Trims"}})},
        {Kind::audioClip, join({{"Volume", "Mute"}, edit, {"Delete This Piece"}, {"Reset All Cuts & Trims"}})},
        {Kind::zoom, join({{"Zoom Level"}, {"Duplicate"}, {"Delete Zoom", "Delete All Zooms"}})},
        {Kind::overlay, join({{"Duplicate"}, {"Delete Overlay"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(lines(TimelinePieceMenuContent(everything(c.kind), TimelinePieceMenuActions::inert()).entries()),
                  c.lines);
    }
    EXPECT_EQ(TimelinePieceMenuContent(everything(Kind::clipPiece), {}).sections().size(), 4u);
}

TEST(PieceMenuTest, EmptySectionsAreDropped)
{
    Context overlay;
    overlay.kind = Kind::overlay;
    EXPECT_TRUE(TimelinePieceMenuContent(overlay, {}).sections().empty());
    Context zoom;
    zoom.kind = Kind::zoom;
    zoom.hasOtherZooms = true;
    EXPECT_EQ(TimelinePieceMenuContent(zoom, {}).sections(),
              (std::vector<std::vector<Command>>{{{Type::zoomScale}}, {{Type::deleteAllZooms}}}));
    // Flags a kind does not consult change nothing: a camera piece never offers ripple delete or volumes.
    Context camera = everything(Kind::cameraPiece);
    camera.mergedCapturedAudioKinds = {AudioTrackKind::system};
    EXPECT_EQ(TimelinePieceMenuContent(camera, {}).sections().front(), (std::vector<Command>{{Type::speed}}));
    // The zoom and overlay menus as their lanes fill them.
    EXPECT_EQ(lines(TimelinePieceMenuContent(TimelinePieceMenu::overlayContext(), {}).entries()),
              (std::vector<std::string>{"Duplicate", "---", "Delete Overlay"}));
    EXPECT_EQ(lines(TimelinePieceMenuContent(TimelinePieceMenu::zoomContext(false, false), {}).entries()),
              (std::vector<std::string>{"Zoom Level", "---", "Delete Zoom"}));
}

TEST(PieceMenuTest, PresetsAreMarkedWithinTheirTolerances)
{
    struct Case {
        Type type;
        double current;
        std::string submenu;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Type::speed, 1.0005, "Speed", {"0.25\u00d7", "0.5\u00d7", "0.75\u00d7", "1\u00d7 [x]", "1.5\u00d7", "2\u00d7", "4\u00d7"}},
        {Type::speed, 1.002, "Speed", {"0.25\u00d7", "0.5\u00d7", "0.75\u00d7", "1\u00d7", "1.5\u00d7", "2\u00d7", "4\u00d7"}},
        {Type::zoomScale, 2.04, "Zoom Level", {"1.2\u00d7", "1.5\u00d7", "2.0\u00d7 [x]", "2.5\u00d7", "3.0\u00d7"}},
        {Type::zoomScale, 2.07, "Zoom Level", {"1.2\u00d7", "1.5\u00d7", "2.0\u00d7", "2.5\u00d7", "3.0\u00d7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        TimelinePieceMenuActions a = TimelinePieceMenuActions::inert();
        a.currentSpeed = c.current;
        a.currentZoomScale = c.current;
        const TimelinePieceMenuContent menu(
            everything(c.type == Type::speed ? Kind::cameraPiece : Kind::zoom), a);
        EXPECT_EQ(lines(submenu(menu.entries(), c.submenu).entries), c.lines);
    }
}

TEST(PieceMenuTest, VolumeMenusMarkTheCurrentValueOrTheDefault)
{
    TimelinePieceMenuActions a = TimelinePieceMenuActions::inert();
    a.currentVolume = std::nullopt;
    Context keys;
    keys.kind = Kind::keySoundPiece;
    EXPECT_EQ(lines(submenu(TimelinePieceMenuContent(keys, a).entries(), "Volume").entries),
              (std::vector<std::string>{"0%", "25%", "50%", "75%", "100%", "---", "Use Default [x]"}));
    a.currentVolume = 0.0;
    a.volumeInherits = false;
    EXPECT_EQ(lines(submenu(TimelinePieceMenuContent(keys, a).entries(), "Volume").entries),
              (std::vector<std::string>{"0% [x]", "25%", "50%", "75%", "100%"}));

    Context clip;
    clip.kind = Kind::clipPiece;
    clip.mergedCapturedAudioKinds = {AudioTrackKind::device, AudioTrackKind::imported};
    a.capturedVolume = [](AudioTrackKind kind) {
        return kind == AudioTrackKind::device ? std::optional<double>(0.7505) : std::nullopt;
    };
    const auto entries = TimelinePieceMenuContent(clip, a).entries();
    EXPECT_EQ(lines(submenu(entries, "Device Audio Volume").entries),
              (std::vector<std::string>{"0%", "25%", "50%", "75% [x]", "100%", "---", "Use Full Volume"}));
    EXPECT_EQ(lines(submenu(entries, "Volume").entries), // an imported track's title
              (std::vector<std::string>{"0%", "25%", "50%", "75%", "100%", "---", "Use Full Volume [x]"}));
}

TEST(PieceMenuTest, ItemsCallTheirActionsOnlyWhenThatChangesSomething)
{
    std::vector<std::string> calls;
    TimelinePieceMenuActions a = TimelinePieceMenuActions::inert();
    a.currentSpeed = 2;
    a.setSpeed = [&](double v) { calls.push_back("speed " + std::to_string(v)); };
    a.isMuted = true;
    a.setMuted = [&](bool on) { calls.push_back(on ? "mute" : "unmute"); };
    a.capturedVolume = [](AudioTrackKind) { return std::optional<double>(); };
    a.setCapturedVolume = [&](AudioTrackKind, std::optional<double> v) {
        calls.push_back(v ? "volume " + std::to_string(*v) : "full volume");
    };
    a.splitAtPlayhead = [&] { calls.push_back("split"); };
    Context c;
    c.kind = Kind::clipPiece;
    c.mergedCapturedAudioKinds = {AudioTrackKind::microphone};
    c.canSplitAtPlayhead = true;
    const auto clipEntries = TimelinePieceMenuContent(c, a).entries();
    const auto& speed = submenu(clipEntries, "Speed").entries;
    EXPECT_FALSE(speed[5].isChoosable()); // 2x is marked: choosing it does nothing
    speed[4].choose();
    const auto& mic = submenu(clipEntries, "Microphone Volume").entries;
    EXPECT_FALSE(mic.back().isChoosable()); // "Use Full Volume" is marked
    mic[2].choose();
    submenu(clipEntries, "Split at Playhead").choose();

    Context audio;
    audio.kind = Kind::audioClip;
    submenu(TimelinePieceMenuContent(audio, a).entries(), "Mute").choose();
    EXPECT_EQ(calls, (std::vector<std::string>{"speed 1.500000", "volume 0.500000", "split", "unmute"}));
}

TEST(PieceMenuTest, CommandsCompareByCaseAndTrackKind)
{
    EXPECT_EQ(Command::captured(AudioTrackKind::system), Command::captured(AudioTrackKind::system));
    EXPECT_NE(Command::captured(AudioTrackKind::system), Command::captured(AudioTrackKind::microphone));
    EXPECT_EQ((Command{Type::mute, AudioTrackKind::system}), (Command{Type::mute, AudioTrackKind::device}));
}

} // namespace
} // namespace pal::timeline
