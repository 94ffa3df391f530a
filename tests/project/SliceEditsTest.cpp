#include "project/CameraStyleInterpolator.h"
#include "project/SliceEdits.h"
#include "project/TimelineMapper.h"

#include "PieceFixtures.h"
#include "ProjectFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pal {
namespace {

using namespace fixtures;
using namespace sliceedit;
using Loudness = KeySoundLoudness;

MediaOverlay overlay(double start, double duration)
{
    MediaOverlay o;
    o.id = Uuid::random();
    o.mediaPath = "media/logo.png";
    o.startTime = start;
    o.duration = duration;
    return o;
}

AudioClip audioClip(int n, double start, double end, double sourceStart = 0)
{
    AudioClip c;
    c.id = idNumber(n);
    c.timelineStart = start;
    c.timelineEnd = end;
    c.sourceStart = sourceStart;
    c.fadeIn = 0.5;
    c.fadeOut = 0.75;
    c.volume = 0.6;
    c.loops = true;
    return c;
}

AudioTrack musicTrack(std::vector<AudioClip> clips)
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = "Music";
    track.kind = AudioTrackKind::imported;
    track.role = AudioTrackRole::music;
    track.timeBase = AudioTimeBase::outputLocked;
    track.mediaPath = "media/music.m4a";
    track.clips = std::move(clips);
    return track;
}

ClipSegment keyPiece(int n, double sourceStart, double sourceEnd, double timelineStart, double speed,
                     std::optional<double> volume, bool muted = false)
{
    ClipSegment p = piece(n, sourceStart, sourceEnd, timelineStart, speed);
    p.keySoundVolume = volume;
    if (muted)
        p.keySoundIsMuted = true;
    return p;
}

// Three touching 2 s clip pieces (ids 1, 2, 3) with something of every timed kind before, across,
// inside and after the middle one (timeline 2...4).
RecordingProject threePieces()
{
    RecordingProject p = testing::sampleProject();
    p.trimRange = {0, 6};
    p.clipSegments = {piece(1, 0, 2, 0), piece(2, 2, 4, 2), piece(3, 4, 6, 4)};
    p.mediaOverlays = {overlay(0.5, 1), overlay(1.5, 1.5), overlay(2.5, 1), overlay(3.5, 1), overlay(4.5, 1)};
    p.audioTracks.front().clips = {audioClip(40, 1, 5)}; // on source time: never touched here
    p.audioTracks.push_back(musicTrack({audioClip(20, 0.2, 1.2), audioClip(21, 1, 5, 0.5), audioClip(22, 4.5, 5.5)}));
    p.camera.isDetached = true;
    p.media.camera = "camera.mov";
    p.cameraSegments = {piece(10, 0, 3, 0), piece(11, 3, 5, 3), piece(12, 5, 6, 5)};
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::blue;
    return p;
}

struct Shape {
    int n; // -1: a new id
    double sourceStart;
    double sourceEnd;
    double timelineStart;
    double speed = 1;
};

void expectShapes(const std::vector<ClipSegment>& actual, const std::vector<Shape>& expected,
                  const std::set<Uuid>& oldIDs = {})
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "piece " << i);
        const auto& e = expected[i];
        if (e.n >= 0)
            EXPECT_EQ(actual[i].id, idNumber(e.n));
        else
            EXPECT_FALSE(oldIDs.contains(actual[i].id));
        EXPECT_DOUBLE_EQ(actual[i].sourceStart, e.sourceStart);
        EXPECT_DOUBLE_EQ(actual[i].sourceEnd, e.sourceEnd);
        ASSERT_TRUE(actual[i].timelineStart);
        EXPECT_DOUBLE_EQ(*actual[i].timelineStart, e.timelineStart);
        EXPECT_DOUBLE_EQ(actual[i].speed, e.speed);
    }
}

std::set<Uuid> idsOf(const RecordingProject& p)
{
    std::set<Uuid> ids;
    for (const auto* list : {&p.clipSegments, &p.cameraSegments, &p.keySoundSegments})
        for (const auto& s : *list)
            ids.insert(s.id);
    for (const auto& t : p.audioTracks)
        for (const auto& c : t.clips)
            ids.insert(c.id);
    return ids;
}

struct Span {
    double start;
    double duration;
    bool operator==(const Span&) const = default;
};

