#include "recorder/RecordControlView.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace pal {
namespace {

struct RecorderViewTest : ::testing::Test {
    RecorderViewTest()
    {
        fixture.withWindows({test::appWindow(7, "editor", "Notes"), test::appWindow(9, "browser", "Docs")});
        fixture.permissions.refresh();
        fixture.load();
        model.prepareOnAppear();
    }
    test::ScreenFixture fixture;
    RecorderScreenModel model{fixture.parts()};
};

TEST_F(RecorderViewTest, ThePresentationFollowsTheNavigationStateBothWays)
{
    RecorderView view(model, fixture.parts());
    view.show();
    ASSERT_NE(view.fullLayout(), nullptr);
    EXPECT_EQ(view.compactBar(), nullptr);

    QTest::mouseClick(view.fullLayout()->compactButton(), Qt::LeftButton);
    EXPECT_EQ(fixture.appState.recorderPresentation(), RecorderPresentation::compact);
    ASSERT_NE(view.compactBar(), nullptr);
    EXPECT_EQ(view.fullLayout(), nullptr);
    EXPECT_EQ(view.compactBar()->size(), QSize(620, 78));

    QTest::mouseClick(view.compactBar()->returnButton(), Qt::LeftButton);
    EXPECT_EQ(fixture.appState.recorderPresentation(), RecorderPresentation::full);
    ASSERT_NE(view.fullLayout(), nullptr);
}

// The main window builds the recorder's view before the screen appears, and the screen reads the
// last recording as it appears: the full layout offers it then, in either presentation it starts in.
TEST(RecorderViewAppearing, TheFullLayoutOffersTheLastRecordingReadAsTheScreenAppears)
{
    for (const bool startsCompact : {false, true}) {
        SCOPED_TRACE(startsCompact ? "compact first" : "full");
        test::ScreenFixture fixture;
        fixture.permissions.refresh();
        fixture.load();
        const std::filesystem::path package = std::filesystem::path(fixture.dir.path().toStdString()) / "Demo take 2.pallastrome";
        std::filesystem::create_directories(package);
        ASSERT_TRUE(fixture.recent.store().record(package).has_value());
        fixture.recent.reload();
        if (startsCompact)
            fixture.appState.setRecorderPresentation(RecorderPresentation::compact);
        RecorderScreenModel model{fixture.parts()};
        RecorderView view(model, fixture.parts());
        view.show();
        model.prepareOnAppear();
        if (startsCompact)
            fixture.appState.setRecorderPresentation(RecorderPresentation::full);
        QCoreApplication::processEvents(); // a layout put in a shown view shows a turn later
        ASSERT_NE(view.fullLayout(), nullptr);
        auto* reopen = static_cast<QAbstractButton*>(view.fullLayout()->reopenButton());
        EXPECT_TRUE(reopen->isVisible());
        EXPECT_EQ(reopen->text(), "Demo take 2");
    }
}

TEST_F(RecorderViewTest, TheRailOfTheFullLayoutTakesTheUserToTheChosenScreen)
{
    RecorderView view(model, fixture.parts());
    view.show();
    QTest::mouseClick(view.fullLayout()->rail()->button(RailDestination::projects), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<ProjectsScreen>(fixture.appState.screen()));
}

TEST_F(RecorderViewTest, CompactTilesAndTogglesActOnTheScreensChoices)
{
    fixture.appState.setRecorderPresentation(RecorderPresentation::compact);
    RecorderView view(model, fixture.parts());
    view.show();
    CompactRecorderBar* bar = view.compactBar();
    ASSERT_NE(bar, nullptr);

    // A window chosen in the popover reaches the compact record control.
    QTest::mouseClick(bar->sourceButton(CaptureSourceKind::window), Qt::LeftButton);
    EXPECT_EQ(model.sourceKind(), CaptureSourceKind::window);
    EXPECT_EQ(model.compactSourcePickerKind(), CaptureSourceKind::window);
    ASSERT_NE(bar->popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->popover()->bodyState() == "list"; }, 30000))
        << bar->popover()->bodyState().toStdString();
    QTest::mouseClick(bar->popover()->rows().front(), Qt::LeftButton);
    EXPECT_EQ(model.compactSourcePickerKind(), std::nullopt);
    ASSERT_TRUE(view.recordControl()->configuration().source);
    EXPECT_EQ(view.recordControl()->configuration().source, fixture.sources->selection());

    // The display tile picks the display under the pointer; the control then has no window.
    QTest::mouseClick(bar->sourceButton(CaptureSourceKind::display), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fixture.sources->selection() && fixture.sources->selection()->kind() == CaptureSourceKind::display; },
        30000));
    EXPECT_EQ(view.recordControl()->configuration().source, fixture.sources->selection());

    // Toggles: system audio flips; a refused microphone stays off.
    QTest::mouseClick(bar->toggles()->button(CompactInput::systemAudio), Qt::LeftButton);
    EXPECT_TRUE(model.inputOptions().systemAudio);
    EXPECT_TRUE(bar->toggles()->button(CompactInput::systemAudio)->isOn());
    fixture.refuse(PermissionKind::microphone);
    EXPECT_EQ(bar->toggles()->button(CompactInput::microphone)->permissionStatus(), PermissionStatus::denied);

    // While a recording runs the toggles are off limits.
    fixture.session.setState(RecordingLifecycleState{RecordingLifecycleState::Recording{}});
    EXPECT_FALSE(bar->toggles()->isEnabled());
}

} // namespace
} // namespace pal
