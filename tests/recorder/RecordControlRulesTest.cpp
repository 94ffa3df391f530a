#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlRules.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using S = RecordingLifecycleState;
using test::allLifecycleStates;

TEST(RecordControlRules, ElapsedTimeIsWholeMinutesAndSeconds)
{
    const std::vector<std::pair<double, QString>> cases{
        {0, "00:00"}, {59.99, "00:59"}, {60, "01:00"}, {600, "10:00"}, {3725.9, "62:05"}, {6000, "100:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formattedElapsedTime(seconds), text) << seconds;
}

TEST(RecordControlRules, CountdownRingProgress)
{
    struct Case {
        int remaining, total;
        double progress;
    };
    for (const Case& c : std::vector<Case>{{3, 3, 0.0}, {2, 3, 1.0 / 3}, {1, 3, 2.0 / 3}, {0, 3, 1.0},
                                           {1, 1, 0.0}, {0, 0, 0.0}, {1, 0, -1.0}, {4, 3, -1.0 / 3}})
        EXPECT_DOUBLE_EQ(shutterCountdownProgress(c.remaining, c.total), c.progress) << c.remaining << "/" << c.total;
}

TEST(RecordControlRules, ShutterAccessibilityLabels)
{
    EXPECT_EQ(shutterAccessibilityLabel(ShutterPhase::idle()), "Start Recording");
    EXPECT_EQ(shutterAccessibilityLabel(ShutterPhase::recording()), "Stop Recording");
    EXPECT_EQ(shutterAccessibilityLabel(ShutterPhase::busy()), "Working");
    EXPECT_EQ(shutterAccessibilityLabel(ShutterPhase::countdown(2, 3)), "Starting in 2");
}

// Phase, enabled flag, toggle rule, status and hint for every state, with and without a chosen source.
TEST(RecordControlRules, EveryStateWithAndWithoutSource)
{
    using Hint = RecordHintLine::Kind;
    using Look = RecordStatusLine::Look;
    struct Expected {
        ShutterPhase phase;
        bool enabledWithSource, enabledWithout;
        ToggleAction action;
        RecordStatusLine status;
        RecordHintLine hintWithSource, hintWithout;
    };
    const RecordHintLine startHint{Hint::text, "Start recording"};
    const RecordHintLine chooseHint{Hint::text, "Choose a source to begin"};
    const RecordHintLine cancel{Hint::cancel, "Cancel"};
    const RecordStatusLine saving{Look::saving, "Saving your recording…"};
    const std::map<std::string, Expected> expected{
        {"idle", {ShutterPhase::idle(), true, false, ToggleAction::start, {}, startHint, chooseHint}},
        {"preparing", {ShutterPhase::busy(), true, true, ToggleAction::ignore, {}, cancel, cancel}},
        {"countdown", {ShutterPhase::countdown(2, 3), true, true, ToggleAction::ignore, {}, cancel, cancel}},
        {"recording",
         {ShutterPhase::recording(), true, true, ToggleAction::stop, {Look::elapsed, "00:12"},
          {Hint::text, "Click to stop"}, {Hint::text, "Click to stop"}}},
        {"paused",
         {ShutterPhase::recording(), true, true, ToggleAction::stop, {Look::paused, "Paused · 00:12"},
          {Hint::text, "Recording is paused"}, {Hint::text, "Recording is paused"}}},
        {"stopping", {ShutterPhase::busy(), false, false, ToggleAction::ignore, saving, {}, {}}},
        {"finalizing", {ShutterPhase::busy(), false, false, ToggleAction::ignore, saving, {}, {}}},
        {"finished", {ShutterPhase::idle(), true, true, ToggleAction::ignore, {}, {}, {}}},
        {"failed",
         {ShutterPhase::idle(), true, false, ToggleAction::start,
          {Look::failure, "Couldn't start recording. Check Screen Recording permission."}, startHint, chooseHint}},
    };
    for (const auto& [name, state] : allLifecycleStates()) {
        SCOPED_TRACE(name);
        const Expected& e = expected.at(name);
        EXPECT_EQ(shutterPhase(state, 3), e.phase);
        EXPECT_EQ(recordControlCanToggle(state, true), e.enabledWithSource);
        EXPECT_EQ(recordControlCanToggle(state, false), e.enabledWithout);
        EXPECT_EQ(toggleAction(state), e.action);
        EXPECT_EQ(recordStatusLine(state), e.status);
        EXPECT_EQ(recordHintLine(state, true, false), e.hintWithSource);
        EXPECT_EQ(recordHintLine(state, false, false), e.hintWithout);
    }
}

TEST(RecordControlRules, FailureWithKeptPackageOffersRevealAndRetry)
{
    const S failed{S::Failed{"The recording couldn't be finalized. Its files were preserved for recovery."}};
    EXPECT_EQ(recordHintLine(failed, true, true).kind, RecordHintLine::Kind::revealAndRetry);
    EXPECT_EQ(recordHintLine(failed, false, true).kind, RecordHintLine::Kind::revealAndRetry);
    // A kept package changes nothing in other states.
    EXPECT_EQ(recordHintLine(S{S::Idle{}}, true, true), (RecordHintLine{RecordHintLine::Kind::text, "Start recording"}));
}

TEST(RecordControlRules, CountdownTotalIsTheChosenCountdownAtLeastOne)
{
    EXPECT_EQ(shutterPhase(S{S::Countdown{3}}, 0), ShutterPhase::countdown(3, 1));
    EXPECT_EQ(shutterPhase(S{S::Countdown{3}}, -2), ShutterPhase::countdown(3, 1));
    EXPECT_EQ(shutterPhase(S{S::Countdown{1}}, 5), ShutterPhase::countdown(1, 5));
}

TEST(RecordControlRules, ToggleRequestCarriesOnlyACaptureSource)
{
    const CaptureSource source = test::displaySource(2);
    EXPECT_TRUE(toggleRequestUserInfo(std::nullopt).isEmpty());
    EXPECT_EQ(toggleRequestSource(toggleRequestUserInfo(source)), source);
    EXPECT_EQ(toggleRequestSource({}), std::nullopt);
    EXPECT_EQ(toggleRequestSource({{"source", QStringLiteral("display-2")}}), std::nullopt);
    EXPECT_EQ(toggleRequestSource({{"other", QVariant::fromValue(source)}}), std::nullopt);
}

TEST(RecordControlRules, IndicatorContentPerState)
{
    using Kind = RecordingIndicatorContent::Kind;
    const std::set<RecordingCompletionReport::Issue> lostMicrophone{RecordingCompletionReport::Issue::microphoneInterrupted};
    const std::map<std::string, RecordingIndicatorContent> expected{
        {"idle", {}},
        {"preparing", {Kind::preparing, 0, {}, false}},
        {"countdown", {Kind::countdown, 2, {}, false}},
        {"recording", {Kind::recording, 0, "00:12", true}},
        {"paused", {Kind::paused, 0, "00:12", false}}, // the warning is never shown while paused
        {"stopping", {Kind::saving, 0, {}, false}},
        {"finalizing", {Kind::saving, 0, {}, false}},
        {"finished", {}},
        {"failed", {}},
    };
    for (const auto& [name, state] : allLifecycleStates()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(recordingIndicatorContent(state, lostMicrophone), expected.at(name));
        EXPECT_EQ(showsRecordingIndicator(state), expected.at(name).kind != Kind::empty);
    }
    EXPECT_FALSE(recordingIndicatorContent(S{S::Recording{1}}, {}).showsInputWarning);
}

} // namespace
} // namespace pal