std::vector<Span> overlaySpans(const RecordingProject& p)
{
    std::vector<Span> spans;
    for (const auto& o : p.mediaOverlays)
        spans.push_back({o.startTime, o.duration});
    return spans;
}

TEST(SliceDelete, RippleClosesTheSpanOnEveryTimelineTrack)
{
    const RecordingProject before = threePieces();
    const auto after = deletingClipPiece(before, idNumber(2), SliceDeleteMode::ripple);
    ASSERT_TRUE(after);
    const auto oldIDs = idsOf(before);

    expectShapes(after->clipSegments, {{1, 0, 2, 0}, {3, 4, 6, 2}});
    // Camera: the pieces across the span lose their parts in it; the one after it moves back.
    expectShapes(after->cameraSegments, {{10, 0, 2, 0}, {-1, 4, 5, 2}, {12, 5, 6, 3}}, oldIDs);
    // Key sound in use with no pieces yet: the whole source at speed 1, then cut like the others.
    expectShapes(after->keySoundSegments, {{-1, 0, 2, 0}, {-1, 4, 6, 2}}, oldIDs);

    // Before, across the start (shortened), inside (dropped), across the end, after (moved 2 s back).
    const std::vector<Span> spans = overlaySpans(*after);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0], (Span{0.5, 1}));
    EXPECT_EQ(spans[1], (Span{1.5, 0.5}));
    EXPECT_EQ(spans[2].start, 2);
    EXPECT_NEAR(spans[2].duration, 0.5, 1e-12);
    EXPECT_EQ(spans[3], (Span{2.5, 1}));
    EXPECT_EQ(after->mediaOverlays[0].id, before.mediaOverlays[0].id);
    EXPECT_EQ(after->mediaOverlays[3].id, before.mediaOverlays[4].id);

    const auto& music = after->audioTracks.back().clips;
    ASSERT_EQ(music.size(), 4u);
    EXPECT_EQ(music[0], before.audioTracks.back().clips[0]);
    EXPECT_EQ(music[1].id, idNumber(21));
    EXPECT_EQ(music[1].timelineEnd, 2);
    EXPECT_EQ(music[1].fadeOut, 0);
    EXPECT_FALSE(oldIDs.contains(music[2].id));
    EXPECT_EQ(music[2].timelineStart, 2);
    EXPECT_EQ(music[2].timelineEnd, 3);
    EXPECT_EQ(music[2].sourceStart, 3.5);
    EXPECT_EQ(music[2].fadeIn, 0);
    EXPECT_EQ(music[3].id, idNumber(22));
    EXPECT_EQ(music[3].timelineStart, 2.5);
    EXPECT_EQ(music[3].timelineEnd, 3.5);

    // Nothing that is not on the output timeline moves.
    RecordingProject rest = *after;
    rest.clipSegments = before.clipSegments;
    rest.cameraSegments = before.cameraSegments;
    rest.keySoundSegments = before.keySoundSegments;
    rest.mediaOverlays = before.mediaOverlays;
    rest.audioTracks.back() = before.audioTracks.back();
    EXPECT_EQ(rest, before);
}

TEST(SliceDelete, LiftChangesOnlyTheClipTrack)
{
    const RecordingProject before = threePieces();
    const auto after = deletingClipPiece(before, idNumber(2), SliceDeleteMode::lift);
    ASSERT_TRUE(after);
    expectShapes(after->clipSegments, {{1, 0, 2, 0}, {3, 4, 6, 4}});
    RecordingProject rest = *after;
    rest.clipSegments = before.clipSegments;
    EXPECT_EQ(rest, before);
}

TEST(SliceDelete, RippleOfAnAlmostEmptyPieceIsLift)
{
    RecordingProject project = threePieces();
    project.clipSegments = {piece(1, 0, 2, 0), piece(2, 2, 2.0005, 2), piece(3, 2.0005, 4, 2.0005)};
    const auto ripple = deletingClipPiece(project, idNumber(2), SliceDeleteMode::ripple);
    const auto lift = deletingClipPiece(project, idNumber(2), SliceDeleteMode::lift);
    ASSERT_TRUE(ripple);
    EXPECT_EQ(ripple, lift);
}

