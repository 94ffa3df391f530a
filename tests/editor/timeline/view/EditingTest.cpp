// The timeline's edits in the panel as the program makes it: what clicks, drags and menu choices on
// the Zoom, overlay, Shortcuts, Typing and Clip rows do to the open project, its selection and its
// undo steps, on a real recording's package.

#include "TimelineViewFixtures.h"

#include "editor/timeline/KeyRowLayers.h"
#include "editor/timeline/TimedLaneLayers.h"
#include "editor/timeline/TimelineEditor.h"
#include "editor/timeline/TypingPopover.h"
#include "editor/timeline/model/ZoomLaneEdits.h"
#include "project/ProjectStore.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/SettingSlider.h"

#include <QAccessible>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>

#include <fstream>

namespace pal::timeline::testing {
namespace {

constexpr int editStripWidth = 600; // 50 points a second over 12 s

RecordingProject twelveSeconds()
{
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    return project;
}

// The panel with the program's own editing.
struct EditingPanel : OpenPanel {
    EditingPanel(const RecordingProject& project, LoadedEditorProject loaded)
        : OpenPanel(project, 12, std::move(loaded), editStripWidth, makeTimelineEditing)
    {
    }
    explicit EditingPanel(const RecordingProject& project)
        : EditingPanel(project, EditorScreenFixture::loaded(project))
    {
    }

    TimelineEditor& editor() { return *panel->findChild<TimelineEditor*>(); }
    void setPlayhead(double t)
    {
        model().seek(t);
        EXPECT_TRUE(waitUntil([&] { return model().currentTime() == t; }));
        settle();
    }
    QAbstractButton* button(const QString& toolTip)
    {
        for (QAbstractButton* b : lanes().findChildren<QAbstractButton*>()) {
            if (b->toolTip() == toolTip && b->isVisible())
                return b;
        }
        return nullptr;
    }
    // The step the document closes on its own after the checkpoint delay.
    void passCheckpointDelay()
    {
        clock.advance(400ms);
        settle();
    }
    std::optional<std::string> undoName() { return document().undoActionName(); }
};

TEST(TimelineEditingTest, TheAddButtonPutsAZoomAroundThePlayheadAndTheStepClosesAfterTheDelay)
{
    EditingPanel panel(twelveSeconds());
    panel.setPlayhead(3);
    QAbstractButton* add = panel.button(QStringLiteral("Add zoom at playhead"));
    ASSERT_NE(add, nullptr);
    add->click();
    panel.settle();

    ASSERT_EQ(panel.project().zoomEvents.size(), 1u);
    const ZoomEvent& z = panel.project().zoomEvents[0];
    EXPECT_DOUBLE_EQ(z.start, 2.5);
    EXPECT_DOUBLE_EQ(z.end, 3.5);
    EXPECT_EQ(panel.selection().selectedZoomID(), z.id);
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::zoom);
    EXPECT_EQ(panel.undoSteps(), 0u) << "no step until the delay has passed";
    panel.passCheckpointDelay();
    EXPECT_EQ(panel.undoSteps(), 1u);
    EXPECT_EQ(panel.undoName(), "Add Zoom");

    // The row shows the new zoom as its block.
    auto& row = dynamic_cast<ZoomLaneLayer&>(panel.lanes().lane(panel.rowOf(RowKind::zoom)));
    ASSERT_EQ(row.blocks().size(), 1u);
    EXPECT_TRUE(row.blocks()[0].selected);

