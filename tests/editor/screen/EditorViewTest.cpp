// The editor screen over a real recording: what it shows, its keys, undo and redo with the edit's
// name, the crop window's hold on clearing, closing through a save (and staying when it fails), the
// alert of a video that can't be played, and the room it leaves the timeline panel.
#include "editor/inspectors/support/BoundControls.h"
#include "editor/screen/EditorScreenFixture.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/EventLoopWait.h"
#include "support/FileSizeLimit.h"
#include "support/ManualScheduler.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSplitter>
#include <QTest>
#include <QPointer>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

class EditorViewTest : public ::testing::Test {
protected:
    // The document's steps move with the test's clock; playback needs the program's timers.
    EditorView& open(double seconds, Scheduler* scheduler = nullptr)
    {
        project = testing::EditorScreenFixture::recordingProject(seconds > 0 ? seconds : 3);
        package = fixture.package("Demo Recording", project, seconds);
        view = fixture.view(testing::EditorScreenFixture::loaded(project), package, scheduler ? *scheduler : clock);
        view->resize(1280, 800);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }

    void press(QKeySequence keys) { QTest::keySequence(view.get(), keys); }
    EditorSession& session() { return view->session(); }
    void editPadding(double padding)
    {
        bindField(session().document(), &RecordingProject::canvas, &CanvasSettings::padding).set(padding);
    }

    testing::EditorScreenFixture fixture;
    testing::ManualScheduler clock;
    RecordingProject project;
    std::filesystem::path package;
    std::unique_ptr<EditorView> view;
};

TEST_F(EditorViewTest, ShowsTheProjectsNameItsLengthAndThePlacesOfTheParts)
{
    EditorView& shown = open(3, &mainThreadScheduler());
    EXPECT_EQ(shown.shownTitle(), QStringLiteral("Demo Recording"));
    EXPECT_EQ(shown.shownTime(), QStringLiteral("0:00 / 0:03"));
    EXPECT_EQ(shown.stage()->objectName(), QStringLiteral("stagePlaceholder"));
    EXPECT_EQ(shown.timelinePanel()->objectName(), QStringLiteral("timelinePlaceholder"));
    EXPECT_EQ(shown.inspectorPanel().shownTab(), InspectorTab::canvas);
    EXPECT_EQ(fixture.appState.openEditorDocument(), &session().document());
    EXPECT_FALSE(shown.fullScreenButton().isEnabled()) << "no preview to enlarge yet";
    EXPECT_EQ(shown.alert(), nullptr);
}

TEST_F(EditorViewTest, RegisteredPartsTakeTheirPlacesWithTheSharedContext)
{
    EditorPlugIns plugIns;
    std::vector<EditorContext*> contexts;
    const auto part = [&](const char* name) {
        return [&, name](EditorContext& context) -> QWidget* {
            contexts.push_back(&context);
            auto* widget = new QWidget;
            widget->setObjectName(QString::fromLatin1(name));
            return widget;
        };
    };
    plugIns.stage = part("stage");
    plugIns.timelinePanel = part("timeline");
    plugIns.inspector(InspectorTab::canvas) = part("canvas");
    project = testing::EditorScreenFixture::recordingProject(3);
    package = fixture.package("Parts", project, 0);
    view = fixture.view(testing::EditorScreenFixture::loaded(project), package, clock, plugIns);
    EXPECT_EQ(view->stage()->objectName(), QStringLiteral("stage"));
    EXPECT_EQ(view->timelinePanel()->objectName(), QStringLiteral("timeline"));
    EXPECT_EQ(view->inspectorPanel().inspector(InspectorTab::canvas)->objectName(), QStringLiteral("canvas"));
    ASSERT_EQ(contexts.size(), 3u);
    for (EditorContext* context : contexts)
        EXPECT_EQ(context, &session().context());
    EXPECT_TRUE(view->fullScreenButton().isEnabled());
}

TEST_F(EditorViewTest, SpacePlaysAndPausesAndTheArrowsStepAFrame)
{
    open(3, &mainThreadScheduler());
    EditorViewModel& model = session().viewModel();
    ASSERT_TRUE(waitFor([&] { return model.duration() > 2.9; }, 20s));
    press(QKeySequence(Qt::Key_Space));
    EXPECT_TRUE(model.isPlaying());
    press(QKeySequence(Qt::Key_Space));
    EXPECT_FALSE(model.isPlaying());

    model.seek(1.0);
    ASSERT_TRUE(waitFor([&] { return model.currentTime() == 1.0; }));
    press(QKeySequence(Qt::Key_Right));
    EXPECT_NEAR(model.currentTime(), 1.0 + 1.0 / 30, 1e-9);
    press(QKeySequence(Qt::Key_Left));
    press(QKeySequence(Qt::Key_Left));
    EXPECT_NEAR(model.currentTime(), 1.0 - 1.0 / 30, 1e-9);
    EXPECT_EQ(view->shownTime(), QStringLiteral("0:00 / 0:03"));
}