TEST(SliceDelete, DoesNotApply)
{
    struct Case {
        std::string name;
        std::vector<ClipSegment> clips;
        Uuid id;
    };
    const std::vector<Case> cases{
        {"the only piece", {piece(1, 0, 6, 0)}, idNumber(1)},
        {"no clip pieces (one implicit piece)", {}, idNumber(1)},
        {"an id not on the Clip track", {piece(1, 0, 3, 0), piece(2, 3, 6, 3)}, idNumber(9)},
        {"every piece carries the id", {piece(1, 0, 3, 0), piece(1, 3, 6, 3)}, idNumber(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = threePieces();
        project.clipSegments = c.clips;
        for (const auto mode : {SliceDeleteMode::ripple, SliceDeleteMode::lift})
            EXPECT_FALSE(deletingClipPiece(project, c.id, mode));
    }
}

TEST(SliceGap, ClosingMovesEverythingAfterTheGapBack)
{
    // Clip track: source 0...2 at 0, a 3 s gap, source 2...4 at 5.
    RecordingProject project = testing::sampleProject();
    project.trimRange = {0, 4};
    project.clipSegments = {piece(1, 0, 2, 0), piece(2, 2, 4, 5)};
    project.cameraSegments = {piece(10, 0, 2, 0), piece(11, 2, 4, 5)};
    project.keySoundSegments = {keyPiece(20, 0, 2, 0, 1, 0.3), keyPiece(21, 2, 4, 5, 1, 0.7)};
    project.mediaOverlays = {overlay(1, 0.5), overlay(6, 1)};
    project.audioTracks.push_back(musicTrack({audioClip(30, 0, 1), audioClip(31, 5.5, 6.5, 2)}));

    const auto closed = closingGap(project, 3);
    ASSERT_TRUE(closed);
    expectShapes(closed->clipSegments, {{1, 0, 2, 0}, {2, 2, 4, 2}});
    expectShapes(closed->cameraSegments, {{10, 0, 2, 0}, {11, 2, 4, 2}});
    expectShapes(closed->keySoundSegments, {{20, 0, 2, 0}, {21, 2, 4, 2}});
    EXPECT_EQ(overlaySpans(*closed), (std::vector<Span>{{1, 0.5}, {3, 1}}));
    const auto& music = closed->audioTracks.back().clips;
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0], project.audioTracks.back().clips[0]);
    EXPECT_EQ(music[1].timelineStart, 2.5);
    EXPECT_EQ(music[1].timelineEnd, 3.5);
    EXPECT_EQ(music[1].sourceStart, 2);

    EXPECT_FALSE(closingGap(project, 1)) << "inside a piece";
    EXPECT_FALSE(closingGap(project, 5.5)) << "inside a piece";
}

TEST(SliceGap, AGapOfAtMostTheToleranceIsNotClosed)
{
    RecordingProject project = testing::sampleProject();
    project.trimRange = {0, 4};
    project.clipSegments = {piece(1, 0, 2, 0), piece(2, 2, 4, 2.0008)};
    EXPECT_FALSE(closingGap(project, 2.0004));

    project.clipSegments = {piece(1, 0, 2, 0), piece(2, 2, 4, 2.002)};
    const auto closed = closingGap(project, 2.001);
    ASSERT_TRUE(closed);
    expectShapes(closed->clipSegments, {{1, 0, 2, 0}, {2, 2, 4, 2}});
}