    // At the zoom's start nothing more goes in.
    panel.setPlayhead(2.5);
    add->click();
    EXPECT_EQ(panel.project().zoomEvents.size(), 1u);
}

TEST(TimelineEditingTest, DraggingAcrossTheEmptyZoomRowDrawsAZoomEitherWayRound)
{
    EditingPanel panel(twelveSeconds());
    const std::size_t row = panel.rowOf(RowKind::zoom);

    // Less than four points: a click, which clears the selection.
    panel.selection().setSelected(EditorSelection::Slot::overlay, Uuid::random());
    drag(panel.lanes(), panel.at(row, 6, 20), panel.at(row, 6.05, 20), 2);
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, 6.05, 20));
    EXPECT_TRUE(panel.project().zoomEvents.empty());
    EXPECT_FALSE(panel.selection().selectedOverlayID());

    drag(panel.lanes(), panel.at(row, 8, 20), panel.at(row, 6, 20));
    EXPECT_TRUE(panel.project().zoomEvents.empty()) << "nothing is written while drawing";
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, 6, 20));
    ASSERT_EQ(panel.project().zoomEvents.size(), 1u);
    const ZoomEvent drawn = panel.project().zoomEvents[0];
    EXPECT_NEAR(drawn.start, 5.65, 1e-9);
    EXPECT_NEAR(drawn.peak, 7, 1e-9);
    EXPECT_NEAR(drawn.end, 8.35, 1e-9);
    EXPECT_NEAR(*drawn.holdDuration, 2, 1e-9);
    EXPECT_EQ(panel.selection().selectedZoomID(), drawn.id);
    EXPECT_EQ(panel.undoSteps(), 1u) << "a drawn zoom is a step at once";
    EXPECT_EQ(panel.undoName(), "Add Zoom");

    panel.document().undo();
    panel.settle();
    drag(panel.lanes(), panel.at(row, 6, 20), panel.at(row, 8, 20));
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, 8, 20));
    ASSERT_EQ(panel.project().zoomEvents.size(), 1u);
    ZoomEvent same = panel.project().zoomEvents[0];
    same.id = drawn.id;
    EXPECT_EQ(same, drawn) << "drawn left to right over the same span";
}

TEST(TimelineEditingTest, DraggingAZoomIsOneStepAndItsMenuDuplicatesAndDeletes)
{
    RecordingProject project = twelveSeconds();
    project.zoomEvents = std::vector<ZoomEvent>{zoom(2, 2.5, 3, 2.0), zoom(3, 3.5, 4, 1.5)};
    EditingPanel panel(project);
    const std::size_t row = panel.rowOf(RowKind::zoom);

    // The first zoom moves left by a second; its neighbour stops it on the right.
    drag(panel.lanes(), panel.at(row, 2.5, 20), panel.at(row, 1.5, 20));
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, 1.5, 20));
    EXPECT_NEAR(panel.project().zoomEvents[0].start, 1, 0.03);
    EXPECT_EQ(panel.undoSteps(), 1u);
    EXPECT_EQ(panel.undoName(), "Edit Zoom");

    // A zoom with another right after it is copied to just before itself.
    const QStringList offered = chooseFromContextMenu(panel.lanes(), panel.at(row, 3.5, 20), QStringLiteral("Duplicate"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Delete All Zooms")));
    ASSERT_EQ(panel.project().zoomEvents.size(), 3u);
    const ZoomEvent copy = panel.project().zoomEvents[2];
    EXPECT_NEAR(copy.start, 5 - 1, 1e-9) << "after the second zoom, where there is room";
    EXPECT_EQ(panel.selection().selectedZoomID(), copy.id);
    EXPECT_EQ(panel.undoSteps(), 2u);

    // Deleting another zoom leaves the selection; deleting the selected one clears it.
    chooseFromContextMenu(panel.lanes(), panel.at(row, panel.project().zoomEvents[0].peak, 20), QStringLiteral("Delete Zoom"));
    EXPECT_EQ(panel.selection().selectedZoomID(), copy.id);
    EXPECT_EQ(panel.undoName(), "Delete Zoom");
    chooseFromContextMenu(panel.lanes(), panel.at(row, 4.5, 20), QStringLiteral("Delete All Zooms"));
    EXPECT_TRUE(panel.project().zoomEvents.empty());
    EXPECT_FALSE(panel.selection().selectedZoomID());
    EXPECT_EQ(panel.undoSteps(), 4u);
    panel.editor().deleteAllZooms();
    EXPECT_EQ(panel.undoSteps(), 4u) << "no zooms: nothing is committed";
    EXPECT_FALSE(panel.document().canRedo());
}

TEST(TimelineEditingTest, ADragThatRestsLongerThanTheStepDelayIsOneUndoStep)
{
    RecordingProject project = twelveSeconds();
    project.clipSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(4, 12, 6)};
    project.zoomEvents = std::vector<ZoomEvent>{zoom(2, 2.5, 3, 2.0)};
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(8, 2, 1)};
    AudioTrack music = audioTrack("Music", AudioTrackKind::imported, AudioTimeBase::outputLocked);
    music.clips = std::vector<AudioClip>{audioClip(1, 3)};
    project.audioTracks = std::vector<AudioTrack>{music};
    EditingPanel panel(project);

    struct Case {
        const char* what;
        RowKind row;
        double from;
        double to;
    };
    const Case cases[] = {
        {"a zoom block", RowKind::zoom, 2.5, 4.5},
        {"an overlay block", RowKind::overlay, 9, 10.5},
        {"a clip piece", RowKind::clip, 10, 8.5},
        {"an audio piece", RowKind::audio, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t row = panel.rowOf(c.row);
        const RecordingProject before = panel.project();
        const std::size_t steps = panel.undoSteps();
        sendMouse(panel.lanes(), QEvent::MouseButtonPress, panel.at(row, c.from, 20));
        // Three stretches of movement, the pointer resting a whole second after each.
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 4; ++j) {
                const double t = c.from + (c.to - c.from) * ((i - 1) * 4 + j) / 12.0;
                sendMouse(panel.lanes(), QEvent::MouseMove, panel.at(row, t, 20), Qt::LeftButton);
            }
            panel.clock.advance(1s);
            panel.settle();
            EXPECT_EQ(panel.undoSteps(), steps) << "no step closes while the pointer rests";
        }
        EXPECT_NE(panel.project(), before) << "the drag wrote as it moved";
        sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, c.to, 20));
        panel.passCheckpointDelay();
        EXPECT_EQ(panel.undoSteps(), steps + 1);
        panel.document().undo();
        panel.settle();
        EXPECT_EQ(panel.project(), before) << "one undo takes the whole drag back";
    }
}

