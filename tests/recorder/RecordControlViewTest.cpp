#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlView.h"
#include "recorder/ShutterButton.h"
#include "ui/controls/ButtonStyles.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using S = RecordingLifecycleState;
using test::FakeRecordingSession;
using Calls = std::vector<std::string>;

struct Fixture {
    FakeRecordingSession session;
    NotificationCenter notifications;
    Calls& calls = session.calls;
    std::vector<std::pair<std::filesystem::path, std::optional<RecordingCompletionReport>>> finished;
    std::vector<std::filesystem::path> revealed;
    std::unique_ptr<RecordControlView> view;

    explicit Fixture(std::optional<CaptureSource> source,
                     RecordControlView::Presentation presentation = RecordControlView::Presentation::shutter)
    {
        RecordControlView::Configuration configuration;
        configuration.source = std::move(source);
        configuration.presentation = presentation;
        configuration.frameRate = 30;
        configuration.countdownSeconds = 5;
        configuration.recordingsDirectory = "/tmp/recordings";
        configuration.hidesDesktopIcons = true;
        configuration.inputs.microphone = true;
        configuration.beforeStart = [this] { calls.push_back("beforeStart"); };
        configuration.onFinished = [this](const std::filesystem::path& package,
                                          const std::optional<RecordingCompletionReport>& report) {
            calls.push_back("onFinished");
            finished.emplace_back(package, report);
        };
        configuration.reveal = [this](const std::filesystem::path& package) { revealed.push_back(package); };
        view = std::make_unique<RecordControlView>(session, std::move(configuration), notifications);
        view->show();
    }
    // Puts the session into a state without letting the view see a change (as if it had been there all along).
    void enter(const S& state)
    {
        session.current = state;
        emit session.stateChanged();
        calls.clear();
    }
};

// Every state × chosen source present or absent × requested source present or absent.
TEST(RecordControlView, ToggleRuleOverEveryState)
{
    const CaptureSource chosen = test::displaySource(1);
    const CaptureSource requested = test::displaySource(2);
    for (const auto& [name, state] : test::allLifecycleStates()) {
        for (const bool hasChosen : {true, false}) {
            for (const bool hasRequested : {true, false}) {
                SCOPED_TRACE(name + (hasChosen ? " chosen" : " none chosen") + (hasRequested ? " requested" : ""));
                Fixture f(hasChosen ? std::optional(chosen) : std::nullopt);
                if (state.is<S::Finished>())
                    f.session.terminating = true; // keep the finished state in place for the toggle
                f.enter(state);
                f.view->handleToggle(hasRequested ? std::optional(requested) : std::nullopt);
                Calls expected;
                if (state.is<S::Recording>() || state.is<S::Paused>())
                    expected = {"stop"};
                else if ((state.is<S::Idle>() || state.is<S::Failed>()) && (hasChosen || hasRequested))
                    expected = {"reset", "beforeStart", std::string("start ") + (hasRequested ? "display-2" : "display-1")};
                EXPECT_EQ(f.calls, expected);
            }
        }
    }
}

TEST(RecordControlView, StartPassesTheControlsOwnChoices)
{
    Fixture f(test::displaySource(1));
    f.view->handleToggle();
    ASSERT_EQ(f.session.starts.size(), 1u);
    const RecordingStartRequest& start = f.session.starts.front();
    EXPECT_EQ(start.frameRate, 30);
    EXPECT_EQ(start.countdownSeconds, 5);
    EXPECT_EQ(start.recordingsDirectory, "/tmp/recordings");
    EXPECT_TRUE(start.hidesDesktopIcons);
    EXPECT_TRUE(start.inputs.microphone);
}

TEST(RecordControlView, ToggleRequestsAreHeardOnlyWhileShown)
{
    Fixture f(test::displaySource(1));
    f.notifications.post(AppNotifications::toggleRecordingRequested, toggleRequestUserInfo(test::displaySource(7)));
    EXPECT_EQ(f.calls, (Calls{"reset", "beforeStart", "start display-7"}));

    // A user info entry of another type is a request without a source: the chosen one is used.
    f.enter(S{S::Idle{}});
    f.notifications.post(AppNotifications::toggleRecordingRequested, {{"source", QStringLiteral("display-7")}});
    EXPECT_EQ(f.calls, (Calls{"reset", "beforeStart", "start display-1"}));

    f.enter(S{S::Idle{}});
    f.view->hide();
    f.notifications.post(AppNotifications::toggleRecordingRequested);
    EXPECT_TRUE(f.calls.empty());
}

