// The overlay rows' edits, the Shortcuts and Typing rows, and the reset of every cut and trim, as
// pure edits; and the undo steps the document makes of them.

#include "editor/timeline/model/KeyRowEdits.h"
#include "editor/timeline/model/OverlayLaneEdits.h"
#include "editor/timeline/model/ZoomLaneEdits.h"

#include "LaneFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline::testing {
namespace {

using fixtures::piece;

MediaOverlay storedOverlay(double start, double duration, std::int64_t zIndex)
{
    MediaOverlay o;
    o.id = Uuid::random();
    o.mediaPath = "media/shot.png";
    o.startTime = start;
    o.duration = duration;
    o.zIndex = zIndex;
    return o;
}

KeyboardEvent press(double t, std::string key, RecordedKeyModifiers modifiers = {})
{
    KeyboardEvent e;
    e.id = Uuid::random();
    e.timestamp = t;
    e.keyLabel = std::move(key);
    e.modifiers = modifiers;
    return e;
}

TypingSuggestion suggestion(double start, double end)
{
    TypingSuggestion s;
    s.id = Uuid::random();
    s.start = start;
    s.end = end;
    return s;
}

// --- Overlays -----------------------------------------------------------------------------------

TEST(OverlayRowEditsTest, ACopyEndsByTheTimelinesEndInFrontOfEveryOverlay)
{
    RecordingProject project = projectWithPieces({});
    const MediaOverlay early = storedOverlay(2, 3, 5);
    const MediaOverlay atEnd = storedOverlay(17, 3, 1);
    const MediaOverlay tooLong = storedOverlay(0, 25, 2);
    project.mediaOverlays = std::vector<MediaOverlay>{early, atEnd, tooLong};

    struct Case {
        const char* what;
        MediaOverlay original;
        double start;
    };
    for (const Case& c : {Case{"room after", early, 5}, Case{"ends at the end", atEnd, 17}, Case{"longer than the timeline", tooLong, 0}}) {
        SCOPED_TRACE(c.what);
        const auto added = overlaylane::duplicatingOverlay(project, c.original, 20);
        ASSERT_TRUE(added);
        ASSERT_EQ(added->project.mediaOverlays.size(), 4u);
        const MediaOverlay& copy = added->project.mediaOverlays.back();
        EXPECT_EQ(copy.id, added->id);
        EXPECT_NE(copy.id, c.original.id);
        EXPECT_DOUBLE_EQ(copy.startTime, c.start);
        EXPECT_EQ(copy.zIndex, 6) << "in front of every overlay";
        EXPECT_EQ(copy.mediaPath, c.original.mediaPath);
        EXPECT_EQ(copy.duration, c.original.duration);
    }

    const MediaOverlay gone = storedOverlay(1, 1, 1);
    EXPECT_FALSE(overlaylane::duplicatingOverlay(project, gone, 20));
    EXPECT_FALSE(overlaylane::deletingOverlay(project, gone.id));
    EXPECT_FALSE(overlaylane::updatingOverlay(project, gone));
    const auto deleted = overlaylane::deletingOverlay(project, atEnd.id);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->mediaOverlays.items(), (std::vector<MediaOverlay>{early, tooLong}));
}

// --- Shortcuts ----------------------------------------------------------------------------------

