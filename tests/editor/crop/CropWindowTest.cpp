// The crop window on a desktop with a window manager: where it opens, how each way of ending it is
// reported (once), what the editor's fields and drags do to the draft, and the window opened from
// the editor screen writing a confirmed crop into the project.
#include "editor/crop/CropEditorView.h"
#include "editor/crop/CropRegionOverlay.h"
#include "editor/crop/CropWindowController.h"
#include "editor/crop/CropWindowFactory.h"
#include "ui/controls/ButtonStyles.h"
#include "editor/screen/EditorScreenFixture.h"
#include "support/EventLoopWait.h"
#include "support/KeyboardWalk.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

// What the owner heard, in order, and whether the window was still presented when it heard it.
struct EndingLog {
    std::vector<std::string> events;
    std::optional<CropCommit> commit;
    bool presentedDuringReport = false;
};

class CropWindowTest : public ::testing::Test {
public:
    CropWindowTest() : settingsFile(std::filesystem::path(folder.path().toStdString()) / "settings.json"), shortcuts(settingsFile), session(QSizeF(1920, 1080), 16.0 / 9.0, CropRegion{0.25, 0.25, 0.5, 0.5}, std::nullopt,
                                   std::nullopt, CropTarget::recording)
    {
        parent.setWindowTitle(QStringLiteral("Editor"));
    }

    void showParent(QRect geometry)
    {
        parent.setGeometry(geometry);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    void present()
    {
        controller.present(
            &parent, nullptr, session, &shortcuts,
            [this](const CropCommit& commit) {
                log.events.push_back("commit");
                log.commit = commit;
                log.presentedDuringReport |= controller.isPresented();
            },
            [this] {
                log.events.push_back("dismiss");
                log.presentedDuringReport |= controller.isPresented();
            });
        ASSERT_TRUE(controller.cropWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.cropWindow()));
    }

    CropEditorView& editor() { return static_cast<CropWindow*>(controller.cropWindow())->editor(); }
    QAbstractButton& button(const char* name) { return *editor().findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    QLineEdit& field(const QString& name)
    {
        for (QLineEdit* edit : editor().findChildren<QLineEdit*>())
            if (edit->accessibleName() == name)
                return *edit;
        ADD_FAILURE() << name.toStdString();
        return *editor().findChild<QLineEdit*>();
    }
    void type(QLineEdit& edit, const QString& text)
    {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    // The log outlives the controller, which reports a last dismissal as it goes.
    EndingLog log;
    QTemporaryDir folder;
    SettingsStore settingsFile;
    ShortcutSettingsStore shortcuts;
    QWidget parent;
    CropDraftSession session;
    CropWindowController controller;
};

// The crop window made afresh, for each step of a walk with the keyboard.
struct OpenCropWindow {
    QTemporaryDir folder;
    SettingsStore settingsFile{std::filesystem::path(folder.path().toStdString()) / "settings.json"};
    ShortcutSettingsStore shortcuts{settingsFile};
    QWidget parent;
    CropDraftSession session{QSizeF(1920, 1080), 16.0 / 9.0, CropRegion{0.25, 0.25, 0.5, 0.5}, std::nullopt,
                             std::nullopt, CropTarget::recording};
    CropWindowController controller;
};

TEST(CropWindowKeyboard, EveryControlIsANamedTabStopWithTheRingThatAnswersItsKeys)
{
    const test::WalkFindings found = test::walkScreen([] {
        auto open = std::make_shared<OpenCropWindow>();
        open->parent.setGeometry(QRect(200, 100, 1200, 750));
        open->parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&open->parent));
        open->controller.present(&open->parent, nullptr, open->session, &open->shortcuts, [](const CropCommit&) {}, [] {});
        QWidget* window = open->controller.cropWindow();
        // The editor's window may take the activation back as the window manager places it.
        EXPECT_TRUE(waitFor(
            [&] {
                if (QApplication::activeWindow() != window)
                    window->activateWindow();
                return QApplication::activeWindow() == window;
            },
            10s));
        return test::OpenScreen{open, window};
    });
    EXPECT_EQ(test::walkProblems(found), "") << "stops: " << found.stops.join(", ").toStdString();
    const QStringList topBar{"Crop to edit", "Crop width", "Crop height", "Any", "Crop x position", "Crop y position"};
    EXPECT_EQ(found.stops.mid(0, topBar.size()), topBar) << "in the bar's order: " << found.stops.join(", ").toStdString();
    for (const QString& stop : found.stops)
        EXPECT_NE(stop, "SegmentedGlass") << "a stop without a name";
}

