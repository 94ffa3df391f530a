#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordingIndicatorView.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using S = RecordingLifecycleState;
using test::FakeRecordingSession;
using Calls = std::vector<std::string>;
using Issue = RecordingCompletionReport::Issue;

TEST(RecordingIndicatorView, ItemsPerState)
{
    const QString warning = RecordingIndicatorView::inputWarningToolTip;
    const std::map<std::string, QStringList> expected{
        {"idle", {}},
        {"preparing", {"progress", "Getting ready…"}},
        {"countdown", {"2", "Starting…"}},
        {"recording",
         {warning, "Recording", "00:12", "Add recording flag", "Pause recording", "Stop recording",
          "Discard and delete recording"}},
        // Paused: no warning even with a lost input, and the stop button is not announced by name.
        {"paused", {"Paused", "00:12", "Add recording flag", "Resume recording", "Stop recording", "Discard and delete recording"}},
        {"stopping", {"progress", "Saving…"}},
        {"finalizing", {"progress", "Saving…"}},
        {"finished", {}},
        {"failed", {}},
    };
    for (const auto& [name, state] : test::allLifecycleStates()) {
        SCOPED_TRACE(name);
        FakeRecordingSession session;
        session.warnings = {Issue::microphoneInterrupted};
        session.current = state;
        RecordingIndicatorView view(session);
        EXPECT_EQ(view.itemNames(), expected.at(name));
    }
}

TEST(RecordingIndicatorView, FollowsStateAndWarningChanges)
{
    FakeRecordingSession session;
    RecordingIndicatorView view(session);
    session.setState(S{S::Countdown{3}});
    EXPECT_EQ(view.itemNames().front(), "3");
    session.setState(S{S::Countdown{2}});
    EXPECT_EQ(view.itemNames().front(), "2");
    session.setState(S{S::Recording{59.99}});
    EXPECT_EQ(view.itemNames().mid(0, 2), (QStringList{"Recording", "00:59"}));
    session.setWarnings({Issue::cameraInterrupted});
    EXPECT_EQ(view.itemNames().front(), RecordingIndicatorView::inputWarningToolTip);
    session.setState(S{S::Recording{3725.9}});
    EXPECT_EQ(view.itemNames().at(2), "62:05");
}

TEST(RecordingIndicatorView, ButtonsDriveTheSession)
{
    FakeRecordingSession session;
    session.current = S{S::Recording{5}};
    RecordingIndicatorView view(session);
    view.show();
    for (const char* name : {"Add recording flag", "Pause recording", "Stop recording"}) {
        QAbstractButton* button = view.button(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    session.setState(S{S::Paused{5}});
    QTest::mouseClick(view.button("Resume recording"), Qt::LeftButton);
    EXPECT_EQ(session.calls, (Calls{"flag", "pause", "stop", "resume"}));
}

TEST(RecordingIndicatorView, DiscardActsOnlyAfterConfirmation)
{
    FakeRecordingSession session;
    session.current = S{S::Recording{5}};
    RecordingIndicatorView view(session);
    view.show();

    QTest::mouseClick(view.button("Discard and delete recording"), Qt::LeftButton);
    QMessageBox* box = view.discardConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), RecordingIndicatorView::discardTitle);
    EXPECT_EQ(box->informativeText(), RecordingIndicatorView::discardMessage);
    EXPECT_TRUE(session.calls.empty());
    box->button(QMessageBox::Cancel)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(session.calls.empty());

    QTest::mouseClick(view.button("Discard and delete recording"), Qt::LeftButton);
    box = view.discardConfirmation();
    ASSERT_NE(box, nullptr);
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == RecordingIndicatorView::discardButtonTitle)
            discard = button;
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(box->buttonRole(discard), QMessageBox::DestructiveRole);
    discard->click();
    EXPECT_EQ(session.calls, (Calls{"discard"}));
}

} // namespace
} // namespace pal