TEST(ShortcutRowTest, BadgesShowLabelledPressesThatTheTimelineStillHolds)
{
    // 0-5 s kept, 5-10 s cut away, 10-20 s after it.
    const RecordingProject project = projectWithPieces({piece(1, 0, 5, 0), piece(2, 10, 20, 5)});
    const TimelineMapper mapper(project.clipSegments, 0, 20);
    const RecordedKeyModifiers shift = RecordedKeyModifiers::shift;
    const RecordedKeyModifiers shiftCommand = RecordedKeyModifiers::shift | RecordedKeyModifiers::command;
    const std::vector<KeyboardEvent> events{press(1, "A"), press(2, "A", shift), press(7, "S", shiftCommand),
                                            press(12, "4", shiftCommand)};
    const TimelineGeometry geometry{15, 1500, 0};

    KeyboardOverlaySettings settings;
    settings.showsSingleKeys = false;
    settings.hiddenEventIDs = {events[3].id};
    settings.hiddenSignatures = {"⇧A"};
    const auto badges = shortcutrow::badges(events, settings, mapper, geometry);
    ASSERT_EQ(badges.size(), 2u) << "no plain letter, and nothing from the cut-away stretch";
    EXPECT_EQ(badges[0], (shortcutrow::Badge{events[1].id, "⇧A", "Shift+A", 200, false}))
        << "hidden by its label, the badge stays at full strength";
    EXPECT_EQ(badges[1], (shortcutrow::Badge{events[3].id, "⇧⌘4", "Shift+Super+4", 700, true}))
        << "the badge names the keys as this desktop does; hiding goes by the stored signature";

    settings.showsSingleKeys = true;
    EXPECT_EQ(shortcutrow::badges(events, settings, mapper, geometry).size(), 3u);
    EXPECT_EQ(shortcutrow::shownEvents(events, false).size(), 3u);

    const auto squashed = shortcutrow::badges(events, settings, mapper, TimelineGeometry{0, 1500, 0});
    for (const auto& badge : squashed)
        EXPECT_EQ(badge.x, 0) << "no duration: every badge at the left edge";
}

TEST(ShortcutRowTest, AClickHidesOrShowsOneLabelAndHideAllHidesTheLabelEverywhere)
{
    RecordingProject project = projectWithPieces({});
    const Uuid id = Uuid::random();
    const RecordingProject hidden = shortcutrow::togglingLabel(project, id);
    EXPECT_EQ(hidden.keyboardOverlaySettings.hiddenEventIDs, std::set<Uuid>{id});
    EXPECT_EQ(shortcutrow::togglingLabel(hidden, id), project);

    const RecordingProject all = shortcutrow::hidingAll(project, "⇧⌘4");
    EXPECT_EQ(all.keyboardOverlaySettings.hiddenSignatures, std::set<std::string>{"⇧⌘4"});
    EXPECT_TRUE(all.keyboardOverlaySettings.hiddenEventIDs.empty());
    EXPECT_EQ(shortcutrow::hidingAll(all, "⇧⌘4"), all);
}

// --- Typing -------------------------------------------------------------------------------------

TEST(TypingRowTest, PendingSuggestionsGiveABlockPerStretchTheTimelineShows)
{
    // A gap of a second between the two pieces.
    RecordingProject project = projectWithPieces({piece(1, 0, 5, 0), piece(2, 8, 20, 6)});
    TypingSuggestion acrossTheCut = suggestion(3, 10);
    TypingSuggestion later = suggestion(12, 14);
    TypingSuggestion dismissed = suggestion(1, 2);
    dismissed.isDismissed = true;
    TypingSuggestion cutAway = suggestion(6, 7);
    project.typingSuggestions = std::vector<TypingSuggestion>{later, acrossTheCut, dismissed, cutAway};

    const auto pending = typingrow::pending(project);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].id, acrossTheCut.id);
    EXPECT_EQ(pending[1].id, cutAway.id);
    EXPECT_EQ(pending[2].id, later.id);

    const TimelineMapper mapper(project.clipSegments, 0, 20);
    const auto blocks = typingrow::blocks(pending, mapper, TimelineGeometry{18, 1800, 0});
    ASSERT_EQ(blocks.size(), 3u) << "two for the stretch split by the cut, none for the one cut away";
    EXPECT_EQ(blocks[0].suggestionID, acrossTheCut.id);
    EXPECT_DOUBLE_EQ(blocks[0].start, 3);
    EXPECT_DOUBLE_EQ(blocks[0].end, 5);
    EXPECT_EQ(blocks[1].suggestionID, acrossTheCut.id);
    EXPECT_DOUBLE_EQ(blocks[1].start, 6);
    EXPECT_DOUBLE_EQ(blocks[1].end, 8);

    // Only the clicked one of the two is selected.
    EXPECT_FALSE(typingrow::isSelected(blocks[0], acrossTheCut.id, 6.0));
    EXPECT_TRUE(typingrow::isSelected(blocks[1], acrossTheCut.id, 6.0009));
    EXPECT_FALSE(typingrow::isSelected(blocks[1], acrossTheCut.id, 6.002));
    EXPECT_FALSE(typingrow::isSelected(blocks[1], acrossTheCut.id, std::nullopt));
}

