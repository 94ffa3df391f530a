#include "recording/IdleStretchSegmentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pal {
namespace {

constexpr float loud = 0.2f;
constexpr float quiet = 0.0f;

// Loudness windows of 0.05 s: `voiced` seconds of speech starting at `from`, silence elsewhere.
std::vector<float> speech(double totalSeconds, double from, double voiced)
{
    std::vector<float> rms(std::size_t(std::llround(totalSeconds / 0.05)), quiet);
    for (std::size_t k = 0; k < rms.size(); ++k) {
        const double t = double(k) * 0.05;
        if (t >= from - 1e-9 && t < from + voiced - 1e-9)
            rms[k] = loud;
    }
    return rms;
}

CursorEvent move(double t, double x = 0.5, double y = 0.5) { return {t, x, y, CursorType::arrow, CursorEventKind::move}; }
CursorEvent click(double t) { return {t, 0.5, 0.5, CursorType::arrow, CursorEventKind::leftClick}; }

const CameraStyle base{CameraShape::square, false, 0.85, 0.76, 0.22, 12};

TEST(IdleStretchSegmentation, PiecesTileTheTrimRangeAndGoFullScreenOverLongTalkingIdleStretches)
{
    struct Case {
        const char* name;
        std::vector<CursorEvent> events;
        std::vector<float> rms;
        double trimStart;
        double trimEnd;
        std::vector<TimeInterval> fullScreen; // the pieces that go full screen; the rest are plain
        std::size_t pieceCount;
    };
    // The pointer rests after a move at 0 s, so it is idle from 1.25 s; a click at 12 s ends that.
    const std::vector<CursorEvent> restingThenClick{move(0), click(12)};
    const Case cases[] = {
        {"7 s of speech strictly inside", restingThenClick, speech(20, 3, 7), 0, 20, {{3, 10}}, 3},
        {"exactly 5 s", restingThenClick, speech(20, 2, 5), 0, 20, {{2, 7}}, 3},
        // Idle 1.25 to 6.24 s and 7.49 to 12 s: both too short.
        {"4.99 s is too short", {move(0), click(6.24), click(12)}, speech(20, 0, 20), 0, 20, {{13.25, 20}}, 2},
        {"speech reaching the trim end", {move(0)}, speech(20, 10, 10), 0, 20, {{10, 20}}, 2},
        {"a trim start moves the first piece to timeline 0", restingThenClick, speech(20, 3, 7), 2, 20, {{3.25, 10}}, 3},
        {"no moves, clicks only", {click(1)}, speech(20, 3, 7), 0, 20, {}, 0},
        {"no loudness data", restingThenClick, {}, 0, 20, {}, 0},
        {"inverted trim range", restingThenClick, speech(20, 3, 7), 20, 0, {}, 0},
        {"no pointer events at all", {}, speech(20, 3, 7), 0, 20, {}, 0},
        {"speech while the pointer keeps moving", {move(0), move(2, 0.1), move(4, 0.9), move(6, 0.1), move(8, 0.9)},
         speech(10, 0, 10), 0, 10, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = segmentIdleStretches(c.events, c.rms, 0.001, 0.2, base, c.trimStart, c.trimEnd);
        ASSERT_EQ(pieces.size(), c.pieceCount);
        if (pieces.empty())
            continue;
        EXPECT_DOUBLE_EQ(pieces.front().sourceStart, c.trimStart);
        EXPECT_DOUBLE_EQ(*pieces.front().timelineStart, 0.0);
        EXPECT_DOUBLE_EQ(pieces.back().sourceEnd, c.trimEnd);
        std::vector<TimeInterval> fullScreen;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const ClipSegment& p = pieces[i];
            EXPECT_DOUBLE_EQ(*p.timelineStart, p.sourceStart - c.trimStart);
            EXPECT_EQ(p.speed, 1.0);
            if (i > 0) {
                EXPECT_DOUBLE_EQ(p.sourceStart, pieces[i - 1].sourceEnd);
            }
            EXPECT_EQ(p.cameraStyle.has_value(), p.cameraStyleIsAutomatic.has_value());
            if (p.cameraStyle) {
                CameraStyle expected = base;
                expected.isFullScreen = true;
                EXPECT_EQ(*p.cameraStyle, expected);
                EXPECT_TRUE(*p.cameraStyleIsAutomatic);
                fullScreen.push_back({p.sourceStart, p.sourceEnd});
            }
            EXPECT_FALSE(p.cropRegion || p.screenMotion3D || p.hidesCursor || p.systemAudioVolume || p.deviceAudioVolume
                         || p.microphoneVolume || p.linksStartToPrevious || p.keySoundVolume || p.keySoundIsMuted);
        }
        ASSERT_EQ(fullScreen.size(), c.fullScreen.size());
        for (std::size_t i = 0; i < fullScreen.size(); ++i) {
            EXPECT_NEAR(fullScreen[i].start, c.fullScreen[i].start, 1e-9);
            EXPECT_NEAR(fullScreen[i].end, c.fullScreen[i].end, 1e-9);
        }
    }
}

TEST(IdleStretchSegmentation, PausesOfUpTo30WindowsBetweenSpeechAreBridged)
{
    struct Case {
        std::size_t leading;
        std::size_t gap;
        std::vector<TimeInterval> expected;
    };
    const Case cases[] = {
        {0, 30, {{0, 4.5}}},
        {0, 31, {{0, 1.5}, {3.05, 4.55}}},
        // Silence before the first voiced window is never bridged, however short.
        {2, 30, {{0.1, 4.6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        std::vector<float> rms(c.leading, quiet);
        rms.insert(rms.end(), 30, loud);
        rms.insert(rms.end(), c.gap, quiet);
        rms.insert(rms.end(), 30, loud);
        rms.insert(rms.end(), 5, quiet); // trailing silence stays silence
        const auto intervals = speechIntervals(rms, 0.001, 0.2, 0, 100);
        ASSERT_EQ(intervals.size(), c.expected.size());
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_NEAR(intervals[i].start, c.expected[i].start, 1e-9);
            EXPECT_NEAR(intervals[i].end, c.expected[i].end, 1e-9);
        }
    }
}

TEST(IdleStretchSegmentation, ActivityIsAClickOrAMoveOfAtLeastTheDistanceFromTheReference)
{
    // The threshold is the larger of 0.008 and the smaller of a share of speech and a multiple of the floor.
    EXPECT_EQ(speechIntervals(std::vector<float>{0.0079f, 0.0081f}, 0, 1, 0, 1).size(), 1u);

    const std::vector<CursorEvent> events{
        move(1.0, 0.5, 0.5),   // the first move only sets the reference
        move(2.0, 0.503, 0.5), // exactly the distance: activity
        move(3.0, 0.5049, 0.5), move(4.0, 0.5058, 0.5), // creeping: never 0.003 from 0.503
        click(5.0),
        move(6.0, 0.9, 0.9), // at the trim end: ignored
        move(0.5, 0.1, 0.1), // before the trim start: ignored, though listed late
    };
    EXPECT_EQ(activityTimes(events, 1.0, 6.0), (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(idleIntervals(std::vector<double>{2.0, 5.0}, 1.0, 6.0),
              (std::vector<TimeInterval>{{3.25, 5.0}}));
    EXPECT_EQ(idleIntervals(std::vector<double>{1.5}, 0.0, 10.0), (std::vector<TimeInterval>{{1.25, 1.5}, {2.75, 10.0}}));
}

} // namespace
} // namespace pal
