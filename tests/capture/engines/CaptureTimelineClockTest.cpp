#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/CaptureConfiguration.h"

#include <gtest/gtest.h>

#include <thread>

namespace pal {
namespace {

HostTime at(double seconds)
{
    return HostTime::fromSeconds(seconds);
}

TEST(CaptureTimelineClock, PauseAtTenResumeAtThirteenLeavesThePauseOut)
{
    HostTime now = at(0);
    CaptureTimelineClock clock([&] { return now; });
    const HostTime origin = at(0);

    struct Case {
        double time;
        std::optional<double> mapped;
    };
    now = at(10);
    clock.pause();
    for (const Case& c : {Case{9, 9.0}, Case{10, std::nullopt}, Case{12.5, std::nullopt}})
        EXPECT_EQ(clock.mapped(at(c.time)), c.mapped ? std::optional(at(*c.mapped)) : std::nullopt) << c.time;

    // Elapsed holds still at the pause's start however long the pause lasts.
    for (const double t : {10.0, 11.0, 12.9}) {
        now = at(t);
        EXPECT_DOUBLE_EQ(clock.elapsed(origin), 10.0) << t;
    }

    now = at(13);
    clock.resume();
    // Once the pause is closed, later times move back by it; a time inside it still maps to nothing
    // and an earlier one stays (a writer may get to them only now).
    for (const Case& c : {Case{9, 9.0}, Case{11, std::nullopt}, Case{12.99, std::nullopt}, Case{13, 10.0}, Case{14, 11.0}})
        EXPECT_EQ(clock.mapped(at(c.time)), c.mapped ? std::optional(at(*c.mapped)) : std::nullopt) << c.time;
    now = at(14);
    EXPECT_DOUBLE_EQ(clock.elapsed(origin), 11.0);
}

// Pauses at 10-13 and 20-22, and a third one still open from 30: what was taken somewhere between
// two moments is kept only when no pause touches the stretch between them, and lands at the later
// moment less the pauses before it. An end inside a pause ends where that pause began.
TEST(CaptureTimelineClock, ContentTakenOverAStretchIsLeftOutWhenAPauseTouchesIt)
{
    CaptureTimelineClock clock;
    clock.pause(at(10));
    clock.resume(at(13));
    clock.pause(at(20));
    clock.resume(at(22));
    clock.pause(at(30));

    struct Case {
        double earliest;
        double latest;
        std::optional<double> mapped;
    };
    const Case cases[] = {
        {9.8, 9.9, 9.9},             // before every pause
        {9.9, 10.1, std::nullopt},   // asked for before the pause, handed over in it
        {12.9, 13.1, std::nullopt},  // asked for in the pause, handed over after it
        {9.0, 14.0, std::nullopt},   // across the whole pause
        {13.0, 13.2, 10.2},          // from the resume on
        {15.0, 19.0, 16.0},          // between the pauses: the first one only
        {22.5, 23.0, 18.0},          // after both
        {29.9, 30.0, std::nullopt},  // into the open pause
    };
    for (const Case& c : cases)
        EXPECT_EQ(clock.mappedSpan(at(c.earliest), at(c.latest)), c.mapped ? std::optional(at(*c.mapped)) : std::nullopt)
            << c.earliest << "-" << c.latest;

    for (const auto& [end, mapped] : {std::pair{11.0, 10.0}, {21.0, 17.0}, {25.0, 20.0}, {35.0, 25.0}})
        EXPECT_EQ(clock.mappedEnd(at(end)), at(mapped)) << end;
}

TEST(CaptureTimelineClock, RepeatedAndBackwardPauseCallsCountOnce)
{
    CaptureTimelineClock clock;
    EXPECT_EQ(clock.mapped(at(5)), at(5)); // a new clock maps every time to itself

    clock.pause(at(10));
    clock.pause(at(11)); // keeps the first start
    EXPECT_EQ(clock.mapped(at(10.5)), std::nullopt);
    clock.resume(at(13));
    clock.resume(at(20)); // no pause open: nothing added
    EXPECT_EQ(clock.mapped(at(14)), at(11));

    clock.pause(at(30));
    clock.resume(at(29)); // before the pause's start: adds zero, not a negative length
    EXPECT_EQ(clock.mapped(at(31)), at(28));
}

TEST(CaptureTimelineClock, ElapsedIsNeverNegative)
{
    CaptureTimelineClock clock;
    EXPECT_EQ(clock.elapsed(at(10), at(4)), 0.0);
    EXPECT_DOUBLE_EQ(clock.elapsed(at(10), at(12.5)), 2.5);
}

TEST(CaptureTimelineClock, MonotonicSourceAdvances)
{
    CaptureTimelineClock clock;
    const HostTime first = clock.now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(clock.now(), first);
}

TEST(CaptureConfiguration, EqualityComparesEveryFieldAndIgnoresSelectionOrder)
{
    const CaptureSource display{DisplaySource{1, 1920, 1080, "Display 1"}};
    const CaptureConfiguration base{display, 60, SystemAudioSelectedApplications{{"b", "a"}}, false};
    CaptureConfiguration reordered = base;
    reordered.systemAudioSelection = SystemAudioSelectedApplications{{"a", "b"}};
    EXPECT_EQ(base, reordered);

    CaptureConfiguration all = base;
    all.systemAudioSelection = SystemAudioAllApplications{};
    CaptureConfiguration emptySelection = base;
    emptySelection.systemAudioSelection = SystemAudioSelectedApplications{};
    EXPECT_NE(all, emptySelection);

    CaptureConfiguration otherRate = base;
    otherRate.frameRate = 30;
    CaptureConfiguration icons = base;
    icons.hidesDesktopIcons = true;
    EXPECT_NE(base, otherRate);
    EXPECT_NE(base, icons);
}

} // namespace
} // namespace pal