TEST_F(EditorViewTest, UndoAndRedoCarryTheEditsNameAndTheirKeys)
{
    open(2);
    EXPECT_EQ(view->undoAction().text(), QStringLiteral("Undo"));
    EXPECT_FALSE(view->undoAction().isEnabled());
    editPadding(96);
    clock.advance(ProjectDocument::editorCheckpointDelay);
    EXPECT_EQ(view->undoAction().text(), QStringLiteral("Undo Edit Canvas"));
    EXPECT_TRUE(view->undoAction().isEnabled());

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(session().document().project().canvas.padding, project.canvas.padding);
    EXPECT_EQ(view->redoAction().text(), QStringLiteral("Redo Edit Canvas"));
    EXPECT_EQ(view->undoAction().text(), QStringLiteral("Undo"));

    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(session().document().project().canvas.padding, 96);
    EXPECT_EQ(view->redoAction().text(), QStringLiteral("Redo"));
}

TEST_F(EditorViewTest, EscapeClearsTheSelectionUnlessTheCropWindowIsUp)
{
    open(2);
    EditorSelection& selection = session().selection();
    const auto selectAll = [&] {
        selection.setSelected(EditorSelection::Slot::zoom, Uuid::random());
        selection.setSelected(EditorSelection::Slot::audioClip, Uuid::random());
        selection.setDrawingZoomLineID(Uuid::random());
    };
    selectAll();
    view->cropButton().click();
    ASSERT_NE(view->cropWindow(), nullptr);
    EXPECT_TRUE(session().screenState().isCropWindowShown());
    session().screenState().clearSelection();
    EXPECT_TRUE(selection.selectedZoomID().has_value());

    view->cropWindow()->close();
    EXPECT_TRUE(waitFor([&] { return view->cropWindow() == nullptr; }));
    EXPECT_FALSE(session().screenState().isCropWindowShown());
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(selection.selectedZoomID().has_value());
    EXPECT_FALSE(selection.selectedAudioClipID().has_value());
    EXPECT_FALSE(selection.drawingZoomLineID().has_value());
}

// A control with the keys that goes away (hidden with the selection it edits, or rebuilt) must not
// leave them to the way back, which Space would press; a control the user moves to keeps them.
TEST_F(EditorViewTest, KeysOfAControlThatGoesAwayReturnToTheStageAndSpaceStillPlays)
{
    enum class Gone { hidden, deleted, kept };
    for (const Gone gone : {Gone::hidden, Gone::deleted, Gone::kept}) {
        SCOPED_TRACE(int(gone));
        QPointer<QPushButton> speed;
        EditorPlugIns plugIns;
        plugIns.stage = [](EditorContext&) -> QWidget* {
            auto* stage = new QWidget;
            stage->setObjectName(QStringLiteral("stage"));
            stage->setFocusPolicy(Qt::StrongFocus);
            return stage;
        };
        plugIns.inspector(InspectorTab::canvas) = [&](EditorContext&) -> QWidget* {
            auto* inspector = new QWidget;
            auto* column = new QVBoxLayout(inspector);
            speed = new QPushButton(QStringLiteral("Speed"), inspector);
            column->addWidget(speed);
            return inspector;
        };
        project = testing::EditorScreenFixture::recordingProject(3);
        package = fixture.package("Keys", project, 3);
        view = fixture.view(testing::EditorScreenFixture::loaded(project), package, mainThreadScheduler(), plugIns);
        view->resize(1280, 800);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EditorViewModel& model = session().viewModel();
        ASSERT_TRUE(waitFor([&] { return model.duration() > 2.9; }, 20s));
        QSignalSpy wentBack(&view->closeButton(), &QAbstractButton::clicked);

        ASSERT_NE(speed, nullptr);
        speed->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(speed->hasFocus());
        if (gone == Gone::hidden)
            speed->hide();
        else if (gone == Gone::deleted)
            delete speed;
        if (gone == Gone::kept) {
            view->closeButton().setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            EXPECT_TRUE(view->closeButton().hasFocus()) << "a control chosen by the user keeps the keys";
        } else {
            EXPECT_TRUE(waitFor([&] { return view->stage()->hasFocus(); }));
            // Through the window, as typed keys come: to whatever has the keys.
            QTest::keyClick(view->windowHandle(), Qt::Key_Space);
            EXPECT_TRUE(model.isPlaying());
            EXPECT_EQ(wentBack.count(), 0);
            model.pause();
        }
        view.reset();
    }
}