TEST_F(CropWindowTest, OpensOnTheEditorWindowInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect parentGeometry;
        QSize expectedSize;
    };
    const std::vector<Case> cases{
        {QRect(300, 150, 1200, 750), QSize(984, 615)},
        {QRect(area.right() - 420, area.bottom() - 320, 400, 300), QSize(860, 600)},
    };
    for (const Case& c : cases) {
        showParent(c.parentGeometry);
        present();
        QWidget& window = *controller.cropWindow();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Crop Recording"));
        EXPECT_EQ(window.size(), c.expectedSize) << "content needs " << window.minimumSizeHint().width() << " x "
                                                 << window.minimumSizeHint().height();
        EXPECT_EQ(window.minimumSize(), QSize(860, 600));
        EXPECT_EQ(window.parentWidget(), &parent);
        ASSERT_TRUE(waitFor([&] { return area.contains(window.geometry()); }, 10s))
            << "the window lies inside the screen's free area";
        if (area.contains(c.parentGeometry.adjusted(-300, -200, 300, 200))) {
            const QPoint offset = window.geometry().center() - parent.geometry().center();
            EXPECT_LE(offset.manhattanLength(), 1) << "centred on the editor";
        }
        controller.finish(std::nullopt);
        EXPECT_FALSE(controller.cropWindow());
    }
}

TEST_F(CropWindowTest, ConfirmReportsTheDraftThenTheDismissalAndGivesTheEditorBackItsFocus)
{
    showParent(QRect(200, 100, 1200, 750));
    present();
    EXPECT_TRUE(controller.isPresented());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.cropWindow()));
    type(field(QStringLiteral("Crop x position")), QStringLiteral("100"));
    QTest::mouseClick(&button("cropConfirm"), Qt::LeftButton);
    EXPECT_EQ(log.events, (std::vector<std::string>{"commit", "dismiss"}));
    EXPECT_FALSE(log.presentedDuringReport);
    ASSERT_TRUE(log.commit);
    EXPECT_EQ(*log.commit, (CropCommit{CropCommit::Recording{{100.0 / 1920, 0.25, 0.5, 0.5}}}));
    EXPECT_FALSE(controller.isPresented());
    EXPECT_TRUE(waitFor([&] { return parent.isActiveWindow(); }, 10s));
    QTest::qWait(50);
    EXPECT_EQ(log.events.size(), 2u) << "nothing more is reported";
}

TEST_F(CropWindowTest, EveryOtherEndingReportsOnlyTheDismissalOnce)
{
    struct Case {
        std::string name;
        std::function<void(CropWindowTest&)> end;
    };
    const std::vector<Case> cases{
        {"Discard Changes", [](CropWindowTest& t) { QTest::mouseClick(&t.button("cropDiscard"), Qt::LeftButton); }},
        {"Escape", [](CropWindowTest& t) { QTest::keyClick(&t.editor(), Qt::Key_Escape); }},
        {"the close button",
         [](CropWindowTest& t) {
             QWidget* window = t.controller.cropWindow();
             window->close();
             EXPECT_TRUE(window->isVisible()) << "closing waits for the cancel";
             EXPECT_TRUE(t.log.events.empty());
         }},
        {"the editor window closing", [](CropWindowTest& t) { t.parent.close(); }},
        {"the editor window closing and Discard at once",
         [](CropWindowTest& t) {
             t.parent.close();
             QTest::mouseClick(&t.button("cropDiscard"), Qt::LeftButton);
         }},
        {"the close button and Confirm at once",
         [](CropWindowTest& t) {
             t.controller.cropWindow()->close();
             QTest::mouseClick(&t.button("cropConfirm"), Qt::LeftButton);
         }},
        {"the owner", [](CropWindowTest& t) { t.controller.finish(std::nullopt); }},
    };
    for (const Case& c : cases) {
        log = {};
        showParent(QRect(200, 100, 1200, 750));
        present();
        c.end(*this);
        ASSERT_TRUE(waitFor([&] { return !log.events.empty(); }, 10s)) << c.name;
        QTest::qWait(50);
        const bool confirmed = c.name.find("Confirm") != std::string::npos && log.events.front() == "commit";
        const std::vector<std::string> expected =
            confirmed ? std::vector<std::string>{"commit", "dismiss"} : std::vector<std::string>{"dismiss"};
        EXPECT_EQ(log.events, expected) << c.name;
        EXPECT_FALSE(log.presentedDuringReport) << c.name;
        EXPECT_FALSE(controller.cropWindow()) << c.name;
    }
}