TEST(SliceRange, OverlaysLoseTheCutTime)
{
    struct Case {
        std::string name;
        Span overlay;
        double start;
        double end;
        std::optional<Span> expected;
    };
    const std::vector<Case> cases{
        {"across the range", {1, 4}, 2, 3, Span{1, 3}},
        {"wholly inside", {2.2, 0.5}, 2, 3, std::nullopt},
        {"the range exactly", {2, 1}, 2, 3, std::nullopt},
        {"ending at the start", {0, 2}, 2, 3, Span{0, 2}},
        {"starting at the end", {3, 1}, 2, 3, Span{2, 1}},
        {"starting inside", {2.5, 1.5}, 2, 3, Span{2, 1}},
        {"a range of the tolerance cuts nothing", {1, 4}, 2, 2.001, Span{1, 4}},
        {"a range with no end cuts nothing", {1, 4}, 2, nan, Span{1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = removingTimelineRange(std::vector{overlay(c.overlay.start, c.overlay.duration)}, c.start,
                                               c.end);
        if (!c.expected) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ((Span{out[0].startTime, out[0].duration}), *c.expected);
    }
}

TEST(SliceRange, AudioClipIsSplitAroundTheCut)
{
    AudioClip clip = audioClip(1, 0, 10, 1);
    clip.linksStartToPrevious = true;
    const auto out = removingTimelineRange(std::vector{clip}, 4, 6);
    ASSERT_EQ(out.size(), 2u);

    AudioClip left = clip;
    left.timelineEnd = 4;
    left.fadeOut = 0;
    left.linksStartToPrevious.reset();
    EXPECT_EQ(out[0], left);

    AudioClip right = clip;
    right.id = out[1].id;
    right.timelineStart = 4;
    right.timelineEnd = 8;
    right.sourceStart = 7;
    right.fadeIn = 0;
    right.linksStartToPrevious.reset();
    EXPECT_NE(out[1].id, clip.id);
    EXPECT_EQ(out[1], right);
}

TEST(SliceRange, AudioClipsInTimelineOrderAndLinksKept)
{
    AudioClip later = audioClip(2, 8, 9);
    later.linksStartToPrevious = true;
    AudioClip first = audioClip(1, 0, 1);
    const auto out = removingTimelineRange(std::vector{later, first}, 3, 5);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1].id, idNumber(2));
    EXPECT_EQ(out[1].timelineStart, 6);
    EXPECT_EQ(out[1].timelineEnd, 7);
    EXPECT_EQ(out[1].linksStartToPrevious, true);
}

// When a cut takes everything, a short stand-in of the first piece or clip stays at the cut.
TEST(SliceRange, ATrackKeepsAStandInWhenEverythingIsCut)
{
    struct Case {
        double length;
        double kept;
    };
    for (const auto& c : std::vector<Case>{{3, 0.15}, {0.1, 0.1}, {0.005, 0.01}, {-1, 0.01}, {nan, 0.01}}) {
        SCOPED_TRACE(c.length);
        const auto pieces = keepingOnePiece({}, {piece(1, 2, 2 + c.length, 7), piece(2, 9, 10, 9)}, 1.5);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].id, idNumber(1));
        EXPECT_EQ(pieces[0].sourceStart, 2);
        EXPECT_NEAR(pieces[0].sourceEnd, 2 + c.kept, 1e-12);
        EXPECT_EQ(pieces[0].timelineStart, 1.5);

        const auto clips = keepingOneClip({}, {audioClip(1, 7, 7 + c.length, 3), audioClip(2, 9, 10)}, -2);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].id, idNumber(1));
        EXPECT_EQ(clips[0].timelineStart, 0);
        EXPECT_NEAR(clips[0].timelineEnd, c.kept, 1e-12);
        EXPECT_EQ(clips[0].sourceStart, 3);
        EXPECT_EQ(clips[0].fadeIn, 0);
        EXPECT_EQ(clips[0].fadeOut, 0);
    }

    // Cutting a range over every key-sound piece leaves at most 0.15 s of source at the range start.
    const auto cut = removingTimelineRange({piece(1, 0, 1, 0), piece(2, 1, 2, 1)}, 0.5, 5, 0, 2);
    expectShapes(cut, {{1, 0, 0.5, 0}});
    const auto all = removingTimelineRange({piece(1, 0, 1, 0), piece(2, 1, 2, 1)}, 0, 5, 0, 2);
    expectShapes(all, {{1, 0, 0.15, 0}});
    const auto audio = removingTimelineRange(std::vector{audioClip(1, 1, 2)}, 0.5, 3);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].timelineStart, 0.5);
    EXPECT_DOUBLE_EQ(audio[0].timelineEnd, 0.65);
}

TEST(SliceRange, PiecesSplitByTheirOwnSpeed)
{
    ClipSegment fast = piece(1, 0, 8, 0, 2); // timeline 0...4
    fast.linksStartToPrevious = true;
    fast.keySoundVolume = 0.4;
    const auto out = removingTimelineRange({fast, piece(2, 8, 9, 4)}, 1, 2, 0, 10);
    expectShapes(out, {{1, 0, 2, 0, 2}, {-1, 4, 8, 1, 2}, {2, 8, 9, 3}}, {idNumber(1), idNumber(2)});
    EXPECT_FALSE(out[0].linksStartToPrevious);
    EXPECT_EQ(out[1].keySoundVolume, 0.4);
}