// --- Overlays -----------------------------------------------------------------------------------

std::filesystem::path writePicture(const std::filesystem::path& folder, const std::string& name)
{
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(QColor(200, 80, 40));
    const std::filesystem::path file = folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

std::vector<std::string> mediaFolder(const std::filesystem::path& package)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(package / "media", ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TimelineEditingTest, APickedPictureIsCopiedInAndAddedAtThePlayheadOnTheTopRow)
{
    RecordingProject project = twelveSeconds();
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(1, 2, 4), overlay(5, 2, 2)};
    EditingPanel panel(project);
    const std::filesystem::path picture = writePicture(panel.fixture.folder(), "Shot.png");
    panel.setPlayhead(4);

    QSignalSpy finished(&panel.editor(), &TimelineEditor::overlayImportFinished);
    panel.editor().importOverlay(picture);
    panel.setPlayhead(9); // the playhead as the import began places the overlay
    ASSERT_TRUE(panel.waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toString(), QString());

    ASSERT_EQ(panel.project().mediaOverlays.size(), 3u);
    const MediaOverlay added = panel.project().mediaOverlays[2];
    EXPECT_EQ(added.mediaPath, "media/Shot.png");
    EXPECT_TRUE(std::filesystem::exists(panel.package / "media" / "Shot.png"));
    EXPECT_DOUBLE_EQ(added.startTime, 4) << "the playhead when the import began";
    EXPECT_DOUBLE_EQ(added.duration, 3);
    EXPECT_EQ(added.zIndex, 5);
    EXPECT_EQ(panel.selection().selectedOverlayID(), added.id);
    EXPECT_EQ(panel.selection().inspectorTab(), InspectorTab::overlays);
    auto& top = dynamic_cast<OverlayLaneLayer&>(panel.lanes().lane(panel.rowOf(RowKind::overlay)));
    ASSERT_TRUE(top.overlay());
    EXPECT_EQ(top.overlay()->id, added.id) << "the front-most overlay is on the first overlay row";
    EXPECT_EQ(panel.undoSteps(), 0u);
    panel.passCheckpointDelay();
    EXPECT_EQ(panel.undoName(), "Add Overlay");

    // A second picture of the same name gets a name of its own.
    panel.editor().importOverlay(picture);
    ASSERT_TRUE(panel.waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(panel.project().mediaOverlays.back().mediaPath, "media/Shot-2.png");
}

TEST(TimelineEditingTest, AMovieGetsItsOwnLengthUpToFourSeconds)
{
    EditingPanel panel(twelveSeconds());
    QSignalSpy finished(&panel.editor(), &TimelineEditor::overlayImportFinished);
    // The package's own 12-s recording, picked as a movie.
    const std::filesystem::path movie = panel.fixture.folder() / "Screen.mp4";
    std::filesystem::copy_file(panel.package / "screen.mp4", movie);
    panel.editor().importOverlay(movie);
    ASSERT_TRUE(panel.waitUntil([&] { return finished.count() == 1; }));
    ASSERT_EQ(panel.project().mediaOverlays.size(), 1u);
    const MediaOverlay added = panel.project().mediaOverlays[0];
    EXPECT_DOUBLE_EQ(added.duration, 4);
    ASSERT_TRUE(added.sourceDuration);
    EXPECT_NEAR(*added.sourceDuration, 12, 0.1);
    EXPECT_EQ(added.zIndex, 1);
}

TEST(TimelineEditingTest, AFailedImportAddsNothingAndSaysWhy)
{
    RecordingProject project = twelveSeconds();
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(1, 2, 1)};
    EditingPanel panel(project);
    QSignalSpy finished(&panel.editor(), &TimelineEditor::overlayImportFinished);

    struct Case {
        const char* what;
        std::function<std::filesystem::path()> pick;
        QString message;
    };
    const Case cases[] = {
        {"a file that is gone", [&] { return panel.fixture.folder() / "gone.png"; },
         QStringLiteral("Couldn't copy that file into the project.")},
        {"text named as a picture",
         [&] {
             const auto file = panel.fixture.folder() / "notes.png";
             std::ofstream(file) << "not a picture";
             return file;
         },
         QStringLiteral("That file isn't a picture or movie that can be shown.")},
        {"text named as a movie",
         [&] {
             const auto file = panel.fixture.folder() / "notes.mov";
             std::ofstream(file) << "not a movie";
             return file;
         },
         QStringLiteral("That file isn't a picture or movie that can be shown.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = finished.count();
        panel.editor().importOverlay(c.pick());
        ASSERT_TRUE(panel.waitUntil([&] { return finished.count() == before + 1; }));
        EXPECT_EQ(finished.last().at(0).toString(), c.message);
        EXPECT_EQ(panel.project().mediaOverlays.items(), project.mediaOverlays.items());
        EXPECT_EQ(mediaFolder(panel.package), std::vector<std::string>{}) << "no copy is left behind";
        QMessageBox* box = panel.editor().importErrorMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), c.message);
        box->close();
    }
    panel.passCheckpointDelay();
    EXPECT_EQ(panel.undoSteps(), 0u);

    // A file where the media folder belongs: the copy fails.
    std::filesystem::remove_all(panel.package / "media");
    std::ofstream(panel.package / "media") << "in the way";
    panel.editor().importOverlay(writePicture(panel.fixture.folder(), "Shot.png"));
    ASSERT_TRUE(panel.waitUntil([&] { return finished.count() == 4; }));
    EXPECT_EQ(finished.last().at(0).toString(), QStringLiteral("Couldn't copy that file into the project."));
    EXPECT_EQ(panel.project().mediaOverlays.size(), 1u);
}