TEST(TypingRowTest, BlockWidthsAndLabelsFollowTheZoom)
{
    RecordingProject project = projectWithPieces({});
    project.typingSuggestions = std::vector<TypingSuggestion>{suggestion(2, 12)};
    const TimelineMapper mapper({}, 0, 20);
    struct Case {
        double pointsPerSecond;
        double width;
        bool label;
    };
    for (const Case c : {Case{5, 50, false}, Case{6.6, 66, true}, Case{7, 70, true}, Case{0.05, 8, false}}) {
        SCOPED_TRACE(c.pointsPerSecond);
        const auto blocks =
            typingrow::blocks(typingrow::pending(project), mapper, TimelineGeometry{20, 20 * c.pointsPerSecond, 0});
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_NEAR(blocks[0].width, c.width, 1e-9);
        EXPECT_EQ(blocks[0].showsLabel, c.label);
    }
}

TEST(TypingRowTest, ApplyingSpeedsTheClipUpAndRemovesTheSuggestionsDismissingKeepsThem)
{
    RecordingProject project = projectWithPieces({piece(1, 0, 5, 0), piece(2, 8, 20, 5)});
    const TypingSuggestion a = suggestion(1, 3);
    const TypingSuggestion cutAway = suggestion(6, 7);
    const TypingSuggestion c = suggestion(10, 12);
    const TypingSuggestion other = suggestion(15, 16);
    project.typingSuggestions = std::vector<TypingSuggestion>{a, cutAway, c, other};

    const std::vector<TypingSuggestion> three{a, cutAway, c};
    const auto atTwo = typingrow::applyingSpeed(project, three, 2.0);
    ASSERT_TRUE(atTwo);
    EXPECT_EQ(atTwo->typingSuggestions.items(), std::vector<TypingSuggestion>{other}) << "all three, the cut-away one too";
    const TimelineMapper after(atTwo->clipSegments, 0, 20);
    EXPECT_NEAR(after.timelineDuration(), 17 - 1 - 1, 1e-9) << "two 2-s stretches at double speed";

    const auto atOne = typingrow::applyingSpeed(project, std::vector<TypingSuggestion>{a}, 1.0);
    ASSERT_TRUE(atOne);
    EXPECT_EQ(atOne->clipSegments.items(), project.clipSegments.items());
    EXPECT_EQ(atOne->typingSuggestions.size(), 3u);
    EXPECT_FALSE(typingrow::applyingSpeed(project, {}, 2.0));

    const auto dismissed = typingrow::dismissing(project, c.id);
    ASSERT_TRUE(dismissed);
    EXPECT_TRUE(dismissed->typingSuggestions[2].isDismissed);
    EXPECT_EQ(typingrow::pending(*dismissed).size(), 3u);
    EXPECT_FALSE(typingrow::dismissing(project, Uuid::random()));
}

// --- Reset --------------------------------------------------------------------------------------