TEST_F(EditorViewTest, ClosingSavesFirstAndStaysOpenWhenTheSaveFails)
{
    open(0);
    fixture.appState.openEditor(package, std::nullopt);
    editPadding(72);
    {
        // The disk takes no more than a few bytes: the write of project.json fails.
        test::ScopedFileSizeLimit full(16);
        EXPECT_FALSE(view->requestClose());
    }
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_EQ(view->alert()->windowTitle(), QStringLiteral("Couldn't Save Project"));
    EXPECT_EQ(view->shownSaveWarning(), QStringLiteral("Not Saved"));
    EXPECT_TRUE(std::holds_alternative<EditorScreen>(fixture.appState.screen()));
    EXPECT_EQ(ProjectStore::load(package)->canvas.padding, project.canvas.padding) << "the old file is whole";
    EXPECT_EQ(session().document().project().canvas.padding, 72) << "the edit is kept";

    EXPECT_TRUE(view->requestClose());
    EXPECT_EQ(ProjectStore::load(package)->canvas.padding, 72);
    EXPECT_TRUE(std::holds_alternative<ProjectsScreen>(fixture.appState.screen()));
    EXPECT_EQ(fixture.appState.openEditorPackageURL(), std::nullopt);
}

// A recording whose video ends before the project does (a crash left two of its fragments) says
// under the stage where the edited video runs out; the place follows the pieces, and pieces that
// end before the video leave nothing to say.
TEST_F(EditorViewTest, ARecordingWhoseVideoEndsEarlySaysWhereUnderTheStage)
{
    project = testing::EditorScreenFixture::recordingProject(9);
    package = fixture.package("Cut Short", project, 0);
    const auto recorded = fixture.media.frameNumberVideo("recorded.mov", 30, 9, 60, {240, 32},
                                                         {"-movflags", "frag_keyframe+empty_moov"});
    std::filesystem::copy_file(fixture.media.beforeFragment(recorded, "two-fragments.mov", 3),
                               package / *project.media.screen);
    view = fixture.view(testing::EditorScreenFixture::loaded(project), package, clock);
    view->resize(1280, 800);
    view->show();
    const QString endsAtFour = QStringLiteral("This recording's video ends at 0:04.");
    ASSERT_TRUE(waitFor([&] { return view->shownMediaWarning() == endsAtFour; }, 30s)) << view->shownMediaWarning().toStdString();
    EXPECT_EQ(view->alert(), nullptr) << "the recording plays as far as it goes";

    const auto showing = [&](std::vector<std::pair<double, double>> stretches) {
        std::vector<ClipSegment> pieces;
        double at = 0;
        for (const auto& [from, to] : stretches) {
            ClipSegment piece;
            piece.id = Uuid::random();
            piece.sourceStart = from;
            piece.sourceEnd = to;
            piece.timelineStart = at;
            at += to - from;
            pieces.push_back(piece);
        }
        session().document().modify([&](RecordingProject& p) { p.clipSegments = pieces; });
    };
    // The first 2.5 s cut away: the video runs out 2.5 s earlier on the timeline.
    showing({{2.5, 9}});
    EXPECT_EQ(view->shownMediaWarning().toStdString(), "This recording's video ends at 0:01.");
    showing({{0, 3.5}});
    EXPECT_EQ(view->shownMediaWarning().toStdString(), "");
    showing({{0, 3.5}, {5, 9}});
    EXPECT_EQ(view->shownMediaWarning().toStdString(), "This recording's video ends at 0:03.");
}

// The alert leaves by its folder button, which shows the package, or by Escape, which shows nothing.
TEST_F(EditorViewTest, AVideoThatCantBePlayedIsExplainedWithAWayToItsFolder)
{
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Show in Folder");
        fixture.revealed.clear();
        open(0);
        ASSERT_TRUE(waitFor([&] { return view->alert() != nullptr && view->alert()->isVisible(); }, 20s));
        QMessageBox* alert = view->alert();
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Play Recording"));
        EXPECT_EQ(alert->text().toStdString(), EditorViewModel::screenLoadFailedText);
        EXPECT_EQ(view->shownMediaWarning().toStdString(), EditorViewModel::screenLoadFailedText) << "and stays under the stage";
        QAbstractButton* reveal = nullptr;
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QStringLiteral("Show in Folder"))
                reveal = button;
        ASSERT_NE(reveal, nullptr);
        if (byEscape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            reveal->click();
        EXPECT_TRUE(waitFor([&] { return !view->alert() || !view->alert()->isVisible(); }, 5s));
        EXPECT_EQ(fixture.revealed, byEscape ? std::vector<std::filesystem::path>{} : std::vector{package});
    }
}

