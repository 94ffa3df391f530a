#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlView.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/screen/RecorderScreenModel.h"
#include "recorder/layout/LayoutFixtures.h"
#include "recorder/permissions/PermissionViews.h"
#include "support/LogLines.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace pal {
namespace {


std::optional<CaptureSource> window(std::uint32_t id, const char* app, const char* title)
{
    WindowSource source;
    source.id = id;
    source.title = title;
    source.applicationName = app;
    return CaptureSource{source};
}

TEST(CompactRecorderBar, HoldsFourSourcesFourInputsAndTheRecordControlAtItsFixedSize)
{
    test::ScreenFixture fixture;
    test::FakeRecordingSession session;
    CompactRecorderBar bar(*fixture.sources);
    RecordControlView::Configuration configuration;
    configuration.presentation = RecordControlView::Presentation::compact;
    bar.setRecordControl(new RecordControlView(session, configuration));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(bar.size(), QSize(620, 78));
    EXPECT_EQ(bar.controls()->findChildren<CompactSourceButton*>().size(), 4);
    EXPECT_EQ(bar.controls()->findChildren<CompactInputButton*>().size(), 4);
    EXPECT_TRUE(bar.controls()->isVisible());
    EXPECT_FALSE(bar.warning()->isVisible());
    // Everything fits inside the bar: nothing is pushed past its edges.
    for (QWidget* child : bar.findChildren<QWidget*>())
        // The record button's glow may reach beyond; the controls themselves may not.
        if (child->isVisible() && !child->isWindow() && !child->inherits("pal::Halo")) {
            const QRect placed(child->mapTo(&bar, QPoint(0, 0)), child->size());
            EXPECT_TRUE(QRect(0, 0, 620, 78).contains(placed))
                << child->metaObject()->className() << " at " << placed.x() << "," << placed.y() << " "
                << placed.width() << "x" << placed.height();
        }
}

TEST(CompactRecorderBar, WithoutScreenRecordingOnlyTheWayBackAndTheWarningShow)
{
    test::ScreenFixture fixture;
    CompactRecorderBar bar(*fixture.sources);
    bar.setScreenRecordingGranted(false);
    bar.show();
    EXPECT_FALSE(bar.controls()->isVisible());
    EXPECT_TRUE(bar.warning()->isVisible());
    EXPECT_TRUE(bar.returnButton()->isVisible());
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : bar.findChildren<QLabel*>())
            if (label->isVisible())
                all << label->text();
        return all;
    }();
    EXPECT_EQ(texts, QStringList{"Screen Recording permission is required"});
    QSignalSpy review(&bar, &CompactRecorderBar::reviewRequested);
    QSignalSpy back(&bar, &CompactRecorderBar::returnRequested);
    QTest::mouseClick(bar.reviewButton(), Qt::LeftButton);
    QTest::mouseClick(bar.returnButton(), Qt::LeftButton);
    EXPECT_EQ(review.count(), 1);
    EXPECT_EQ(back.count(), 1);
}

