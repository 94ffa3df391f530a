// The panel around the lanes, on an open project of a real recording: the ruler's scrub and flags,
// the transport bar's edit, playback and zoom controls with their help texts and keys, and the
// panel's own height.
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "appstate/AppSettingsStore.h"
#include "editor/context/EditorPlugIns.h"
#include "editor/screen/EditorView.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"

#include <QHBoxLayout>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using namespace testing;
using Slot = EditorSelection::Slot;

RecordingProject piecesProject()
{
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(4, 8, 4), piece(8, 12, 8)};
    return project;
}

TEST(RulerViewTest, APressAndReleaseWithoutMovingScrubsThereAndResumesPlayback)
{
    OpenPanel panel(piecesProject(), 12);
    TimelineRulerView& ruler = panel.panel->ruler();
    EditorViewModel& model = panel.model();
    model.play();
    ASSERT_TRUE(panel.waitUntil([&] { return model.isPlaying(); }));
    const double x = ruler.stripLeft() + panel.panel->geometry().xForTime(6);
    sendMouse(ruler, QEvent::MouseButtonPress, QPointF(x, 15));
    EXPECT_TRUE(model.isScrubbing());
    EXPECT_FALSE(model.isPlaying());
    EXPECT_NEAR(model.currentTime(), 6, 1e-9);
    EXPECT_TRUE(ruler.isAutoScrolling()) << "the edge timer runs for the whole drag";
    sendMouse(ruler, QEvent::MouseButtonRelease, QPointF(x, 15));
    EXPECT_FALSE(model.isScrubbing());
    EXPECT_FALSE(ruler.isAutoScrolling());
    EXPECT_TRUE(panel.waitUntil([&] { return model.isPlaying(); })) << "playback resumes after the scrub";
    model.pause();
}