TEST_F(EditorViewTest, AFinishedRecordingsIssuesAreToldOnceTheScreenShows)
{
    project = testing::EditorScreenFixture::recordingProject(2);
    package = fixture.package("Reported", project, 2);
    RecordingCompletionReport report;
    report.issues = {RecordingCompletionReport::Issue::cameraInterrupted};
    view = fixture.view(testing::EditorScreenFixture::loaded(project), package, mainThreadScheduler(), {}, report);
    EXPECT_EQ(view->alert(), nullptr);
    view->resize(1280, 800);
    view->show();
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_EQ(view->alert()->windowTitle(), QStringLiteral("Recording Saved with Issues"));
    EXPECT_TRUE(view->alert()->informativeText().contains(QStringLiteral("camera disconnected")));

    // Dismissed by its key, the alert leaves the keys with the stage: Space then plays instead of
    // pressing the way back, the first control Qt would otherwise give them to.
    EditorViewModel& model = session().viewModel();
    ASSERT_TRUE(waitFor([&] { return model.duration() > 1.9; }, 20s));
    QSignalSpy wentBack(&view->closeButton(), &QAbstractButton::clicked);
    QPointer<QMessageBox> alert = view->alert();
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert.data()));
    QTest::keyClick(alert->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return alert.isNull() || !alert->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::keyClick(view->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(model.isPlaying());
    EXPECT_EQ(wentBack.count(), 0);
    EXPECT_TRUE(view->stage()->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    model.pause();
}

TEST_F(EditorViewTest, TheTimelinePanelGetsAtMostWhatTheLayoutLeaves)
{
    open(0);
    view->resize(1280, 900);
    QCoreApplication::processEvents();
    auto* splitter = view->findChild<QSplitter*>(QStringLiteral("editorSplitter"));
    ASSERT_NE(splitter, nullptr);
    const int expected = splitter->height() - splitter->handleWidth() - EditorView::minimumStageHeight;
    EXPECT_EQ(session().screenState().maximumPanelHeight(), expected);
    view->setTimelinePanelHeight(5000);
    EXPECT_EQ(view->timelinePanelHeight(), expected);
    view->resize(1280, 760);
    QCoreApplication::processEvents();
    EXPECT_EQ(session().screenState().maximumPanelHeight(),
              splitter->height() - splitter->handleWidth() - EditorView::minimumStageHeight);
    EXPECT_LT(session().screenState().maximumPanelHeight(), expected);
}

// What a screen reader finds of the bar that shares the room between the stage and the timeline.
QAccessibleInterface* findByRole(QAccessibleInterface* node, QAccessible::Role role)
{
    if (!node)
        return nullptr;
    if (node->role() == role)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = findByRole(node->child(i), role))
            return found;
    return nullptr;
}

TEST_F(EditorViewTest, TheDividerBetweenStageAndTimelineIsANamedSeparatorBetweenThem)
{
    open(0);
    QCoreApplication::processEvents();
    QAccessibleInterface* divider = findByRole(QAccessible::queryAccessibleInterface(view.get()), QAccessible::Separator);
    ASSERT_NE(divider, nullptr) << "no separator in the editor";
    EXPECT_EQ(divider->text(QAccessible::Name), QStringLiteral("Stage and Timeline Divider"));
    EXPECT_FALSE(divider->state().invisible);
    QAccessibleInterface* pane = divider->parent();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::Splitter);
    // It lies where the bar is drawn: under the stage, over the timeline.
    const QRect bar = divider->rect();
    const QRect timeline(view->timelinePanel()->mapToGlobal(QPoint(0, 0)), view->timelinePanel()->size());
    const QRect stage(view->stage()->mapToGlobal(QPoint(0, 0)), view->stage()->size());
    EXPECT_GE(bar.top(), stage.bottom());
    EXPECT_LE(bar.bottom(), timeline.top());
    EXPECT_GT(bar.height(), 0);
}

} // namespace
} // namespace pal
