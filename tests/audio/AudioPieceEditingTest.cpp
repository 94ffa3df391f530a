#include "audio/AudioTimelineEngine.h"

#include "audio/AudioTestPieces.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace pal {
namespace {

using namespace audio_test;
namespace engine = AudioTimelineEngine;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

AudioClip looping(AudioClip c)
{
    c.loops = true;
    return c;
}

TEST(AudioPieceEditing, SplitNeedsMoreThanTheMinimumOnBothSides)
{
    struct Case {
        double time;
        bool splits;
    };
    const Case cases[] = {{0.15, false}, {0.16, true}, {5, true}, {9.84, true}, {9.86, false}, {-1, false},
                          {11, false},   {nan, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        AudioClip piece = clip(0, 10, 0);
        piece.fadeIn = 1;
        piece.fadeOut = 2;
        piece.linksStartToPrevious = true;
        AudioTrack t = track(AudioTimeBase::sourceLocked, {piece});
        const auto leftID = engine::splitClip(t, piece.id, c.time, std::nullopt, 10);
        EXPECT_EQ(leftID.has_value(), c.splits);
        if (!c.splits) {
            EXPECT_EQ(t.clips, std::vector{piece});
            continue;
        }
        ASSERT_EQ(t.clips.size(), 2u);
        AudioClip left = piece;
        left.id = *leftID;
        left.timelineEnd = c.time;
        left.fadeOut = 0;
        AudioClip right = piece;
        right.id = t.clips[1].id;
        right.timelineStart = c.time;
        right.sourceStart = c.time;
        right.fadeIn = 0;
        right.linksStartToPrevious.reset();
        EXPECT_EQ(t.clips, (std::vector{left, right}));
        EXPECT_NE(left.id, right.id);
        EXPECT_NE(left.id, piece.id);
        EXPECT_NE(right.id, piece.id);
    }
}

TEST(AudioPieceEditing, SplitStoresTheImplicitPieceFirst)
{
    AudioTrack t = track();
    const auto whole = engine::effectiveClips(t, 8.05, 8.0);
    ASSERT_EQ(whole.size(), 1u);

    // The implicit piece's id is new on every call, so this split can't find it, yet the track keeps it.
    EXPECT_FALSE(engine::splitClip(t, whole[0].id, 4, 8.05, 8.0));
    ASSERT_EQ(t.clips.size(), 1u);
    EXPECT_EQ(t.clips[0].timelineEnd, 8.05);

    const Uuid stored = t.clips[0].id;
    const auto left = engine::splitClip(t, stored, 4, 8.05, 8.0);
    ASSERT_TRUE(left);
    ASSERT_EQ(t.clips.size(), 2u);
    EXPECT_EQ(t.clips[0].id, *left);
    EXPECT_NE(t.clips[1].id, stored);
    EXPECT_EQ(t.clips[1].timelineEnd, 8.05);
}

TEST(AudioPieceEditing, SplitRightHalfSourceStopsAtTheFileEndOrWraps)
{
    const AudioClip plain = clip(0, 10, 2);
    AudioTrack t = track(AudioTimeBase::sourceLocked, {plain});
    ASSERT_TRUE(engine::splitClip(t, plain.id, 4, std::nullopt, 5));
    EXPECT_EQ(t.clips[1].sourceStart, 5.0);

    const AudioClip loop = looping(clip(0, 10, 2));
    AudioTrack l = track(AudioTimeBase::sourceLocked, {loop});
    ASSERT_TRUE(engine::splitClip(l, loop.id, 4, std::nullopt, 5));
    EXPECT_EQ(l.clips[1].sourceStart, 1.0);
}

TEST(AudioPieceEditing, TrimStart)
{
    struct Case {
        std::string name;
        AudioClip piece;
        double requested;
        std::optional<double> previousEnd;
        double start;
        double sourceStart;
    };
    const AudioClip plain = clip(4, 10, 0.5);
    const Case cases[] = {
        {"leftwards, source start floored at 0", plain, 2, std::nullopt, 2, 0},
        {"looping keeps its source start", looping(plain), 2, std::nullopt, 2, 0.5},
        {"not before 0 without a previous piece", plain, -3, std::nullopt, 0, 0},
        {"negative previous end counts as none", plain, -3, -1.0, 0, 0},
        {"NaN previous end counts as none", plain, -3, nan, 0, 0},
        {"not before the previous piece", plain, 1, 3.0, 3, 0},
        {"rightwards moves the source along", plain, 6, std::nullopt, 6, 2.5},
        {"keeps the minimum length", plain, 9.99, std::nullopt, 9.85, 6.35},
        {"NaN request", plain, nan, std::nullopt, 4, 0.5},
        {"previous piece past the limit", plain, 5, 9.9, 4, 0.5},
        {"short piece boxed in by its neighbour", clip(4, 4.1, 1), 3, 4.0, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip expected = c.piece;
        expected.timelineStart = c.start;
        expected.sourceStart = c.sourceStart;
        const AudioClip trimmed = engine::trimStart(c.piece, c.requested, c.previousEnd);
        EXPECT_EQ(trimmed.id, c.piece.id);
        EXPECT_DOUBLE_EQ(trimmed.timelineStart, c.start);
        EXPECT_DOUBLE_EQ(trimmed.sourceStart, c.sourceStart);
        expected.sourceStart = trimmed.sourceStart;
        expected.timelineStart = trimmed.timelineStart;
        EXPECT_EQ(trimmed, expected) << "nothing else changes";
    }
}

TEST(AudioPieceEditing, TrimEnd)
{
    struct Case {
        std::string name;
        AudioClip piece;
        double requested;
        std::optional<double> nextStart;
        double end;
    };
    const AudioClip plain = clip(2, 5, 1); // the 6 s file runs out at 7
    const Case cases[] = {
        {"stops where the file ends", plain, 20, std::nullopt, 7},
        {"looping is limited only by the next piece", looping(plain), 20, 8.0, 8},
        {"looping without a next piece", looping(plain), 20, std::nullopt, 20},
        {"not past the next piece", plain, 20, 6.0, 6},
        {"keeps the minimum length", plain, 2.05, std::nullopt, 2.15},
        {"NaN request", plain, nan, std::nullopt, 5},
        {"short piece boxed in by its neighbour", clip(2, 2.1, 1), 3, 2.1, 2.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip expected = c.piece;
        expected.timelineEnd = c.end;
        EXPECT_EQ(engine::trimEnd(c.piece, c.requested, c.nextStart, 6), expected);
    }
}

TEST(AudioPieceEditing, MoveCut)
{
    struct Case {
        std::string name;
        AudioClip previous;
        AudioClip next;
        double duration;
        double requested;
        double cut;
        double nextSourceStart;
    };
    const AudioClip a = clip(0, 5, 0);
    const AudioClip b = clip(5, 10, 5);
    const Case cases[] = {
        {"to the right", a, b, 10, 7, 7, 7},
        {"to the left", a, b, 10, 3, 3, 3},
        {"keeps the previous piece's minimum", a, b, 10, 0.1, 0.15, 0.15},
        {"keeps the next piece's minimum", a, b, 10, 9.95, 9.85, 9.85},
        {"previous file runs out", a, b, 6, 8, 6, 6},
        {"next file can't start before 0", a, clip(5, 10, 1), 10, 2, 4, 0},
        {"looping next piece wraps into the file", a, looping(clip(5, 10, 1)), 10, 2, 2, 8},
        {"looping previous piece isn't held by its file", looping(a), b, 6, 8, 8, 8},
        {"bounds cross", clip(0, 0.1, 0), clip(0.1, 0.2, 0.1), 10, 0.15, 0.1, 0.1},
        {"NaN request", a, b, 10, nan, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [previous, next] = engine::moveCut(c.previous, c.next, c.requested, c.duration);
        AudioClip expectedPrevious = c.previous;
        expectedPrevious.timelineEnd = c.cut;
        AudioClip expectedNext = c.next;
        expectedNext.timelineStart = c.cut;
        EXPECT_NEAR(next.sourceStart, c.nextSourceStart, 1e-12);
        expectedNext.sourceStart = next.sourceStart;
        EXPECT_EQ(previous, expectedPrevious);
        EXPECT_EQ(next, expectedNext);
    }
}

TEST(AudioPieceEditing, CutRemovalStatus)
{
    struct Case {
        std::string name;
        AudioClip first;
        AudioClip second;
        CutSide side;       // asked of the first piece after, or of the second before
        bool askLastOrFirst; // asks after the second or before the first instead
        AudioCutRemovalStatus status;
    };
    using enum AudioCutRemovalStatus;
    const AudioClip a = clip(0, 5, 0);
    const AudioClip b = clip(5, 10, 5);
    auto with = [](AudioClip c, auto change) {
        change(c);
        return c;
    };
    const Case cases[] = {
        {"after the last piece", a, b, CutSide::after, true, noPieceOnThatSide},
        {"before the first piece", a, b, CutSide::before, true, noPieceOnThatSide},
        {"a 0.002 s gap", a, clip(5.002, 10, 5.002), CutSide::after, false, notAdjacent},
        {"different parts of the file", a, clip(5, 10, 7), CutSide::after, false, notContinuous},
        {"loops differ", a, looping(b), CutSide::after, false, settingsDiffer},
        {"volume absent and present", a, with(b, [](AudioClip& c) { c.volume = 1.0; }), CutSide::after, false,
         settingsDiffer},
        {"mute differs", a, with(b, [](AudioClip& c) { c.isMuted = true; }), CutSide::after, false, settingsDiffer},
        {"fade-out at the cut", with(a, [](AudioClip& c) { c.fadeOut = 0.5; }), b, CutSide::after, false, fadeAtCut},
        {"fade-in at the cut", a, with(b, [](AudioClip& c) { c.fadeIn = 0.001; }), CutSide::before, false,
         fadeAtCut},
        {"inaudible fade", with(a, [](AudioClip& c) { c.fadeOut = 0.0009; }), b, CutSide::after, false, removable},
        {"equal volumes", with(a, [](AudioClip& c) { c.volume = 0.5; }), with(b, [](AudioClip& c) { c.volume = 0.5; }),
         CutSide::before, false, removable},
        {"touching within the tolerance", a, clip(5.0009, 10, 5.0009), CutSide::after, false, removable},
        {"a loop ending on the file end, next from 0", looping(clip(0, 10, 0)), looping(clip(10, 12, 0)),
         CutSide::after, false, removable},
        {"a loop ending on the file end, next from the end", looping(clip(0, 10, 0)), looping(clip(10, 12, 10)),
         CutSide::after, false, removable},
        {"a loop ending on the file end, next elsewhere", looping(clip(0, 10, 0)), looping(clip(10, 12, 5)),
         CutSide::after, false, notContinuous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTrack t = track(AudioTimeBase::sourceLocked, {c.first, c.second});
        const AudioClip& asked = (c.side == CutSide::after) != c.askLastOrFirst ? c.first : c.second;
        EXPECT_EQ(engine::cutRemovalStatus(t, asked.id, c.side, 10), c.status);
        const AudioTrack before = t;
        const auto joined = engine::removeCut(t, asked.id, c.side, 10);
        EXPECT_EQ(joined.has_value(), c.status == removable);
        if (!joined) {
            EXPECT_EQ(t, before) << "a refused join changes nothing";
        }
    }

    const AudioTrack empty = track();
    EXPECT_EQ(engine::cutRemovalStatus(empty, Uuid::random(), CutSide::after, 10), noPieceOnThatSide);
    const AudioTrack one = track(AudioTimeBase::sourceLocked, {a, b});
    EXPECT_EQ(engine::cutRemovalStatus(one, Uuid::random(), CutSide::after, 10), noPieceOnThatSide);
    EXPECT_FALSE(engine::isSourceContinuous(looping(a), b, 0)) << "a loop over a file without length";
}

TEST(AudioPieceEditing, SplitThenRejoinRestoresThePiece)
{
    const AudioClip before = clip(0, 1, 0);
    AudioClip piece = clip(1, 9, 0.5);
    piece.fadeIn = 0.3;
    piece.fadeOut = 0.7;
    piece.volume = 0.6;
    piece.linksStartToPrevious = true;
    const AudioClip after = clip(9, 12, 8.5);
    AudioTrack t = track(AudioTimeBase::sourceLocked, {before, piece, after});

    const auto left = engine::splitClip(t, piece.id, 4, std::nullopt, 20);
    ASSERT_TRUE(left);
    ASSERT_EQ(t.clips.size(), 4u);
    const Uuid right = t.clips[2].id;
    EXPECT_EQ(engine::cutRemovalStatus(t, *left, CutSide::after, 20), AudioCutRemovalStatus::removable);
    EXPECT_EQ(engine::removeCut(t, right, CutSide::before, 20), left);

    AudioClip restored = piece;
    restored.id = *left;
    EXPECT_EQ(t.clips, (std::vector{before, restored, after}));
}

TEST(AudioPieceEditing, WaveformColumns)
{
    const std::vector<float> peaks{0.1f, 0.2f, 0.3f, 0.4f}; // a 2 s file
    const AudioClip plain = clip(0, 4, 0);
    const AudioClip fromMiddle = clip(0, 1, 1);
    struct Case {
        std::string name;
        AudioClip piece;
        int column;
        int columns;
        float value;
    };
    const Case cases[] = {
        {"inside the file", plain, 0, 4, 0.2f},
        {"last stretch of the file", plain, 1, 4, 0.4f},
        {"past the file end", plain, 2, 4, 0.0f},
        {"looping wraps", looping(plain), 2, 4, 0.2f},
        {"looping wraps again", looping(plain), 3, 4, 0.4f},
        {"from a source start", fromMiddle, 0, 2, 0.3f},
        {"before the file start", clip(0, 1, -1), 0, 2, 0.0f},
        {"no columns", plain, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::waveformSample(c.column, c.columns, c.piece, peaks, 2.0), c.value);
    }
    EXPECT_EQ(engine::waveformSample(0, 4, plain, {}, 2.0), 0.0f);
    EXPECT_EQ(engine::waveformSample(0, 4, plain, peaks, 0.0), 0.0f);
}

} // namespace
} // namespace pal