TEST(CompactRecorderBar, TheWindowPopoverShowsEachListingStateAndAChosenRowSelectsAndCloses)
{
    test::ScreenFixture fixture;
    CompactRecorderBar bar(*fixture.sources);
    bar.show();
    QSignalSpy pressed(&bar, &CompactRecorderBar::sourceKindPressed);

    // Never listed: the spinner shows until a listing finishes.
    bar.setSourcePickerKind(CaptureSourceKind::window);
    ASSERT_NE(bar.popover(), nullptr);
    EXPECT_EQ(bar.popover()->bodyState(), "loading");
    bar.setSourcePickerKind(std::nullopt);
    EXPECT_EQ(bar.popover(), nullptr);

    // The window button opens the popover and starts the first listing.
    fixture.withWindows({test::appWindow(7, "editor", "Notes — draft"), test::appWindow(9, "browser", "Docs")});
    QTest::mouseClick(bar.sourceButton(CaptureSourceKind::window), Qt::LeftButton);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).value<CaptureSourceKind>(), CaptureSourceKind::window);
    ASSERT_NE(bar.popover(), nullptr);
    EXPECT_EQ(bar.sourcePickerKind(), CaptureSourceKind::window);
    EXPECT_EQ(bar.popover()->title(), "Choose a Window");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.popover()->bodyState() == "list"; }, 30000))
        << bar.popover()->bodyState().toStdString();
    ASSERT_EQ(bar.popover()->rows().size(), 2);
    SelectableRow* first = nullptr;
    for (QWidget* row : bar.popover()->rows())
        if (static_cast<SelectableRow*>(row)->titleLabel()->text() == "Notes — draft")
            first = static_cast<SelectableRow*>(row);
    ASSERT_NE(first, nullptr);

    // Choosing a row selects that window and closes the popover.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(bar.sourcePickerKind(), std::nullopt);
    EXPECT_EQ(bar.popover(), nullptr);
    ASSERT_TRUE(fixture.sources->selection());
    EXPECT_EQ(fixture.sources->selection()->id(), "window-7");
    bar.setSourceKind(CaptureSourceKind::window);
    EXPECT_TRUE(bar.sourceButton(CaptureSourceKind::window)->hasSelection());
    EXPECT_FALSE(bar.sourceButton(CaptureSourceKind::display)->hasSelection());

    // A window opened since: choosing Window again lists the windows afresh.
    fixture.withWindows({test::appWindow(7, "editor", "Notes — draft"), test::appWindow(9, "browser", "Docs"),
                         test::appWindow(11, "terminal", "Shell")});
    QTest::mouseClick(bar.sourceButton(CaptureSourceKind::window), Qt::LeftButton);
    ASSERT_NE(bar.popover(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.popover()->rows().size() == 3; }, 30000))
        << bar.popover()->rows().size() << " rows";
    bar.setSourcePickerKind(std::nullopt);

    // Already listed: the popover shows what is there; with no windows left, the empty text after a reload.
    fixture.withWindows({});
    bar.setSourcePickerKind(CaptureSourceKind::window);
    EXPECT_EQ(bar.popover()->bodyState(), "list");
    QTest::mouseClick(bar.popover()->reloadButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.popover()->bodyState() == "empty"; }, 30000))
        << bar.popover()->bodyState().toStdString();
    EXPECT_TRUE(bar.popover()->findChild<QLabel*>() != nullptr);
    QStringList texts;
    for (QLabel* label : bar.popover()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("No windows found. Open an app, then try again."));

    // A failed listing reads in warning red.
    fixture.screen.content.reset();
    QTest::mouseClick(bar.popover()->reloadButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.popover()->bodyState() == "failed"; }, 30000))
        << bar.popover()->bodyState().toStdString();
    QLabel* failure = nullptr;
    for (QLabel* label : bar.popover()->findChildren<QLabel*>())
        if (label->text() == CaptureSourceListModel::failureMessage)
            failure = label;
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), QColor::fromRgbF(1.0, 0.36, 0.42));

    // Dismissed by the user (a click elsewhere closes a popup): the picker kind clears.
    bar.popover()->hide();
    EXPECT_EQ(bar.sourcePickerKind(), std::nullopt);
}

TEST(RecorderLayouts, TheRecordedSourceIsTheSelectionOnlyWhenItIsOfTheChosenKind)
{
    const auto chosen = window(3, "app", "Title");
    EXPECT_EQ(recordingSourceOfKind(chosen, CaptureSourceKind::window), chosen);
    EXPECT_EQ(recordingSourceOfKind(chosen, CaptureSourceKind::area), std::nullopt);
    EXPECT_EQ(recordingSourceOfKind(std::nullopt, CaptureSourceKind::window), std::nullopt);
}