TEST(SliceRange, ShiftingPiecesMovesOnlyLaterOnes)
{
    const auto out = shiftingPieces({piece(1, 0, 1, 0), piece(2, 1, 2, 3.9995), piece(3, 2, 3, 5),
                                     piece(4, 3, 4, std::nullopt), piece(5, 4, 5, 4.5)},
                                    4, -4.6);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].timelineStart, 0);
    EXPECT_DOUBLE_EQ(*out[1].timelineStart, 0);
    EXPECT_NEAR(*out[2].timelineStart, 0.4, 1e-12);
    EXPECT_FALSE(out[3].timelineStart);
    EXPECT_EQ(out[4].timelineStart, 0);
}

TEST(SliceSpeed, LaterTimedContentFollowsThePieceEnd)
{
    RecordingProject project = threePieces();
    project.camera.isDetached = false;
    project.mediaOverlays = {overlay(4, 1), overlay(3.9995, 1), overlay(3.5, 1), overlay(1, 5)};
    project.audioTracks.back().clips = {audioClip(20, 1, 2), audioClip(21, 4, 5)};
    project.keySoundSegments = {keyPiece(30, 0, 4, 0, 1, 0.5), keyPiece(31, 4, 6, 4, 1, 0.9)};

    const auto faster = settingClipSpeed(project, idNumber(2), 2);
    ASSERT_TRUE(faster);
    expectShapes(faster->clipSegments, {{1, 0, 2, 0}, {2, 2, 4, 2, 2}, {3, 4, 6, 3}});
    const std::vector<Span> spans = overlaySpans(*faster);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0], (Span{3, 1}));
    EXPECT_NEAR(spans[1].start, 2.9995, 1e-12);
    EXPECT_EQ(spans[2], (Span{3.5, 1}));
    EXPECT_EQ(spans[3], (Span{1, 5}));
    const auto& music = faster->audioTracks.back().clips;
    EXPECT_EQ(music[0], project.audioTracks.back().clips[0]);
    EXPECT_EQ(music[1].timelineStart, 3);
    EXPECT_EQ(music[1].timelineEnd, 4);
    expectShapes(faster->keySoundSegments, {{30, 0, 4, 0}, {31, 4, 6, 3}});
    EXPECT_EQ(faster->cameraSegments, project.cameraSegments) << "the camera follows the Clip track";

    const auto limited = settingClipSpeed(project, idNumber(2), 8);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->clipSegments[1].speed, 4);
    EXPECT_EQ(limited->mediaOverlays[0].startTime, 2.5);
}

TEST(SliceSpeed, ASmallChangeMovesOnlyTheClipTrack)
{
    const RecordingProject project = threePieces();
    const auto changed = settingClipSpeed(project, idNumber(2), 1.0004); // end moves by 0.0008 s
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->clipSegments[1].speed, 1.0004);
    RecordingProject rest = *changed;
    rest.clipSegments = project.clipSegments;
    EXPECT_EQ(rest, project);

    EXPECT_FALSE(settingClipSpeed(project, idNumber(9), 2));
    RecordingProject noPieces = project;
    noPieces.clipSegments.clear();
    EXPECT_FALSE(settingClipSpeed(noPieces, noPieces.id, 2)) << "the implicit piece has a fresh id";
}

TEST(SliceSpeed, DetachedCameraGetsTheSpeedUnderTheSameSource)
{
    RecordingProject project = threePieces();
    project.cameraSegments.clear(); // derived first: one camera piece over source 0...6
    const auto changed = settingClipSpeed(project, idNumber(2), 2);
    ASSERT_TRUE(changed);
    // Split where the changed piece's source begins and ends; the part in between plays at 2x.
    expectShapes(changed->cameraSegments, {{-1, 0, 2, 0}, {-1, 2, 4, 2, 2}, {-1, 4, 6, 3}});

    project.media.camera.reset(); // no camera recording, no camera pieces: nothing to edit
    EXPECT_TRUE(settingClipSpeed(project, idNumber(2), 2)->cameraSegments.empty());
}