TEST_F(CropWindowTest, PresentingAgainRaisesTheOpenWindowWithTheFirstDraft)
{
    showParent(QRect(200, 100, 1200, 750));
    present();
    QWidget* first = controller.cropWindow();
    CropDraftSession other(QSizeF(100, 100), 1, {}, std::nullopt, std::nullopt, CropTarget::recording);
    bool secondHeard = false;
    controller.present(&parent, nullptr, other, nullptr, [&](const CropCommit&) { secondHeard = true; },
                       [&] { secondHeard = true; });
    EXPECT_EQ(controller.cropWindow(), first);
    QTest::mouseClick(&button("cropConfirm"), Qt::LeftButton);
    EXPECT_FALSE(secondHeard);
    ASSERT_TRUE(log.commit);
    EXPECT_EQ(*log.commit, session.makeCommit());
}

TEST_F(CropWindowTest, FieldsTakeWholeNumbersOnlyAndShowTheClampedResult)
{
    showParent(QRect(200, 100, 1200, 750));
    present();
    const CropRegion before = session.cropRegion();
    QLineEdit& width = field(QStringLiteral("Crop width"));
    for (const char* rejected : {"-5", "3.5", "", "12a"}) {
        type(width, QString::fromLatin1(rejected));
        EXPECT_EQ(session.cropRegion(), before) << rejected;
        EXPECT_EQ(width.text(), QStringLiteral("960")) << rejected;
    }
    EXPECT_TRUE(controller.isPresented()) << "Return in a field applies it and keeps the window";
    type(width, QStringLiteral("5000"));
    EXPECT_EQ(width.text(), QStringLiteral("1440")) << "the room right of x";
    type(field(QStringLiteral("Crop height")), QStringLiteral("100"));
    EXPECT_EQ(session.pixelRect(), (CropPixelRect{480, 270, 1440, 100}));
}

TEST_F(CropWindowTest, ThePictureZoomsAboutThePointerAndPansUnderTheOverlayWhichFollowsIt)
{
    showParent(QRect(200, 100, 1200, 750));
    present();
    CropPreviewArea& preview = editor().previewArea();
    CropRegionOverlay& overlay = preview.overlay();
    // Wheels and middle presses land on the overlay, which covers the picture, and reach the area
    // as the window system's events do (Qt hands only those on to the parent).
    const auto deliver = [&](QEvent& event) {
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(&overlay, &event);
    };
    const auto wheel = [&](QPointF at, QPoint angle, Qt::KeyboardModifiers keys) {
        QWheelEvent event(at, overlay.mapToGlobal(at), {}, angle, Qt::NoButton, keys, Qt::NoScrollPhase, false);
        deliver(event);
    };
    const auto unitUnder = [&](QPointF at) {
        const QRectF frame = preview.displayedFrame();
        return QPointF((at.x() - frame.x()) / frame.width(), (at.y() - frame.y()) / frame.height());
    };
    // Whole points: Qt hands a wheel on to the parent at a whole point.
    const QPointF pointer = (preview.fittedFrame().center() + QPointF(120, 40)).toPoint();
    const QPointF before = unitUnder(pointer);
    wheel(pointer, QPoint(0, 360), Qt::NoModifier);
    EXPECT_EQ(preview.displayedFrame(), preview.fittedFrame()) << "a plain scroll moves nothing unzoomed";

    wheel(pointer, QPoint(0, 360), Qt::ControlModifier);
    ASSERT_TRUE(preview.viewport().isZoomed());
    EXPECT_NEAR(preview.displayedFrame().width() / preview.fittedFrame().width(), std::exp(0.36), 1e-9);
    EXPECT_NEAR(unitUnder(pointer).x(), before.x(), 1e-9);
    EXPECT_NEAR(unitUnder(pointer).y(), before.y(), 1e-9);
    EXPECT_EQ(overlay.sourceFrame(), preview.displayedFrame());

    // A middle drag moves the picture with the pointer, and the crop's frame with it.
    const QRectF zoomed = preview.displayedFrame();
    const QPoint from = pointer.toPoint();
    QTest::mousePress(&overlay, Qt::MiddleButton, {}, from);
    const QPoint to = from + QPoint(30, 20);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), overlay.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    deliver(move);
    QTest::mouseRelease(&overlay, Qt::MiddleButton, {}, to);
    EXPECT_NEAR(preview.displayedFrame().x(), zoomed.x() + 30, 1e-9);
    EXPECT_NEAR(preview.displayedFrame().y(), zoomed.y() + 20, 1e-9);
    EXPECT_EQ(overlay.sourceFrame(), preview.displayedFrame());
    EXPECT_EQ(session.cropRegion(), (CropRegion{0.25, 0.25, 0.5, 0.5})) << "panning is not a crop drag";

    // A plain scroll moves it too; other keys leave it.
    const QRectF dragged = preview.displayedFrame();
    wheel(pointer, QPoint(0, -120), Qt::AltModifier);
    EXPECT_EQ(preview.displayedFrame(), dragged);
    wheel(pointer, QPoint(0, -120), Qt::NoModifier);
    EXPECT_LT(preview.displayedFrame().y(), dragged.y());
    EXPECT_NEAR(preview.displayedFrame().x(), dragged.x(), 1e-9);
    EXPECT_EQ(overlay.sourceFrame(), preview.displayedFrame());
}