TEST(TimelineEditingTest, TheAddButtonOpensTheFilePickerOnTheLastOverlayRow)
{
    RecordingProject project = twelveSeconds();
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(1, 2, 1), overlay(4, 2, 2)};
    EditingPanel panel(project);
    QAbstractButton* add = panel.button(QStringLiteral("Add image or video overlay at playhead"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(panel.editor().isImportingOverlay());
    add->click();
    EXPECT_TRUE(panel.editor().isImportingOverlay());
    QFileDialog* dialog = panel.editor().overlayFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains(QStringLiteral("*.png")));
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains(QStringLiteral("*.mov")));
    dialog->reject();
    panel.settle();
    EXPECT_FALSE(panel.editor().isImportingOverlay());
    EXPECT_EQ(panel.project().mediaOverlays.size(), 2u) << "closed without a file: nothing happens";
}

TEST(TimelineEditingTest, AnOverlaysMenuDuplicatesItToTheTopRowAndDeletesIt)
{
    RecordingProject project = twelveSeconds();
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(9, 3, 1), overlay(2, 2, 3)};
    EditingPanel panel(project);
    const std::size_t lower = panel.rowOf(RowKind::overlay) + 1; // zIndex 1
    chooseFromContextMenu(panel.lanes(), panel.at(lower, 10, 20), QStringLiteral("Duplicate"));
    ASSERT_EQ(panel.project().mediaOverlays.size(), 3u);
    const MediaOverlay copy = panel.project().mediaOverlays[2];
    EXPECT_DOUBLE_EQ(copy.startTime, 12 - 3) << "it ended at the timeline's end";
    EXPECT_EQ(copy.zIndex, 4);
    EXPECT_EQ(panel.selection().selectedOverlayID(), copy.id);
    EXPECT_EQ(panel.undoName(), "Add Overlay");
    auto& top = dynamic_cast<OverlayLaneLayer&>(panel.lanes().lane(panel.rowOf(RowKind::overlay)));
    EXPECT_EQ(top.overlay()->id, copy.id);

    chooseFromContextMenu(panel.lanes(), panel.at(panel.rowOf(RowKind::overlay), 10, 20), QStringLiteral("Delete Overlay"));
    EXPECT_EQ(panel.project().mediaOverlays.size(), 2u);
    EXPECT_FALSE(panel.selection().selectedOverlayID());
    EXPECT_EQ(panel.undoName(), "Delete Overlay");
}