bool allFinite(const RecordingProject& p)
{
    const auto finitePieces = [](const std::vector<ClipSegment>& list) {
        return std::ranges::all_of(list, [](const ClipSegment& s) {
            return std::isfinite(s.sourceStart) && std::isfinite(s.sourceEnd) && std::isfinite(s.speed)
                   && std::isfinite(s.timelineStart.value_or(0));
        });
    };
    const bool overlays = std::ranges::all_of(p.mediaOverlays, [](const MediaOverlay& o) {
        return std::isfinite(o.startTime) && std::isfinite(o.duration);
    });
    const bool audio = std::ranges::all_of(p.audioTracks, [](const AudioTrack& t) {
        return std::ranges::all_of(t.clips, [](const AudioClip& c) {
            return std::isfinite(c.timelineStart) && std::isfinite(c.timelineEnd) && std::isfinite(c.sourceStart);
        });
    });
    return finitePieces(p.clipSegments) && finitePieces(p.cameraSegments) && finitePieces(p.keySoundSegments)
           && overlays && audio;
}

// A project that can no longer be saved loses every later edit: no edit may write a non-finite number.
TEST(SliceProject, OddNumbersNeverReachTheProject)
{
    const RecordingProject project = threePieces();
    // The same pieces with a gap at the start of the timeline (0...1) and one in the middle (3...4).
    RecordingProject gapped = threePieces();
    gapped.clipSegments = {piece(1, 0, 2, 1), piece(2, 2, 4, 4), piece(3, 4, 6, 6)};
    ASSERT_TRUE(closingGap(gapped, 0.5));
    ASSERT_TRUE(closingGap(gapped, 3.5));

    struct Case {
        double x;
        bool closesTheGapThere; // only a real place on the timeline names a gap
    };
    const Case cases[] = {{nan, false},  {inf, false},    {-inf, false},  {-1.0, true},
                          {0.0, true},   {1e300, false},  {-1e300, true}, {3.5, true}};
    for (const auto& [x, closes] : cases) {
        SCOPED_TRACE(x);
        if (const auto p = settingClipSpeed(project, idNumber(2), x)) {
            EXPECT_TRUE(allFinite(*p));
        }
        const auto closed = closingGap(gapped, x);
        EXPECT_EQ(closed.has_value(), closes);
        if (closed) {
            EXPECT_TRUE(allFinite(*closed));
        }
        for (const double end : {x, 3.0})
            EXPECT_TRUE(allFinite(rippleRemovingRange(project, project.clipSegments, std::min(x, end), end)));
    }
    EXPECT_EQ(rippleRemovingRange(project, project.clipSegments, 2, nan).mediaOverlays, project.mediaOverlays);
}