TEST(FullRecorderLayout, HeaderStageAndChecklistFollowTheScreensState)
{
    test::ScreenFixture fixture;
    fixture.permissions.refresh();
    FullRecorderLayout layout(fixture.permissions, *fixture.sources);
    layout.resize(1600, 1000);
    layout.show();

    // Nothing selected yet.
    EXPECT_EQ(layout.subtitle(), "Pick something to record");
    EXPECT_EQ(layout.stageSummary()->title(), "Nothing selected yet");
    EXPECT_EQ(layout.stageSummary()->note(), "Choose a display, window, or connected device on the right.");
    EXPECT_EQ(layout.stageSummary()->symbol(), "square.dashed");
    EXPECT_FALSE(layout.reopenButton()->isVisible());
    EXPECT_TRUE(layout.compactButton()->isVisible());

    // A window chosen while the picker shows displays is not what the stage offers to record.
    fixture.sources->setSelection(window(4, "browser", "Release notes"));
    EXPECT_EQ(layout.stageSummary()->title(), "Nothing selected yet");

    // A selection and a recent project.
    layout.setSourceKind(CaptureSourceKind::window);
    layout.setCountdownSeconds(5);
    layout.setRecentProject(std::filesystem::path("/home/u/Videos/Pallastrome/Demo take 2.pallastrome"));
    EXPECT_EQ(layout.subtitle(), "Ready when you are");
    EXPECT_EQ(layout.stageSummary()->title(), "Release notes");
    EXPECT_EQ(layout.stageSummary()->note(), "Recording starts after a 5-second countdown.");
    EXPECT_EQ(layout.stageSummary()->symbol(), "macwindow");
    EXPECT_TRUE(layout.reopenButton()->isVisible());
    EXPECT_EQ(static_cast<QAbstractButton*>(layout.reopenButton())->text(), "Demo take 2");
    QSignalSpy reopen(&layout, &FullRecorderLayout::reopenRequested);
    QTest::mouseClick(layout.reopenButton(), Qt::LeftButton);
    ASSERT_EQ(reopen.count(), 1);
    EXPECT_EQ(reopen.at(0).at(0).value<std::filesystem::path>().filename(), "Demo take 2.pallastrome");

    // The stage follows the kind at once: another kind's tile shows nothing chosen yet, not the window.
    layout.setSourceKind(CaptureSourceKind::display);
    EXPECT_EQ(layout.stageSummary()->title(), "Nothing selected yet");
    EXPECT_EQ(layout.stageSummary()->symbol(), "square.dashed");
    EXPECT_EQ(layout.subtitle(), "Pick something to record");
    layout.setSourceKind(CaptureSourceKind::window);
    EXPECT_EQ(layout.stageSummary()->title(), "Release notes");

    // While recording both header buttons go.
    layout.setCoordinatorIdle(false);
    EXPECT_FALSE(layout.reopenButton()->isVisible());
    EXPECT_FALSE(layout.compactButton()->isVisible());
    layout.setCoordinatorIdle(true);

    // The live camera takes the summary's place only with a preview handed in and switched on.
    layout.setShowsLiveCamera(true);
    EXPECT_TRUE(layout.stageSummary()->isVisible());
    layout.setCameraPreview(new QWidget);
    EXPECT_TRUE(layout.liveCamera()->isVisible());
    EXPECT_FALSE(layout.stageSummary()->isVisible());
    layout.setShowsLiveCamera(false);
    EXPECT_TRUE(layout.stageSummary()->isVisible());

    // Without screen recording the checklist replaces stage and sidebar, and the compact button goes.
    fixture.refuse(PermissionKind::screenRecording);
    EXPECT_TRUE(layout.permissionChecklist()->isVisible());
    EXPECT_FALSE(layout.workingArea()->isVisible());
    EXPECT_FALSE(layout.compactButton()->isVisible());
    fixture.probes.answers[PermissionKind::screenRecording] = PermissionStatus::granted;
    fixture.permissions.refresh();
    EXPECT_TRUE(layout.workingArea()->isVisible());
}