// --- Shortcuts and typing -----------------------------------------------------------------------

LoadedEditorProject withPresses(const RecordingProject& project)
{
    LoadedEditorProject loaded = EditorScreenFixture::loaded(project);
    const auto key = [](double t, std::string label, RecordedKeyModifiers modifiers) {
        KeyboardEvent e;
        e.id = Uuid::random();
        e.timestamp = t;
        e.keyLabel = std::move(label);
        e.modifiers = modifiers;
        return e;
    };
    loaded.keyboardEvents = {key(1, "A", {}), key(2, "A", RecordedKeyModifiers::shift),
                             key(6, "S", RecordedKeyModifiers::command), key(8, "A", RecordedKeyModifiers::shift)};
    return loaded;
}

TEST(TimelineEditingTest, ShortcutBadgesHideTheirLabelsAndTwoQuickClicksLeaveNoStep)
{
    RecordingProject project = twelveSeconds();
    project.keyboardOverlaySettings.shortcutsIsDetached = true;
    const LoadedEditorProject loaded = withPresses(project);
    EditingPanel panel(project, loaded);
    const std::size_t row = panel.rowOf(RowKind::shortcuts);
    auto& lane = dynamic_cast<ShortcutsLaneLayer&>(panel.lanes().lane(row));
    ASSERT_EQ(lane.badges().size(), 3u) << "the plain A has no badge";
    EXPECT_EQ(lane.badges()[0].text, "Shift+A");

    const QPointF onBadge = panel.at(row, 2.05, 20);
    click(panel.lanes(), onBadge);
    EXPECT_EQ(panel.project().keyboardOverlaySettings.hiddenEventIDs, std::set<Uuid>{loaded.keyboardEvents[1].id});
    EXPECT_TRUE(lane.badges()[0].hiddenByID);
    panel.clock.advance(200ms);
    click(panel.lanes(), onBadge);
    panel.passCheckpointDelay();
    EXPECT_TRUE(panel.project().keyboardOverlaySettings.hiddenEventIDs.empty());
    EXPECT_EQ(panel.undoSteps(), 0u);

    // The menu names the keys as the desktop does; what it stores is the press's signature.
    const QStringList offered = chooseFromContextMenu(panel.lanes(), onBadge, QStringLiteral("Hide All Shift+A"));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Hide All Shift+A")});
    EXPECT_EQ(panel.project().keyboardOverlaySettings.hiddenSignatures, std::set<std::string>{"⇧A"});
    EXPECT_FALSE(lane.badges()[2].hiddenByID) << "hidden by label, the badges stay at full strength";
    panel.passCheckpointDelay();
    EXPECT_EQ(panel.undoName(), "Edit Shortcuts");
}

RecordingProject withTyping()
{
    RecordingProject project = twelveSeconds();
    TypingSuggestion a{Uuid::random(), 1, 3, false};
    TypingSuggestion b{Uuid::random(), 5, 6, false};
    TypingSuggestion c{Uuid::random(), 8, 10, false};
    project.typingSuggestions = std::vector<TypingSuggestion>{a, b, c};
    return project;
}