TEST(ResetCutsAndTrimsTest, EveryPieceGoesAndTheTrimCoversTheRecordingButMusicOnTheOutputStays)
{
    RecordingProject project = projectWithPieces({piece(1, 2, 5, 0), piece(2, 6, 9, 3), piece(3, 10, 12, 6)}, {2, 12});
    project.cameraSegments = std::vector<ClipSegment>{piece(4, 2, 12, 0)};
    project.keySoundSegments = std::vector<ClipSegment>{piece(5, 2, 12, 0)};
    AudioTrack microphone;
    microphone.id = Uuid::random();
    microphone.timeBase = AudioTimeBase::sourceLocked;
    microphone.clips = std::vector<AudioClip>{audioClip(6, 2, 6), audioClip(7, 7, 12, 7)};
    AudioTrack music;
    music.id = Uuid::random();
    music.timeBase = AudioTimeBase::outputLocked;
    music.clips = std::vector<AudioClip>{audioClip(8, 1, 4)};
    project.audioTracks = std::vector<AudioTrack>{microphone, music};
    project.zoomEvents = std::vector<ZoomEvent>{ZoomEvent{}};

    const RecordingProject reset = resettingAllCutsAndTrims(project, 12);
    EXPECT_TRUE(reset.clipSegments.empty());
    EXPECT_TRUE(reset.cameraSegments.empty());
    EXPECT_TRUE(reset.keySoundSegments.empty());
    EXPECT_TRUE(reset.audioTracks[0].clips.empty());
    EXPECT_EQ(reset.audioTracks[1], music);
    EXPECT_EQ(reset.trimRange, (TrimRange{0, 12}));
    EXPECT_EQ(reset.zoomEvents.items(), project.zoomEvents.items());

    for (const double unknown : {0.0, -1.0, fixtures::nan, fixtures::inf}) {
        const RecordingProject kept = resettingAllCutsAndTrims(project, unknown);
        EXPECT_EQ(kept.trimRange, project.trimRange) << unknown;
        EXPECT_TRUE(kept.clipSegments.empty());
    }
}

// --- Undo steps ---------------------------------------------------------------------------------

TEST(TimelineEditUndoTest, EachEditBecomesTheStepItsNameSays)
{
    RecordingProject project = projectWithPieces({piece(1, 0, 10, 0), piece(2, 12, 20, 10)}, {1, 20});
    const TypingSuggestion typing = suggestion(2, 4);
    project.typingSuggestions = std::vector<TypingSuggestion>{typing};
    const TimelineMapper mapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
    const Uuid key = Uuid::random();

    struct Case {
        const char* name;
        std::function<RecordingProject(const RecordingProject&)> edit;
    };
    const Case cases[] = {
        {"Add Zoom", [&](const RecordingProject& p) { return zoomlane::addingZoomAtPlayhead(p, mapper, 3)->project; }},
        {"Edit Shortcuts", [&](const RecordingProject& p) { return shortcutrow::hidingAll(p, "⌘S"); }},
        {"Apply Typing Speed",
         [&](const RecordingProject& p) { return *typingrow::applyingSpeed(p, std::vector{typing}, 2.0); }},
        {"Remove Typing Suggestion",
         [&](const RecordingProject& p) { return *typingrow::applyingSpeed(p, std::vector{typing}, 1.0); }},
        {"Remove Typing Suggestion", [&](const RecordingProject& p) { return *typingrow::dismissing(p, typing.id); }},
        {"Add Overlay",
         [&](const RecordingProject& p) {
             return overlaylane::addingOverlay(p, storedOverlay(1, 3, 1)).project;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocument open(project);
        open.document->setProject(c.edit(open.project()));
        open.advance(400ms);
        EXPECT_EQ(open.undoSteps(), 1u);
        EXPECT_EQ(open.undoName(), c.name);
    }

    // Two clicks on one badge within the checkpoint delay leave the project as it was, and no step.
    OpenDocument open(project);
    open.document->setProject(shortcutrow::togglingLabel(open.project(), key));
    open.advance(200ms);
    open.document->setProject(shortcutrow::togglingLabel(open.project(), key));
    open.advance(400ms);
    EXPECT_EQ(open.undoSteps(), 0u);
    EXPECT_EQ(open.project(), project);

    // The reset is one step, and undoing it brings every cut and the trim back.
    open.document->setProject(resettingAllCutsAndTrims(open.project(), 20));
    open.document->commitCheckpoint();
    EXPECT_EQ(open.undoSteps(), 1u);
    open.document->undo();
    EXPECT_EQ(open.project(), project);
}

} // namespace
} // namespace pal::timeline::testing
