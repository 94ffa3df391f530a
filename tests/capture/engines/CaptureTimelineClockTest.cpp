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
    // Once the pause is closed every time moves back by it, one stamped inside it included.
    for (const Case& c : {Case{9, 6.0}, Case{11, 8.0}, Case{14, 11.0}})
        EXPECT_EQ(clock.mapped(at(c.time)), c.mapped ? std::optional(at(*c.mapped)) : std::nullopt) << c.time;
    now = at(14);
    EXPECT_DOUBLE_EQ(clock.elapsed(origin), 11.0);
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