TEST(TimelineEditingTest, ATypingBlockOpensItsPopoverWhichAppliesOneOrAll)
{
    EditingPanel panel(withTyping());
    const std::size_t row = panel.rowOf(RowKind::typing);
    auto& lane = dynamic_cast<TypingLaneLayer&>(panel.lanes().lane(row));
    ASSERT_EQ(lane.blocks().size(), 3u);

    click(panel.lanes(), panel.at(row, 5.5, 20));
    panel.settle();
    EXPECT_EQ(panel.editor().selectedTypingSuggestionID(), panel.project().typingSuggestions[1].id);
    EXPECT_TRUE(panel.waitUntil([&] { return panel.model().currentTime() == 5; })) << "the playhead goes to the block";
    EXPECT_TRUE(lane.blocks()[1].selected);
    TypingPopover* popover = panel.editor().typingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->speed(), 2.0);
    EXPECT_EQ(popover->applyAllButton().text(), QStringLiteral("Apply All (3)"));
    EXPECT_TRUE(popover->applyAllButton().isEnabled());

    // At 1× only the suggestion goes.
    const std::vector<ClipSegment> piecesBefore = panel.project().clipSegments.items();
    popover->speedSlider().setValue(1.0);
    emit popover->speedSlider().valueEdited(1.0);
    popover->applyThisButton().click();
    panel.settle();
    EXPECT_EQ(panel.project().typingSuggestions.size(), 2u);
    EXPECT_EQ(panel.project().clipSegments.items(), piecesBefore);
    EXPECT_EQ(panel.undoName(), "Remove Typing Suggestion");
    EXPECT_FALSE(panel.editor().selectedTypingSuggestionID());

    click(panel.lanes(), panel.at(row, 2, 20));
    panel.settle();
    popover = panel.editor().typingPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->speed(), 2.0) << "every block opens at 2×";
    popover->applyAllButton().click();
    panel.settle();
    EXPECT_TRUE(panel.project().typingSuggestions.empty());
    EXPECT_EQ(panel.undoName(), "Apply Typing Speed");
    EXPECT_NEAR(panel.model().screenMapper().timelineDuration(), 12 - 1 - 1, 1e-6);
    EXPECT_EQ(panel.undoSteps(), 2u);
}

TEST(TimelineEditingTest, AScreenReaderHearsEachTypingBlockWithItsLengthAndCanPressIt)
{
    EditingPanel panel(withTyping());
    const std::size_t row = panel.rowOf(RowKind::typing);
    QAccessibleInterface* lanes = QAccessible::queryAccessibleInterface(&panel.lanes());
    ASSERT_NE(lanes, nullptr);
    std::vector<QAccessibleInterface*> blocks;
    for (int i = 0; i < lanes->childCount(); ++i) {
        QAccessibleInterface* child = lanes->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(lanes->indexOfChild(child), i);
        if (child->text(QAccessible::Name) == QStringLiteral("Typing speed suggestion"))
            blocks.push_back(child);
    }
    ASSERT_EQ(blocks.size(), 3u);
    const QString lengths[] = {QStringLiteral("2s"), QStringLiteral("1s"), QStringLiteral("2s")};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i]->text(QAccessible::Value), lengths[i]);
        EXPECT_EQ(blocks[i]->text(QAccessible::Description), QStringLiteral("Typing detected — review speed suggestion"));
        EXPECT_EQ(blocks[i]->role(), QAccessible::ListItem) << "a block the selection rests on, as every block";
        EXPECT_EQ(blocks[i]->parent(), lanes);
    }
    // Where the block is drawn, on screen.
    const QPoint middle = panel.lanes().mapToGlobal(panel.at(row, 5.5, 20).toPoint());
    EXPECT_TRUE(blocks[1]->rect().contains(middle));
    EXPECT_EQ(lanes->childAt(middle.x(), middle.y()), blocks[1]);

    // Its press action does what a click does.
    QAccessibleActionInterface* actions = blocks[1]->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    panel.settle();
    EXPECT_EQ(panel.editor().selectedTypingSuggestionID(), panel.project().typingSuggestions[1].id);
    ASSERT_NE(panel.editor().typingPopover(), nullptr);

    // A block that goes is no longer heard.
    panel.editor().typingPopover()->applyThisButton().click();
    panel.settle();
    int heard = 0;
    for (int i = 0; i < lanes->childCount(); ++i)
        heard += lanes->child(i)->text(QAccessible::Name) == QStringLiteral("Typing speed suggestion");
    EXPECT_EQ(heard, 2);
}

TEST(TimelineEditingTest, RemovingASuggestionKeepsItDismissedAndUndoBringsItsBlockBack)
{
    EditingPanel panel(withTyping());
    const std::size_t row = panel.rowOf(RowKind::typing);
    click(panel.lanes(), panel.at(row, 9, 20));
    panel.settle();
    ASSERT_NE(panel.editor().typingPopover(), nullptr);
    panel.editor().typingPopover()->removeButton().click();
    panel.settle();
    EXPECT_TRUE(panel.project().typingSuggestions[2].isDismissed);
    auto& lane = dynamic_cast<TypingLaneLayer&>(panel.lanes().lane(panel.rowOf(RowKind::typing)));
    EXPECT_EQ(lane.blocks().size(), 2u);
    EXPECT_EQ(panel.undoName(), "Remove Typing Suggestion");
    panel.document().undo();
    panel.settle();
    auto& again = dynamic_cast<TypingLaneLayer&>(panel.lanes().lane(panel.rowOf(RowKind::typing)));
    EXPECT_EQ(again.blocks().size(), 3u);

    // Closing the popover ends the selection without an edit.
    click(panel.lanes(), panel.at(row, 2, 20));
    panel.settle();
    panel.editor().typingPopover()->close();
    panel.settle();
    EXPECT_FALSE(panel.editor().selectedTypingSuggestionID());
    EXPECT_EQ(panel.undoSteps(), 0u);
}