TEST(SliceProject, HasCutsOrTrims)
{
    struct Case {
        std::string name;
        TrimRange trim;
        double duration;
        bool withPieces;
        bool expected;
    };
    const std::vector<Case> cases{
        {"whole recording", {0, 20}, 20, false, false},
        {"trim start 0.002", {0.002, 20}, 20, false, true},
        {"trim start 0.0005", {0.0005, 20}, 20, false, false},
        {"trim end 0.0005 short", {0, 19.9995}, 20, false, false},
        {"trim end 0.002 short", {0, 19.998}, 20, false, true},
        {"duration 0", {2, 5}, 0, false, false},
        {"duration NaN", {2, 5}, nan, false, false},
        {"duration inf", {2, 5}, inf, false, false},
        {"duration 0 with pieces", {0, 20}, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = testing::sampleProject();
        project.trimRange = c.trim;
        project.clipSegments.clear();
        if (c.withPieces)
            project.keySoundSegments = {piece(1, 0, 1, 0)};
        EXPECT_EQ(hasCutsOrTrims(project, c.duration), c.expected);
    }

    RecordingProject project = testing::sampleProject();
    project.clipSegments.clear();
    project.audioTracks.push_back(musicTrack({audioClip(1, 0, 1)}));
    EXPECT_FALSE(hasCutsOrTrims(project, 20)) << "clips on output time are not cuts";
    project.audioTracks.front().clips = {audioClip(2, 0, 1)};
    EXPECT_TRUE(hasCutsOrTrims(project, 20)) << "clips on source time are";
    project.cameraSegments = {piece(3, 0, 1, 0)};
    project.audioTracks.front().clips.clear();
    EXPECT_TRUE(hasCutsOrTrims(project, nan));
}

TEST(KeySoundLoudnessRule, ReadBySourceTime)
{
    const std::vector<ClipSegment> pieces{keyPiece(1, 0, 2, 0, 1, 0.4), keyPiece(2, 2, 4, 2, 1, std::nullopt),
                                          keyPiece(3, 4, 6, 4, 1, 0.9, true), keyPiece(4, 8, 10, 9, 1, 0.2)};
    const TimelineMapper mapper(pieces, 0, 10);
    EXPECT_EQ(keySoundLoudness(mapper, pieces, 1), (Loudness{Loudness::Kind::own, 0.4}));
    EXPECT_EQ(keySoundLoudness(mapper, pieces, 3), (Loudness{Loudness::Kind::standard}));
    EXPECT_EQ(keySoundLoudness(mapper, pieces, 5), (Loudness{Loudness::Kind::silent}));
    EXPECT_EQ(keySoundLoudness(mapper, pieces, 7), (Loudness{Loudness::Kind::silent})) << "no piece holds it";
    EXPECT_EQ(keySoundLoudness(mapper, pieces, 9), (Loudness{Loudness::Kind::own, 0.2}));

    const TimelineMapper empty({}, 0, 10);
    EXPECT_EQ(keySoundLoudness(empty, {}, 7), (Loudness{Loudness::Kind::standard}));
    EXPECT_EQ(keySoundLoudness(empty, {}, 70), (Loudness{Loudness::Kind::standard}));
}

// Loudness of presses at every 0.05 s of the source that the project's Clip track shows.
std::vector<std::pair<double, Loudness>> loudnessUnderShownFootage(const RecordingProject& shown,
                                                                   const RecordingProject& keys)
{
    const TimelineMapper clips(shown.clipSegments, shown.trimRange.start, shown.trimRange.end);
    const TrimRange span = sourceSpan(keys);
    const TimelineMapper keyMapper(keys.keySoundSegments, span.start, span.end);
    std::vector<std::pair<double, Loudness>> out;
    for (double t = shown.trimRange.start + 0.025; t < shown.trimRange.end; t += 0.05) {
        const auto run = clips.runIndexForSource(t);
        if (run && !clips.runs()[*run].isGap)
            out.emplace_back(t, keySoundLoudness(keyMapper, keys.keySoundSegments, t));
    }
    return out;
}

TEST(SliceKeySounds, PressesUnderKeptFootageKeepTheirLoudness)
{
    // Clip A: source 0...10 at 2x (timeline 0...5); clip B: source 10...20 (timeline 5...15).
    // Deleting B with ripple cuts timeline 5...15, which on a key-sound track at speed 1 is source
    // 5...15 (not B's 10...20): cutting it there would silence the presses at 5...10 that A still shows.
    struct Case {
        std::string name;
        std::vector<ClipSegment> keySounds;
        bool keptAsTheyWere;
    };
    const std::vector<Case> cases{
        {"no key-sound pieces", {}, true},
        {"one piece at speed 1", {keyPiece(30, 0, 20, 0, 1, 0.5)}, true},
        {"pieces lined up with the clips", {keyPiece(30, 0, 10, 0, 2, 0.5), keyPiece(31, 10, 20, 5, 1, 0.9)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = testing::sampleProject();
        project.trimRange = {0, 20};
        project.clipSegments = {piece(1, 0, 10, 0, 2), piece(2, 10, 20, 5)};
        project.keyboardOverlaySettings.keySoundPack = KeySoundPack::topre;
        project.keySoundSegments = c.keySounds;

        const auto after = deletingClipPiece(project, idNumber(2), SliceDeleteMode::ripple);
        ASSERT_TRUE(after);
        const auto beforeCut = loudnessUnderShownFootage(*after, project);
        const auto afterCut = loudnessUnderShownFootage(*after, *after);
        ASSERT_EQ(beforeCut.size(), 200u); // every press under source 0...10
        EXPECT_EQ(afterCut, beforeCut);
        if (c.keptAsTheyWere)
            EXPECT_EQ(after->keySoundSegments, project.keySoundSegments);
        else
            expectShapes(after->keySoundSegments, {{30, 0, 10, 0, 2}});
    }
}

TEST(SliceKeySounds, AKeySoundTrackThatCannotBeCutStillMovesWithTheClips)
{
    // Clip A: source 0...10 at 2x (timeline 0...5); B: source 10...20 (5...15); C: source 20...30 (15...25).
    // Cutting timeline 5...15 out of the key-sound piece of source 0...20 would silence presses that A
    // still shows, so that piece stays; the piece of C's footage moves back with C.
    RecordingProject project = testing::sampleProject();
    project.trimRange = {0, 30};
    project.clipSegments = {piece(1, 0, 10, 0, 2), piece(2, 10, 20, 5), piece(3, 20, 30, 15)};
    project.keyboardOverlaySettings.keySoundPack = KeySoundPack::topre;
    project.keySoundSegments = {keyPiece(30, 0, 20, 0, 1, 0.5), keyPiece(31, 20, 30, 20, 1, 0.9)};

    const auto after = deletingClipPiece(project, idNumber(2), SliceDeleteMode::ripple);
    ASSERT_TRUE(after);
    expectShapes(after->clipSegments, {{1, 0, 10, 0, 2}, {3, 20, 30, 5}});
    expectShapes(after->keySoundSegments, {{30, 0, 20, 0}, {31, 20, 30, 10}});
    EXPECT_EQ(loudnessUnderShownFootage(*after, *after), loudnessUnderShownFootage(*after, project));
}

// Random Clip and key-sound tracks, every piece deleted with ripple: no press under footage still
// shown changes its loudness, and the Clip track loses exactly the piece's time.
TEST(SliceKeySounds, RandomTracksKeepLoudnessUnderKeptFootage)
{
    std::mt19937 random(20261213);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double speeds[] = {0.5, 1, 2};
    for (int round = 0; round < 60; ++round) {
        RecordingProject project = testing::sampleProject();
        project.trimRange = {0, 30};
        project.keyboardOverlaySettings.keySoundPack = KeySoundPack::blue;
        project.clipSegments.clear();
        project.keySoundSegments.clear();
        double source = 0;
        double timeline = 0;
        for (int n = 1; source < 26; ++n) {
            const double length = uniform(0.5, 4);
            const double speed = speeds[random() % 3];
            project.clipSegments.push_back(piece(n, source, source + length, timeline, speed));
            timeline += length / speed + (random() % 3 == 0 ? uniform(0, 1) : 0);
            source += length + (random() % 3 == 0 ? uniform(0, 2) : 0);
        }
        double keySource = 0;
        double keyTimeline = 0;
        for (int n = 100; round % 4 != 0 && keySource < 30; ++n) {
            const double length = uniform(1, 6);
            const double speed = speeds[random() % 3];
            const bool muted = random() % 4 == 0;
            project.keySoundSegments.push_back(
                keyPiece(n, keySource, keySource + length, keyTimeline, speed, uniform(0.1, 1), muted));
            keyTimeline += length / speed;
            keySource += length + (random() % 4 == 0 ? 1 : 0);
        }
        for (const auto& removed : project.clipSegments) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", piece " << numberOf(removed.id));
            const auto after = deletingClipPiece(project, removed.id, SliceDeleteMode::ripple);
            ASSERT_TRUE(after);
            EXPECT_EQ(loudnessUnderShownFootage(*after, *after), loudnessUnderShownFootage(*after, project));
            // The other pieces keep their source; those after the deleted one move back by its length.
            ASSERT_EQ(after->clipSegments.size(), project.clipSegments.size() - 1);
            for (const auto& kept : project.clipSegments) {
                if (kept.id == removed.id)
                    continue;
                const auto found = std::ranges::find(after->clipSegments, kept.id, &ClipSegment::id);
                ASSERT_NE(found, after->clipSegments.end());
                EXPECT_EQ(found->sourceStart, kept.sourceStart);
                EXPECT_EQ(found->sourceEnd, kept.sourceEnd);
                const double shift = *kept.timelineStart > *removed.timelineStart ? TimelineMapper::timelineLength(removed) : 0;
                EXPECT_NEAR(*found->timelineStart, *kept.timelineStart - shift, 1e-9);
            }
        }
    }
}

} // namespace
} // namespace pal