TEST_F(CropWindowTest, DragsWorkInFractionsOfTheShownPictureAndZoomChangesTheHint)
{
    showParent(QRect(200, 100, 1200, 750));
    present();
    CropPreviewArea& preview = editor().previewArea();
    CropRegionOverlay& overlay = preview.overlay();
    const QString plain = editor().hintText();
    const QRectF frame = overlay.sourceFrame();
    ASSERT_GT(frame.width(), 100);

    // A drag from the middle of the selection moves it by the translation over the shown width.
    const auto drag = [&](QPoint from, QPoint by) {
        QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(&overlay, from + by / 2);
        QTest::mouseMove(&overlay, from + by);
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, from + by);
    };
    const CropRegion start = session.cropRegion();
    drag(overlay.selectionRect().center().toPoint(), QPoint(40, 0));
    const double unzoomedStep = session.cropRegion().x - start.x;
    EXPECT_NEAR(unzoomedStep, 40 / frame.width(), 1e-9);
    EXPECT_EQ(session.cropRegion().width, start.width);

    // Zoomed in, the same drag moves the crop less.
    QWheelEvent zoomIn(preview.rect().center(), preview.mapToGlobal(preview.rect().center()), {}, QPoint(0, 600),
                       Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&preview, &zoomIn);
    ASSERT_TRUE(preview.viewport().isZoomed());
    EXPECT_NE(editor().hintText(), plain);
    const CropRegion zoomedStart = session.cropRegion();
    drag(overlay.selectionRect().center().toPoint(), QPoint(40, 0));
    EXPECT_LT(session.cropRegion().x - zoomedStart.x, unzoomedStep * 0.9);
    QWheelEvent zoomOut(preview.rect().center(), preview.mapToGlobal(preview.rect().center()), {}, QPoint(0, -6000),
                        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&preview, &zoomOut);
    EXPECT_EQ(editor().hintText(), plain);

    // A drag grabbing the right edge resizes; with nothing shown, drags do nothing.
    const QRectF s = overlay.selectionRect();
    drag(QPoint(int(s.right()) + 5, int(s.center().y())), QPoint(-30, 0));
    EXPECT_LT(session.cropRegion().width, zoomedStart.width);
    const CropRegion beforeEmpty = session.cropRegion();
    overlay.setSourceFrame({});
    drag(QPoint(200, 200), QPoint(50, 50));
    EXPECT_EQ(session.cropRegion(), beforeEmpty);
}

TEST(CropCommitToProject, ReplacesTheRecordingsCropOrThePiecesOwn)
{
    RecordingProject project;
    ClipSegment first, second;
    first.id = Uuid::random();
    second.id = Uuid::random();
    second.cropRegion = CropRegion{0.1, 0.1, 0.5, 0.5};
    project.clipSegments = {first, second};
    const CropRegion region{0.2, 0.3, 0.4, 0.5};

    RecordingProject edited = project;
    EXPECT_TRUE(applyCropCommit(edited, {CropCommit::Recording{region}}));
    EXPECT_EQ(edited.screenCrop, region);
    EXPECT_EQ(edited.clipSegments.items(), project.clipSegments.items());

    edited = project;
    EXPECT_TRUE(applyCropCommit(edited, {CropCommit::SelectedPiece{second.id, std::nullopt}}));
    EXPECT_FALSE(edited.clipSegments[1].cropRegion) << "the piece follows the recording again";
    EXPECT_EQ(edited.screenCrop, project.screenCrop);

    edited = project;
    EXPECT_TRUE(applyCropCommit(edited, {CropCommit::SelectedPiece{first.id, region}}));
    EXPECT_EQ(edited.clipSegments[0].cropRegion, region);

    edited = project;
    EXPECT_FALSE(applyCropCommit(edited, {CropCommit::SelectedPiece{Uuid::random(), region}}));
    EXPECT_EQ(edited.clipSegments.items(), project.clipSegments.items());
}