TEST(FullRecorderLayout, WhatTheDesktopCantDoShowsUnderTheRecordControl)
{
    struct Case {
        bool pointerInPictures;
        bool shortcutsNeedFocus;
        int notes;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
    for (const Case& c : cases) {
        const QStringList notes = desktopRecordingNotes(c.pointerInPictures, c.shortcutsNeedFocus);
        EXPECT_EQ(notes.size(), c.notes);
        EXPECT_EQ(notes.join(' ').contains("cursor effects"), c.pointerInPictures);
        EXPECT_EQ(notes.join(' ').contains("only while Pallastrome has the focus"), c.shortcutsNeedFocus);
    }
    test::ScreenFixture fixture;
    fixture.permissions.refresh();
    FullRecorderLayout layout(fixture.permissions, *fixture.sources);
    layout.resize(1600, 1000);
    layout.show();
    {
        // Where the desktop can do everything the recorder starts with no note.
        testing::LogLines log;
        layout.setDesktopNotes({});
        EXPECT_EQ(log.lines(), QStringList()) << "no note, no size Qt refuses";
    }
    EXPECT_FALSE(layout.desktopNotes()->isVisible());
    layout.setDesktopNotes(desktopRecordingNotes(true, true));
    EXPECT_TRUE(layout.desktopNotes()->isVisible());
    EXPECT_TRUE(layout.desktopNotes()->text().contains("cursor effects"));
    layout.setDesktopNotes({});
    EXPECT_FALSE(layout.desktopNotes()->isVisible());

    // The compact bar has no room for the text: its info button tells it, and only where there are notes.
    CompactRecorderBar bar(*fixture.sources);
    bar.show();
    EXPECT_FALSE(bar.desktopNotesButton()->isVisible());
    bar.setDesktopNotes(desktopRecordingNotes(false, true));
    EXPECT_TRUE(bar.desktopNotesButton()->isVisible());
    EXPECT_TRUE(bar.desktopNotesButton()->toolTip().contains("only while Pallastrome has the focus"));
    QTest::mouseClick(bar.desktopNotesButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 30000));
    EXPECT_EQ(QToolTip::text(), bar.desktopNotesButton()->toolTip());
}

TEST(FullRecorderLayout, SummaryTextsPerSource)
{
    IOSDevice phone;
    phone.name = "Ana's phone";
    IOSDevice named = phone;
    named.marketingName = "iPhone 15";
    AreaSource area;
    area.displayName = "Area 800×600";
    DisplaySource display;
    display.displayName = "Display 1 (1920×1080)";
    struct Case {
        CaptureSource source;
        const char* title;
        const char* symbol;
    };
    const Case cases[] = {{{phone}, "Ana's phone", "iphone"},
                          {{named}, "iPhone 15", "iphone"},
                          {{area}, "Area 800×600", "crop"},
                          {{display}, "Display 1 (1920×1080)", "display"}};
    for (const Case& c : cases) {
        EXPECT_EQ(sourceSummaryTitle(c.source), c.title);
        EXPECT_EQ(sourceSummarySymbol(c.source), c.symbol);
    }
}

TEST(FullRecorderLayout, TheRailReportsChoicesAndTheEditorWaitsForAProject)
{
    test::ScreenFixture fixture;
    fixture.permissions.refresh();
    FullRecorderLayout layout(fixture.permissions, *fixture.sources);
    layout.resize(1600, 1000);
    layout.show();
    QSignalSpy chosen(&layout, &FullRecorderLayout::railSelected);
    EXPECT_TRUE(layout.rail()->button(RailDestination::record)->isActive());
    EXPECT_FALSE(layout.rail()->button(RailDestination::editor)->isEnabled());
    QTest::mouseClick(layout.rail()->button(RailDestination::settings), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<RailDestination>(), RailDestination::settings);
    layout.setEditorAvailable(true);
    EXPECT_TRUE(layout.rail()->button(RailDestination::editor)->isEnabled());
}

} // namespace
} // namespace pal