// --- Reset --------------------------------------------------------------------------------------

TEST(TimelineEditingTest, ResetAllCutsAndTrimsIsOfferedWhileThereAreAnyAndIsOneStep)
{
    RecordingProject project = twelveSeconds();
    project.trimRange = {2, 12};
    project.clipSegments = std::vector<ClipSegment>{piece(2, 5, 0), piece(6, 9, 3), piece(10, 12, 6)};
    AudioTrack microphone = audioTrack("Microphone", AudioTrackKind::microphone, AudioTimeBase::sourceLocked);
    microphone.clips = std::vector<AudioClip>{audioClip(2, 6, 2), audioClip(7, 12, 7)};
    AudioTrack music = audioTrack("Music", AudioTrackKind::imported, AudioTimeBase::outputLocked);
    music.clips = std::vector<AudioClip>{audioClip(0, 4)};
    project.audioTracks = std::vector<AudioTrack>{microphone, music};
    EditingPanel panel(project);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    panel.selection().setSelected(EditorSelection::Slot::clipPiece, project.clipSegments[1].id);

    chooseFromContextMenu(panel.lanes(), panel.at(clip, 4), QStringLiteral("Reset All Cuts & Trims"));
    panel.settle();
    EXPECT_TRUE(panel.project().clipSegments.empty());
    EXPECT_EQ(panel.project().trimRange, (TrimRange{0, panel.model().duration()}));
    EXPECT_TRUE(panel.project().audioTracks[0].clips.empty());
    EXPECT_EQ(panel.project().audioTracks[1].clips.items(), music.clips.items());
    EXPECT_FALSE(panel.selection().selectedSegmentID());
    EXPECT_EQ(panel.undoSteps(), 1u);

    // Nothing left to reset: the menu does not offer it.
    const QStringList offered = chooseFromContextMenu(panel.lanes(), panel.at(clip, 4), QString());
    EXPECT_FALSE(offered.contains(QStringLiteral("Reset All Cuts & Trims")));

    panel.document().undo();
    panel.settle();
    EXPECT_EQ(panel.project().clipSegments.items(), project.clipSegments.items());
    EXPECT_EQ(panel.project().trimRange, project.trimRange);
    EXPECT_EQ(panel.project().audioTracks.items(), project.audioTracks.items());
}

// On a recording never cut, the first press on the Clip row writes its one piece; that offers Reset
// All Cuts & Trims, which changes the rows. The lane pressed must see its press through, and the rows
// must answer the clicks after it.
TEST(TimelineEditingTest, TheFirstClickOnAnUncutRecordingSelectsItsPieceAndTheRowsAnswerAfterIt)
{
    RecordingProject project = twelveSeconds();
    project.zoomEvents = std::vector<ZoomEvent>{zoom(8, 9, 10, 2)};
    project.clipSegments = std::vector<ClipSegment>{};
    EditingPanel panel(project);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const QStringList offeredBefore = chooseFromContextMenu(panel.lanes(), panel.at(clip, 4), QString());
    EXPECT_FALSE(offeredBefore.contains(QStringLiteral("Reset All Cuts & Trims")));

    click(panel.lanes(), panel.at(clip, 4));
    panel.settle();
    ASSERT_EQ(panel.project().clipSegments.size(), 1u);
    const Uuid piece = panel.project().clipSegments[0].id;
    EXPECT_EQ(panel.selection().selectedSegmentID(), piece);

    click(panel.lanes(), panel.at(panel.rowOf(RowKind::zoom), 9));
    panel.settle();
    EXPECT_EQ(panel.selection().selectedZoomID(), panel.project().zoomEvents[0].id) << "the Zoom row answers";
    click(panel.lanes(), panel.at(clip, 6));
    panel.settle();
    EXPECT_EQ(panel.selection().selectedSegmentID(), piece) << "and the Clip row again";
    const QStringList offeredAfter = chooseFromContextMenu(panel.lanes(), panel.at(clip, 4), QString());
    EXPECT_TRUE(offeredAfter.contains(QStringLiteral("Reset All Cuts & Trims"))) << "the rows were laid out again";
}