TEST(RecordControlView, FinishedRecordingIsHandedOverUnlessQuitting)
{
    const RecordingCompletionReport report{{RecordingCompletionReport::Issue::lowDisk}};
    {
        Fixture f(test::displaySource(1));
        f.session.setState(S{S::Finished{"/tmp/A.pallastrome", report}});
        EXPECT_EQ(f.calls, (Calls{"onFinished", "reset"}));
        ASSERT_EQ(f.finished.size(), 1u);
        EXPECT_EQ(f.finished.front().first, "/tmp/A.pallastrome");
        EXPECT_EQ(f.finished.front().second, report);
        EXPECT_TRUE(f.session.state().is<S::Idle>());
    }
    {
        Fixture f(test::displaySource(1));
        f.session.terminating = true;
        f.session.setState(S{S::Finished{"/tmp/A.pallastrome", std::nullopt}});
        EXPECT_TRUE(f.calls.empty());
        EXPECT_TRUE(f.session.state().is<S::Finished>());
    }
    {
        Fixture f(test::displaySource(1));
        f.view->hide();
        f.session.setState(S{S::Finished{"/tmp/A.pallastrome", std::nullopt}});
        EXPECT_TRUE(f.calls.empty());
    }
}

TEST(RecordControlView, ShutterAndHintFollowTheState)
{
    Fixture f(std::nullopt);
    ShutterButton* shutter = f.view->shutterButton();
    EXPECT_FALSE(shutter->isEnabled());
    EXPECT_EQ(f.view->hintLabel()->text(), "Choose a source to begin");

    f.session.setState(S{S::Countdown{3}});
    EXPECT_EQ(shutter->phase(), ShutterPhase::countdown(3, 5));
    EXPECT_TRUE(f.view->cancelAction()->isVisible());
    QTest::mouseClick(f.view->cancelAction(), Qt::LeftButton);
    EXPECT_EQ(f.calls, (Calls{"discard"}));

    f.session.setState(S{S::Recording{61}});
    EXPECT_EQ(f.view->statusLabel()->text(), "01:01");
    EXPECT_EQ(shutter->accessibleName(), "Stop Recording");
    EXPECT_TRUE(shutter->isPulsing());

    f.session.setState(S{S::Finalizing{}});
    EXPECT_FALSE(shutter->isEnabled());
    EXPECT_FALSE(shutter->isPulsing());
    EXPECT_EQ(f.view->statusLabel()->text(), "Saving your recording…");
}

TEST(RecordControlView, FailureKeepingItsPackageOffersRevealAndRetry)
{
    Fixture f(test::displaySource(1));
    f.session.package = "/tmp/Kept.pallastrome";
    f.session.setState(S{S::Failed{"The recording couldn't be finalized. Its files were preserved for recovery."}});
    EXPECT_EQ(f.view->statusLabel()->text(), "The recording couldn't be finalized. Its files were preserved for recovery.");
    ASSERT_TRUE(f.view->revealAction()->isVisible());
    QTest::mouseClick(f.view->revealAction(), Qt::LeftButton);
    EXPECT_EQ(f.revealed, (std::vector<std::filesystem::path>{"/tmp/Kept.pallastrome"}));
    QTest::mouseClick(f.view->retryAction(), Qt::LeftButton);
    EXPECT_EQ(f.calls, (Calls{"retry"}));

    // Without a package the failure only shows the idle hint.
    f.session.package.reset();
    f.session.setState(S{S::Failed{"Not enough free disk space to start recording."}});
    EXPECT_FALSE(f.view->revealAction()->isVisible());
    EXPECT_EQ(f.view->hintLabel()->text(), "Start recording");
}

TEST(RecordControlView, CompactButtonStopsWhileRecordingAndKeepsItsLabel)
{
    Fixture f(test::displaySource(1), RecordControlView::Presentation::compact);
    PrimaryButton* button = f.view->compactButton();
    EXPECT_EQ(button->toolTip(), "Start recording");
    f.enter(S{S::Recording{3}});
    EXPECT_EQ(button->text(), "Record");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(f.calls, (Calls{"stop"}));

    Fixture none(std::nullopt, RecordControlView::Presentation::compact);
    EXPECT_FALSE(none.view->compactButton()->isEnabled());
    EXPECT_EQ(none.view->compactButton()->toolTip(), "Choose a source first");
}

TEST(RecordControlView, ReturnKeyToggles)
{
    Fixture f(test::displaySource(1));
    QApplication::setActiveWindow(f.view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
    QTest::keyClick(f.view.get(), Qt::Key_Return);
    EXPECT_EQ(f.calls, (Calls{"reset", "beforeStart", "start display-1"}));
}

} // namespace
} // namespace pal