class CropFromEditorTest : public ::testing::Test {
protected:
    EditorView& open(RecordingProject recording)
    {
        project = std::move(recording);
        package = fixture.package("Crop", project, 2);
        EditorPlugIns plugIns;
        plugIns.cropWindow = makeCropWindow;
        view = fixture.view(testing::EditorScreenFixture::loaded(project), package, clock, plugIns);
        view->resize(1280, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return *view;
    }
    CropEditorView* cropEditor() const
    {
        return view->cropWindow() ? view->cropWindow()->findChild<CropEditorView*>() : nullptr;
    }

    testing::EditorScreenFixture fixture;
    testing::ManualScheduler clock;
    RecordingProject project;
    std::filesystem::path package;
    std::unique_ptr<EditorView> view;
};

TEST_F(CropFromEditorTest, TheCropButtonOpensTheRecordingsCropAndConfirmWritesItAsOneUndoStep)
{
    RecordingProject recording = testing::EditorScreenFixture::recordingProject(2);
    recording.source = {640, 360, 30};
    open(recording);
    QTest::mouseClick(&view->cropButton(), Qt::LeftButton);
    ASSERT_TRUE(cropEditor());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->cropWindow()));
    EXPECT_TRUE(view->session().screenState().isCropWindowShown());
    auto* overlay = cropEditor()->findChild<CropRegionOverlay*>();
    const QRectF s = overlay->selectionRect();
    // Drag the bottom-right corner a quarter of the picture up and left.
    const QPoint from = s.bottomRight().toPoint() - QPoint(2, 2);
    const QPoint by(-int(s.width() / 4), -int(s.height() / 4));
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    QTest::mouseMove(overlay, from + by);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, from + by);
    QTest::keyClick(cropEditor(), Qt::Key_Return);

    const CropRegion crop = view->session().document().project().screenCrop;
    EXPECT_EQ(crop.x, 0);
    EXPECT_NEAR(crop.width, 0.75, 0.01);
    EXPECT_NEAR(crop.height, 0.75, 0.01);
    EXPECT_TRUE(waitFor([&] { return !view->cropWindow(); }, 10s));
    EXPECT_FALSE(view->session().screenState().isCropWindowShown());
    ASSERT_TRUE(view->session().document().canUndo());
    view->session().document().undo();
    EXPECT_EQ(view->session().document().project().screenCrop, CropRegion::fullFrame());
}

TEST_F(CropFromEditorTest, ASelectedPieceOpensOnItsCropAndCanGoBackToTheRecordings)
{
    RecordingProject recording = testing::EditorScreenFixture::recordingProject(2);
    recording.screenCrop = {0.1, 0.1, 0.5, 0.5};
    ClipSegment piece = recording.clipSegments[0];
    piece.cropRegion = CropRegion{0.2, 0.2, 0.6, 0.6};
    recording.clipSegments = {piece};
    open(recording);
    view->session().selection().setSelected(EditorSelection::Slot::clipPiece, piece.id);
    QTest::mouseClick(&view->cropButton(), Qt::LeftButton);
    ASSERT_TRUE(cropEditor());
    auto* use = cropEditor()->findChild<GlassIconButton*>();
    ASSERT_TRUE(use);
    EXPECT_TRUE(use->isVisible());
    EXPECT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_FALSE(use->isEnabled());
    EXPECT_EQ(use->toolTip(), QStringLiteral("Using Recording Crop"));
    // The timeline can't drop the piece while its crop is open.
    view->session().screenState().clearSelection();
    EXPECT_EQ(view->session().selection().selectedSegmentID(), piece.id);
    QTest::mouseClick(cropEditor()->findChild<QAbstractButton*>(QStringLiteral("cropConfirm")), Qt::LeftButton);
    const RecordingProject& after = view->session().document().project();
    EXPECT_FALSE(after.clipSegments[0].cropRegion);
    EXPECT_EQ(after.screenCrop, recording.screenCrop);
}

TEST_F(CropFromEditorTest, ARecordingOfUnknownSizeGetsANoteAndKeepsItsProject)
{
    RecordingProject recording = testing::EditorScreenFixture::recordingProject(2);
    recording.source = {0, 0, 30};
    open(recording);
    QTest::mouseClick(&view->cropButton(), Qt::LeftButton);
    ASSERT_TRUE(view->cropWindow());
    EXPECT_FALSE(cropEditor());
    EXPECT_TRUE(view->cropWindow()->findChild<QLabel*>() || qobject_cast<QMessageBox*>(view->cropWindow()));
    EXPECT_EQ(view->session().document().project(), recording);
    view->cropWindow()->close();
}

} // namespace
} // namespace pal