// The same for a drag: the first trim of an uncut recording writes its piece at its first move, and
// the trim must follow the pointer to where it is let go.
TEST(TimelineEditingTest, TheFirstTrimOfAnUncutRecordingFollowsThePointerToItsRelease)
{
    RecordingProject project = twelveSeconds();
    project.clipSegments = std::vector<ClipSegment>{};
    EditingPanel panel(project);
    const std::size_t clip = panel.rowOf(RowKind::clip);
    const QPointF handle = panel.at(clip, 0) + QPointF(5, 0);
    const QPointF letGo = panel.at(clip, 2) + QPointF(5, 0);

    drag(panel.lanes(), handle, letGo);
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, letGo);
    panel.settle();
    ASSERT_EQ(panel.project().clipSegments.size(), 1u);
    EXPECT_NEAR(panel.project().clipSegments[0].sourceStart, 2.0, 0.05);
    EXPECT_EQ(panel.undoSteps(), 1u);
}

// --- End to end ---------------------------------------------------------------------------------

// The project as saved in the package, with the document's pending saves finished.
RecordingProject saved(EditingPanel& panel)
{
    EXPECT_TRUE(panel.document().save());
    panel.document().finishSaves();
    auto loaded = ProjectStore::load(panel.package);
    EXPECT_TRUE(loaded.has_value());
    return loaded ? *loaded : RecordingProject{};
}

TEST(TimelineEditingTest, AZoomAddedDraggedUndoneAndRedoneIsSavedAsTheModelPredicts)
{
    RecordingProject project = twelveSeconds();
    project.clipSegments = std::vector<ClipSegment>{piece(0, 5, 0), piece(7, 12, 5)};
    EditingPanel panel(project);
    const std::size_t row = panel.rowOf(RowKind::zoom);
    const RecordingProject start = saved(panel);

    // Added at 6 s of the timeline: the model's own edit of the same project says what is saved.
    panel.setPlayhead(6);
    const auto predicted = zoomlane::addingZoomAtPlayhead(panel.project(), panel.model().screenMapper(), 6);
    ASSERT_TRUE(predicted);
    panel.button(QStringLiteral("Add zoom at playhead"))->click();
    panel.passCheckpointDelay();
    RecordingProject added = saved(panel);
    ASSERT_EQ(added.zoomEvents.size(), 1u);
    ZoomEvent expected = predicted->project.zoomEvents[0];
    expected.id = added.zoomEvents[0].id;
    EXPECT_EQ(added.zoomEvents[0], expected);
    RecordingProject rest = added;
    rest.zoomEvents = start.zoomEvents;
    EXPECT_EQ(rest, start) << "nothing else changed";
    EXPECT_DOUBLE_EQ(added.zoomEvents[0].start, 7.5) << "stored in source time";

    // Dragged one second later on the timeline.
    const ZoomEvent shown = timelineZoomEvents(added.zoomEvents, panel.model().screenMapper())[0];
    drag(panel.lanes(), panel.at(row, 6, 20), panel.at(row, 7, 20));
    sendMouse(panel.lanes(), QEvent::MouseButtonRelease, panel.at(row, 7, 20));
    const RecordingProject dragged = saved(panel);
    ZoomEvent moved = shown;
    const double by = timelineZoomEvents(dragged.zoomEvents, panel.model().screenMapper())[0].start - shown.start;
    EXPECT_NEAR(by, 1, 0.03);
    moved.start += by;
    moved.peak += by;
    moved.end += by;
    const auto draggedPrediction = zoomlane::updatingZoom(added, panel.model().screenMapper(), moved);
    ASSERT_TRUE(draggedPrediction);
    EXPECT_EQ(dragged.zoomEvents.items(), draggedPrediction->zoomEvents.items());
    EXPECT_EQ(panel.undoName(), "Edit Zoom");

    panel.document().undo();
    EXPECT_EQ(saved(panel), added);
    panel.document().undo();
    EXPECT_EQ(saved(panel), start);
    panel.document().redo();
    EXPECT_EQ(saved(panel), added);
    panel.document().redo();
    EXPECT_EQ(saved(panel), dragged);
}

} // namespace
} // namespace pal::timeline::testing