TEST(RulerViewTest, FlagsSeekWhenClickedAndDeletingOneIsAnUndoStepNamedEditAfterTheDelay)
{
    RecordingProject project = piecesProject();
    // The second flag lies in a part of the recording that is cut away: it shows at the piece's edge.
    project.clipSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(6, 12, 4)};
    project.recordingFlags = std::vector<RecordingFlag>{{Uuid::random(), 2.5}, {Uuid::random(), 5.5}};
    OpenPanel panel(project, 12);
    TimelineRulerView& ruler = panel.panel->ruler();
    const auto flagPoint = [&](double t) {
        return ruler.flagRect({Uuid(), t}).center();
    };
    click(ruler, flagPoint(2.5));
    EXPECT_NEAR(panel.model().currentTime(), 2.5, 1e-9);
    EXPECT_FALSE(panel.model().isScrubbing()) << "a flag's click is its own, not a scrub";

    const QStringList offered = chooseFromContextMenu(ruler, flagPoint(4), QStringLiteral("Delete Flag"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Delete Flag")});
    ASSERT_EQ(panel.project().recordingFlags.size(), 1u);
    EXPECT_DOUBLE_EQ(panel.project().recordingFlags[0].timestamp, 2.5);
    panel.clock.advance(399ms);
    EXPECT_EQ(panel.undoSteps(), 0u);
    panel.clock.advance(1ms);
    EXPECT_EQ(panel.undoSteps(), 1u);
    EXPECT_EQ(panel.document().undoActionName(), "Edit");
}

class TransportTest : public ::testing::Test {
protected:
    void open(RecordingProject project, double seconds = 12)
    {
        m_panel = std::make_unique<OpenPanel>(project, seconds);
    }
    OpenPanel& panel() { return *m_panel; }
    TimelineTransportBar& bar() { return m_panel->panel->transportBar(); }
    TransportActions& actions() { return bar().actions(); }
    void select(Slot slot, std::optional<Uuid> id) { m_panel->selection().setSelected(slot, id); }

    std::unique_ptr<OpenPanel> m_panel;
};

TEST_F(TransportTest, DeleteTakesOneKindOfBlockAPressAndSaysWhatItWillDo)
{
    RecordingProject project = piecesProject();
    project.zoomEvents = std::vector<ZoomEvent>{zoom(1, 2, 3, 2.0)};
    open(project);
    QAbstractButton& remove = bar().deleteButton();
    EXPECT_FALSE(remove.isEnabled());
    EXPECT_EQ(remove.toolTip(), QStringLiteral("Select a zoom, overlay, audio piece, or split clip piece to delete it"));

    const Uuid middle = project.clipSegments[1].id;
    select(Slot::zoom, project.zoomEvents[0].id);
    select(Slot::clipPiece, middle);
    EXPECT_EQ(remove.toolTip(), QStringLiteral("Delete the selected block (Backspace)"));
    remove.click();
    EXPECT_TRUE(panel().project().zoomEvents.empty());
    EXPECT_EQ(panel().project().clipSegments.size(), 3u);
    EXPECT_FALSE(panel().selection().selectedZoomID().has_value());
    EXPECT_EQ(panel().selection().selectedSegmentID(), middle);
    EXPECT_EQ(panel().undoSteps(), 0u) << "a zoom's deletion waits for the checkpoint timer";
    panel().clock.advance(400ms);
    EXPECT_EQ(panel().document().undoActionName(), "Delete Zoom");
    EXPECT_EQ(remove.toolTip(),
              QStringLiteral("Ripple Delete (Backspace) \u2014 Closes the gap \u2014 the rest of the timeline slides back "
                             "and the edit gets shorter. Press Alt+Backspace to delete, leave gap instead."));
    remove.click();
    ASSERT_EQ(panel().project().clipSegments.size(), 2u);
    EXPECT_DOUBLE_EQ(*panel().project().clipSegments[1].timelineStart, 4) << "rippled";
    EXPECT_FALSE(panel().selection().selectedSegmentID().has_value());
    EXPECT_EQ(panel().undoSteps(), 2u) << "the piece's deletion is its own step at once";
    EXPECT_EQ(bar().undoButton().toolTip(), QStringLiteral("Undo Delete Clip"));

    // The other mode first when chosen in Settings, and a rebinding shows at once.
    ASSERT_TRUE(panel().fixture.appSettings.setSliceDeleteMode(SliceDeleteMode::lift).has_value());
    panel().fixture.shortcuts.setKeyboardBinding(KeyboardShortcutBinding("\x7f", ShortcutModifiers{ShortcutModifiers::control}),
                                                 ShortcutAction::rippleDeleteSlice);
    select(Slot::clipPiece, panel().project().clipSegments[0].id);
    EXPECT_EQ(remove.toolTip(),
              QStringLiteral("Delete, Leave Gap (Backspace) \u2014 Leaves the removed span blank \u2014 the edit keeps its "
                             "current length. Press Super+Backspace to ripple delete instead."));
}

TEST_F(TransportTest, AnAudioPieceIsDeletedWhereTheTrackAllowsIt)
{
    RecordingProject project = piecesProject();
    AudioTrack microphone = audioTrack("Mic", AudioTrackKind::microphone, AudioTimeBase::sourceLocked);
    microphone.clips = std::vector<AudioClip>{audioClip(0, 12)};
    AudioTrack music = audioTrack("Music", AudioTrackKind::imported, AudioTimeBase::outputLocked);
    music.clips = std::vector<AudioClip>{audioClip(1, 5)};
    project.audioTracks = std::vector<AudioTrack>{microphone, music};
    open(project);
    select(Slot::audioTrack, microphone.id);
    select(Slot::audioClip, microphone.clips[0].id);
    EXPECT_FALSE(bar().deleteButton().isEnabled()) << "the only piece of a recorded track stays";
    select(Slot::audioTrack, music.id);
    select(Slot::audioClip, music.clips[0].id);
    ASSERT_TRUE(bar().deleteButton().isEnabled());
    bar().deleteButton().click();
    ASSERT_EQ(panel().project().audioTracks.size(), 1u);
    EXPECT_EQ(panel().project().audioTracks[0].id, microphone.id);
    EXPECT_FALSE(panel().selection().selectedAudioClipID().has_value());
    EXPECT_FALSE(panel().selection().selectedAudioTrackID().has_value());
    EXPECT_EQ(panel().undoSteps(), 1u);
}

TEST_F(TransportTest, TheZoomButtonsStepByHalfAgainAndTheSliderGivesTheLowLevelsMostOfItsTravel)
{
    open(piecesProject());
    ASSERT_GT(actions().maxZoom(), 6);
    EXPECT_FALSE(bar().zoomOutButton().isEnabled());
    EXPECT_TRUE(static_cast<GlassIconButton&>(bar().fitButton()).isActive());
    std::vector<double> levels;
    for (int i = 0; i < 4; ++i) {
        bar().zoomInButton().click();
        levels.push_back(panel().panel->zoom().zoomLevel());
    }
    EXPECT_EQ(levels, (std::vector<double>{1.5, 2.25, 3.375, 5.0625}));
    EXPECT_TRUE(bar().zoomOutButton().isEnabled());
    EXPECT_FALSE(static_cast<GlassIconButton&>(bar().fitButton()).isActive());
    bar().fitButton().click();
    EXPECT_DOUBLE_EQ(panel().panel->zoom().zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(panel().panel->zoom().scrollX(), 0);

    EXPECT_DOUBLE_EQ(TransportActions::zoomLevelAtSliderPosition(0.5, 400), 100.75);
    EXPECT_NEAR(TransportActions::zoomLevelAtSliderPosition(0.1, 400), 4.99, 1e-12);
    EXPECT_DOUBLE_EQ(TransportActions::sliderPosition(100.75, 400), 0.5);
    EXPECT_DOUBLE_EQ(TransportActions::zoomLevelAtSliderPosition(0.7, 1), 1);
    emit bar().zoomSlider().valueEdited(1.0);
    EXPECT_DOUBLE_EQ(panel().panel->zoom().zoomLevel(), actions().maxZoom());
    EXPECT_FALSE(bar().zoomInButton().isEnabled());
}

TEST_F(TransportTest, StepsMoveByTheRecordedFrameOrAWholeSecondWithoutIt)
{
    for (const auto& [fps, step] : {std::pair{std::int64_t(60), 1.0 / 60}, {std::int64_t(0), 1.0}}) {
        SCOPED_TRACE(fps);
        RecordingProject project = piecesProject();
        project.source.fps = fps;
        open(project);
        panel().model().seek(5);
        actions().stepBy(actions().frameStep());
        EXPECT_NEAR(panel().model().currentTime(), 5 + step, 1e-9);
    }
    actions().skipBackward();
    actions().skipBackward();
    EXPECT_DOUBLE_EQ(panel().model().currentTime(), 0);
    actions().jumpToEnd();
    EXPECT_DOUBLE_EQ(panel().model().currentTime(), 12);
}

TEST_F(TransportTest, NoControlOrTimeLiesOverAnotherWhereTheBarIsNarrow)
{
    open(piecesProject());
    // Narrower than about 1000 the playback group reaches into the timecode's frame, whose surface is
    // opaque; from about 760 (the editor's default window) its buttons close up to stay clear of the
    // time; about 530 is what the smallest editor window leaves, where controls have to go.
    for (const int barWidth : {1000, 760, 740, 640, 530, bar().minimumSizeHint().width()}) {
        SCOPED_TRACE(barWidth);
        panel().window->resize(panel().window->width() + barWidth - bar().width(), panel().window->height());
        panel().settle();
        ASSERT_EQ(bar().width(), barWidth);
        const std::pair<const char*, QWidget*> playback[] = {
            {"back", &bar().skipBackwardButton()}, {"start", &bar().jumpToStartButton()},
            {"play", &bar().playButton()},         {"end", &bar().jumpToEndButton()},
            {"forward", &bar().skipForwardButton()}};
        std::vector<std::pair<const char*, QWidget*>> controls{
            {"undo", &bar().undoButton()},       {"redo", &bar().redoButton()},     {"delete", &bar().deleteButton()},
            {"clear trim", &bar().clearTrimButton()}, {"cut", &bar().cutToolButton()}, {"zoom out", &bar().zoomOutButton()},
            {"slider", &bar().zoomSlider()},     {"zoom in", &bar().zoomInButton()}, {"fit", &bar().fitButton()}};
        controls.insert(controls.end(), std::begin(playback), std::end(playback));
        PlaybackTimecodeView& time = bar().timecode();
        const int textWidth = int(std::ceil(time.textWidth()));
        const QRect text(time.width() - textWidth, 0, textWidth, time.height());
        const QRect textInBar = time.isVisible() ? QRect(time.mapTo(&bar(), text.topLeft()), text.size()) : QRect();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, control] = controls[i];
            SCOPED_TRACE(name);
            if (barWidth == 1000)
                EXPECT_TRUE(control->isVisible()) << "every control shows where there is room";
            if (!control->isVisible())
                continue;
            const QRect area(control->mapTo(&bar(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(bar().rect().contains(area)) << "not cut off";
            EXPECT_FALSE(area.intersects(textInBar)) << "clear of the time";
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                if (controls[j].second->isVisible())
                    EXPECT_FALSE(area.intersects(QRect(controls[j].second->mapTo(&bar(), QPoint(0, 0)), controls[j].second->size())))
                        << "clear of " << controls[j].first;
        }
        for (QWidget* kept : {static_cast<QWidget*>(&bar().jumpToStartButton()), static_cast<QWidget*>(&bar().playButton()),
                              static_cast<QWidget*>(&bar().jumpToEndButton()), static_cast<QWidget*>(&bar().zoomInButton())})
            EXPECT_TRUE(kept->isVisible());

        // And on the screen: the timecode's opaque frame paints over no playback button.
        QWidget& whole = *panel().panel;
        const auto shownWithout = [&](QWidget& left) {
            left.hide();
            const QImage image = whole.grab().toImage();
            left.show();
            return image;
        };
        const QImage shown = whole.grab().toImage();
        const QImage withoutTimecode = time.isVisible() ? shownWithout(time) : shown;
        const qreal ratio = shown.devicePixelRatio();
        const auto pixels = [&](const QImage& image, QWidget& widget, QRect rect) {
            return image.copy(QRect(widget.mapTo(&whole, rect.topLeft()) * ratio, rect.size() * ratio));
        };
        for (const auto& [name, button] : playback) {
            SCOPED_TRACE(name);
            if (button->isVisible())
                EXPECT_EQ(pixels(shown, *button, button->rect()), pixels(withoutTimecode, *button, button->rect()))
                    << "the button is drawn whole over the timecode's frame";
        }
    }
    const QWidget& play = bar().playButton();
    panel().window->resize(panel().window->width() + 1000 - bar().width(), panel().window->height());
    panel().settle();
    EXPECT_TRUE(bar().zoomSlider().isVisible() && bar().skipForwardButton().isVisible() && bar().timecode().isVisible())
        << "back when there is room";
    EXPECT_EQ(bar().jumpToEndButton().x() - (play.x() + play.width()), 12) << "the full spacing where there is room";
}

TEST_F(TransportTest, ClearingTheTrimPlaysTheWholeRecordingAgain)
{
    RecordingProject project = piecesProject();
    project.clipSegments = {};
    project.trimRange = {2.5, 12};
    open(project);
    QAbstractButton& clear = bar().clearTrimButton();
    ASSERT_TRUE(clear.isEnabled());
    clear.click();
    EXPECT_EQ(panel().project().trimRange, (TrimRange{0, panel().model().duration()}));
    EXPECT_FALSE(clear.isEnabled());
    panel().clock.advance(400ms);
    EXPECT_EQ(panel().document().undoActionName(), "Edit Trim");
}

TEST_F(TransportTest, AProjectWhoseRecordingCannotPlayKeepsItsEditsButNotItsPlaybackOrTrimReset)
{
    RecordingProject project = piecesProject();
    project.trimRange = {2.5, 12};
    open(project, 0);
    ASSERT_TRUE(panel().waitUntil([&] { return panel().model().loadError().has_value(); }));
    EXPECT_FALSE(bar().playbackGroup().isEnabled());
    EXPECT_FALSE(bar().playbackKeys().isEnabled());
    EXPECT_FALSE(bar().clearTrimButton().isEnabled()) << "nothing to put the trim back to";
    EXPECT_TRUE(bar().cutToolButton().isEnabled());
    bar().cutToolButton().click();
    EXPECT_TRUE(panel().panel->isCutToolActive());
    EXPECT_TRUE(static_cast<GlassIconButton&>(bar().cutToolButton()).isActive());
}

TEST_F(TransportTest, CuttingAtThePlayheadAndRemovingThePieceBeforeThePreviousCut)
{
    open(piecesProject());
    const RecordingProject before = panel().project();
    select(Slot::zoom, Uuid::random());
    panel().model().seek(10);
    actions().cutAtPlayhead();
    const auto& pieces = panel().project().clipSegments;
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_DOUBLE_EQ(pieces[2].sourceEnd, 10);
    const Uuid leftHalf = pieces[2].id;
    EXPECT_EQ(panel().selection().selectedSegmentID(), leftHalf) << "the left half";
    EXPECT_FALSE(panel().selection().selectedZoomID().has_value());

    // The playhead in the third of four pieces: the second goes (rippled, by the setting).
    panel().model().seek(8.5);
    actions().removeSliceBeforePreviousCut();
    ASSERT_EQ(panel().project().clipSegments.size(), 3u);
    EXPECT_EQ(panel().project().clipSegments[1].id, leftHalf);
    EXPECT_EQ(panel().project().clipSegments[0].id, before.clipSegments[0].id);
    EXPECT_DOUBLE_EQ(*panel().project().clipSegments[1].timelineStart, 4);
    // In the first piece nothing goes.
    panel().model().seek(1);
    actions().removeSliceBeforePreviousCut();
    EXPECT_EQ(panel().project().clipSegments.size(), 3u);
}

TEST_F(TransportTest, TheBoundKeysCutDeleteAndStepWhileTheWindowIsActive)
{
    open(piecesProject());
    QWidget& window = *panel().window;
    panel().model().seek(6);
    QTest::keyClick(&window, Qt::Key_C);
    ASSERT_EQ(panel().project().clipSegments.size(), 4u) << "C cuts at the playhead";
    panel().clock.advance(400ms);
    QTest::keyClick(&window, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(panel().project().clipSegments.size(), 3u) << "Alt+Backspace deletes the selected piece, leaving a gap";
    EXPECT_FALSE(panel().selection().selectedSegmentID().has_value());
    QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(panel().model().currentTime(), 7, 1e-9);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel().project().clipSegments.size(), 4u) << "Ctrl+Z undoes the deletion";
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(panel().panel->zoom().zoomLevel(), 1.5);
}

TEST(PanelHeightTest, TheHandleResizesThePanelWithinWhatTheWindowLeaves)
{
    OpenPanel panel(piecesProject(), 12);
    TimelinePanel& timeline = *panel.panel;
    EXPECT_DOUBLE_EQ(timeline.shownPanelHeight(), 300);
    timeline.resizePanel(-500);
    timeline.endPanelResize();
    EXPECT_DOUBLE_EQ(timeline.shownPanelHeight(), 640);
    timeline.resizePanel(500);
    timeline.endPanelResize();
    EXPECT_DOUBLE_EQ(timeline.shownPanelHeight(), 230);
    const int shadow = timeline.height() - 230;
    panel.session->screenState().setMaximumPanelHeight(200 + shadow);
    EXPECT_DOUBLE_EQ(timeline.shownPanelHeight(), 230);
    timeline.resizePanel(-500);
    EXPECT_DOUBLE_EQ(timeline.shownPanelHeight(), 230);
}

// In the editor the panel's place is one side of a split: a taller panel must get a taller place,
// or its lower rows are cut off.
TEST(PanelHeightTest, TheEditorsSplitMakesRoomForATallerPanel)
{
    EditorScreenFixture fixture;
    const RecordingProject project = piecesProject();
    const auto package = fixture.package("Split", project, 12);
    pal::testing::ManualScheduler clock;
    EditorPlugIns plugIns;
    plugIns.timelinePanel = makeTimelinePanel;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    EditorView* view = fixture.view(EditorScreenFixture::loaded(project), package, clock, plugIns).release();
    row->addWidget(view);
    window.resize(1100, 860);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(pal::testing::waitFor([&] {
        clock.advance(0ms);
        return view->session().viewModel().duration() > 11.9;
    }));
    auto* timeline = dynamic_cast<TimelinePanel*>(view->timelinePanel());
    ASSERT_NE(timeline, nullptr);
    QWidget& place = *timeline->parentWidget();
    const auto settle = [&] {
        for (int i = 0; i < 5; ++i) {
            clock.advance(0ms);
            QCoreApplication::processEvents();
        }
    };
    settle();
    for (const double dy : {-400.0, 300.0, -200.0}) {
        timeline->resizePanel(dy);
        timeline->endPanelResize();
        settle();
        const QRect shown = timeline->QWidget::geometry();
        EXPECT_LE(shown.bottom(), place.rect().bottom()) << "after a drag of " << dy;
        EXPECT_GE(place.height(), timeline->height()) << "after a drag of " << dy;
    }
}

} // namespace
} // namespace pal::timeline
