// The full-screen preview under a real window manager: the window goes full screen and comes back as
// it was, the transport bar fades when the pointer rests, the keys work, and watching never writes
// to the project.

#include "editor/preview/PreviewModeView.h"
#include "editor/preview/StageView.h"
#include "editor/timeline/TimelineTransportBar.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorScreenFixture.h"
#include "editor/screen/PreviewModeController.h"
#include "support/EventLoopWait.h"
#include "support/KeyboardWalk.h"
#include "support/ManualScheduler.h"
#include "ui/controls/GlassSlider.h"

#include <QAbstractButton>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::EditorScreenFixture;
using testing::waitFor;

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// A plain top-level window the window manager has placed and shown.
std::unique_ptr<QWidget> placedWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(700, 450);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

bool isFullScreenOnScreen(const QWidget& window)
{
    return (window.windowState() & Qt::WindowFullScreen) && window.geometry() == screenRect();
}

TEST(PreviewModeControllerTest, TheWindowGoesFullScreenOnceAndComesBackToWhereItWas)
{
    auto window = placedWindow();
    QTest::qWait(200); // let the window manager's placement settle before it is remembered
    const QRect before = window->geometry();
    PreviewModeController mode;
    int changes = 0;
    QObject::connect(&mode, &PreviewModeController::isActiveChanged, [&] { ++changes; });

    mode.enter(window.get());
    EXPECT_TRUE(mode.isActive());
    EXPECT_TRUE(mode.didEnterFullScreen());
    ASSERT_TRUE(waitFor([&] { return isFullScreenOnScreen(*window); }, 20s)) << "geometry " << window->geometry().width();
    mode.enter(window.get());
    EXPECT_EQ(changes, 1) << "entering twice toggles once";

    mode.exit();
    EXPECT_FALSE(mode.isActive());
    EXPECT_TRUE(waitFor([&] { return !(window->windowState() & Qt::WindowFullScreen) && window->geometry() == before; },
                        20s));
    mode.exit();
    EXPECT_EQ(changes, 2);
}

TEST(PreviewModeControllerTest, AWindowAlreadyFullScreenStaysSoAndNoWindowMeansNoFullScreen)
{
    auto window = placedWindow();
    window->setWindowState(Qt::WindowFullScreen);
    ASSERT_TRUE(waitFor([&] { return isFullScreenOnScreen(*window); }, 20s));
    PreviewModeController mode;
    mode.enter(window.get());
    EXPECT_FALSE(mode.didEnterFullScreen());
    mode.exit();
    QTest::qWait(100);
    EXPECT_TRUE(isFullScreenOnScreen(*window)) << "only what the mode changed is put back";

    PreviewModeController windowless;
    windowless.enter(nullptr);
    EXPECT_TRUE(windowless.isActive());
    EXPECT_EQ(windowless.window(), nullptr);
    windowless.exit();
    EXPECT_FALSE(windowless.isActive());
}

TEST(PreviewModeControllerTest, LeavingFullScreenByOtherMeansOrClosingTheWindowEndsTheMode)
{
    struct Case {
        const char* name;
        std::function<void(QWidget&)> act;
    };
    const Case cases[] = {
        {"the window manager takes full screen off", [](QWidget& w) { w.setWindowState(Qt::WindowNoState); }},
        {"the window closes", [](QWidget& w) { w.close(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto window = placedWindow();
        PreviewModeController mode;
        mode.enter(window.get());
        ASSERT_TRUE(waitFor([&] { return isFullScreenOnScreen(*window); }, 20s));
        test.act(*window);
        EXPECT_TRUE(waitFor([&] { return !mode.isActive(); }, 10s));
        EXPECT_EQ(mode.window(), nullptr);
    }
}

QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PreviewModeViewTest : public ::testing::Test {
protected:
    void open(double seconds, std::uint32_t fps = 30)
    {
        RecordingProject project = EditorScreenFixture::recordingProject(seconds);
        project.source = {240, 32, fps};
        package = fixture.package("Watching", project, seconds);
        view = fixture.view(EditorScreenFixture::loaded(project), package, scheduler, editorPlugIns());
        view->resize(1000, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::qWait(200);
        before = view->geometry();
    }

    PreviewModeView& mode() const { return *qobject_cast<PreviewModeView*>(view->previewModeView()); }
    // The pointer moving over the picture, as the window system reports it.
    void pointerMove(QPoint at)
    {
        QMouseEvent event(QEvent::MouseMove, at, mode().stage().mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&mode().stage(), &event);
    }
    EditorViewModel& model() const { return view->session().viewModel(); }
    void keys(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    EditorScreenFixture fixture;
    testing::ManualScheduler scheduler;
    std::filesystem::path package;
    std::unique_ptr<EditorView> view;
    QRect before;
};

TEST_F(PreviewModeViewTest, WatchingPlaysTheControlsFollowThePointerAndTheKeysLeave)
{
    open(3, 0);
    ASSERT_TRUE(waitFor([&] { return model().duration() > 2.9; }, 30s));
    const QByteArray saved = fileBytes(package / "project.json");
    ASSERT_FALSE(saved.isEmpty());

    view->fullScreenButton().click();
    ASSERT_TRUE(view->isPreviewFullScreen());
    ASSERT_NE(view->previewModeView(), nullptr);
    EXPECT_TRUE(model().isPlaying()) << "entering plays";
    EXPECT_TRUE(mode().areControlsVisible());
    EXPECT_TRUE(waitFor([&] { return isFullScreenOnScreen(*view); }, 20s));

    // The pointer rests: 2.5 s after it last moved the bar and the pointer go.
    pointerMove(QPoint(300, 200));
    ASSERT_TRUE(mode().areControlsVisible());
    scheduler.advance(2499ms);
    EXPECT_TRUE(mode().areControlsVisible());
    scheduler.advance(1ms);
    EXPECT_FALSE(mode().areControlsVisible());
    EXPECT_EQ(mode().cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(mode().controls().testAttribute(Qt::WA_TransparentForMouseEvents)) << "a hidden bar takes no clicks";

    // A move brings them back; a move every second keeps them.
    for (int second = 0; second < 6; ++second) {
        pointerMove(QPoint(300 + 10 * second, 200));
        EXPECT_TRUE(mode().areControlsVisible()) << second;
        EXPECT_NE(mode().cursor().shape(), Qt::BlankCursor);
        scheduler.advance(1000ms);
    }

    // The pointer leaving the view hides them at once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&mode(), &leave);
    EXPECT_FALSE(mode().areControlsVisible());
    pointerMove(QPoint(400, 300));
    EXPECT_EQ(mode().geometry(), view->window()->rect()) << "the mode covers the whole window";

    // The speed cycles 1×, 2×, 4×, 8× and back to 1×.
    for (const PlaybackSpeed expected : {PlaybackSpeed::x2, PlaybackSpeed::x4, PlaybackSpeed::x8, PlaybackSpeed::x1}) {
        mode().speedButton().click();
        EXPECT_EQ(model().playbackSpeed(), expected);
    }

    // Space pauses; with the frame rate stored as 0 the frame keys step whole seconds.
    keys(Qt::Key_Space);
    EXPECT_FALSE(model().isPlaying());
    model().seek(1.0);
    ASSERT_TRUE(waitFor([&] { return std::abs(model().currentTime() - 1.0) < 1e-6; }, 10s));
    keys(Qt::Key_Right);
    EXPECT_TRUE(waitFor([&] { return std::abs(model().currentTime() - 2.0) < 1e-6; }, 10s)) << model().currentTime();

    // Clicks and drags on the picture select nothing and change no inspector tab.
    EditorSelection& selection = view->session().selection();
    const InspectorTab tab = selection.inspectorTab();
    const QPoint middle = mode().stage().canvasRectInWidget().center().toPoint();
    QTest::mouseClick(&mode().stage(), Qt::LeftButton, {}, middle);
    QTest::mousePress(&mode().stage(), Qt::LeftButton, {}, middle);
    QTest::mouseMove(&mode().stage(), middle + QPoint(60, 30));
    QTest::mouseRelease(&mode().stage(), Qt::LeftButton, {}, middle + QPoint(60, 30));
    for (const auto slot : EditorSelection::allSlots)
        EXPECT_FALSE(selection.selected(slot).has_value());
    EXPECT_EQ(selection.inspectorTab(), tab);

    // Escape leaves, the window comes back, the playhead stays where it was watched to.
    keys(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !view->isPreviewFullScreen(); }, 10s));
    EXPECT_EQ(view->previewModeView(), nullptr);
    EXPECT_TRUE(waitFor([&] { return !(view->windowState() & Qt::WindowFullScreen) && view->geometry() == before; },
                        20s));
    EXPECT_NEAR(model().currentTime(), 2.0, 1e-6);

    // The preview-mode key enters and leaves.
    keys(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(view->isPreviewFullScreen());
    keys(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(view->isPreviewFullScreen());

    // Watching wrote nothing: the project file is what it was once the editor has closed.
    view.reset();
    EXPECT_EQ(fileBytes(package / "project.json"), saved);
}

TEST_F(PreviewModeViewTest, ARecordingThatCantPlayPlaysNothingSaysWhyAndEveryWayOutStillLeaves)
{
    open(0);
    ASSERT_TRUE(waitFor([&] { return model().loadError().has_value(); }, 30s));
    const QString reason = QString::fromStdString(*model().loadError());
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Escape", [&] { keys(Qt::Key_Escape); }},
        {"the exit button", [&] { mode().exitButton().click(); }},
        {"the preview-mode key", [&] { keys(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        view->enterPreviewMode();
        ASSERT_TRUE(view->isPreviewFullScreen());
        // Keys reach the mode once its window is full screen and active again.
        ASSERT_TRUE(waitFor([&] { return isFullScreenOnScreen(*view); }, 20s));
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        EXPECT_EQ(mode().scrubber().range(), (SliderRange{0, 0.01}));
        EXPECT_EQ(mode().shownDuration(), QStringLiteral("0:00"));
        // Entering plays nothing, and the button shows "play", off, with the reason.
        EXPECT_FALSE(model().isPlaying());
        auto& play = static_cast<timeline::PlayPauseButton&>(mode().playButton());
        EXPECT_FALSE(play.isPlaying());
        EXPECT_FALSE(play.isEnabled());
        EXPECT_TRUE(play.toolTip().contains(reason)) << play.toolTip().toStdString();
        EXPECT_FALSE(mode().scrubber().isEnabled());
        EXPECT_TRUE(mode().exitButton().isEnabled());
        // The play key does nothing either.
        keys(Qt::Key_Space);
        EXPECT_FALSE(model().isPlaying());
        EXPECT_FALSE(play.isPlaying());
        // The controls still fade.
        scheduler.advance(2500ms);
        EXPECT_FALSE(mode().areControlsVisible());
        if (std::string_view(way.name) == "the exit button")
            mode().showControls();
        // As a user's key press finds it: the full-screen window active.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        way.leave();
        EXPECT_TRUE(waitFor([&] { return !view->isPreviewFullScreen(); }, 10s));
        ASSERT_TRUE(waitFor([&] { return !(view->windowState() & Qt::WindowFullScreen) && view->geometry() == before; },
                            20s));
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
}

TEST_F(PreviewModeViewTest, InFullScreenTabGoesRoundTheBarWithTheRingAndNeverReachesWhatLiesUnderIt)
{
    // The editor as the shell shows it, beside a rail whose Projects item the preview covers.
    RecordingProject project = EditorScreenFixture::recordingProject(6);
    package = fixture.package("Watching", project, 6);
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* rail = new QPushButton(QStringLiteral("Projects"), &host);
    bool railPressed = false;
    QObject::connect(rail, &QPushButton::clicked, [&] { railPressed = true; });
    view = fixture.view(EditorScreenFixture::loaded(project), package, scheduler, editorPlugIns());
    const auto releaseView = qScopeGuard([&] { view.reset(); });
    row->addWidget(rail);
    row->addWidget(view.get());
    host.resize(1000, 640);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(waitFor([&] { return model().duration() > 5.9; }, 30s));
    view->fullScreenButton().click();
    ASSERT_TRUE(view->isPreviewFullScreen());
    model().pause();
    // The bar has faded: the first Tab brings it back.
    scheduler.advance(2500ms);
    ASSERT_FALSE(mode().areControlsVisible());

    const QStringList order{"Back 5 seconds", "Play", "Forward 5 seconds", "Playback position", "Playback Speed",
                            "Exit Preview Mode"};
    QStringList stops;
    QStringList withoutRing;
    test::walkTabStops(host, [&](QWidget* stop, const QImage& before, const QImage& after) {
        EXPECT_TRUE(mode().areControlsVisible());
        stops << test::controlName(stop);
        if (test::newRingPixels(host, stop, before, after) < test::minimumRingPixels)
            withoutRing << test::controlName(stop);
    });
    // One round and no more: nothing under the preview (the rail's Projects) was a stop.
    EXPECT_EQ(stops, order) << stops.join(", ").toStdString();
    EXPECT_TRUE(withoutRing.isEmpty()) << withoutRing.join(", ").toStdString();
    EXPECT_EQ(test::controlName(QApplication::focusWidget()), "Back 5 seconds") << "Tab came round to the first stop";
    // Shift+Tab goes back round the other way.
    keys(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(test::controlName(QApplication::focusWidget()), "Exit Preview Mode");

    // Space and Return on each stop act on the watching, never on what lies under it.
    struct Step {
        const char* stop;
        Qt::Key key;
        std::function<bool()> acted;
    };
    model().seek(3);
    ASSERT_TRUE(waitFor([&] { return model().currentTime() == 3; }, 10s));
    const Step steps[] = {
        {"Back 5 seconds", Qt::Key_Space, [&] { return model().currentTime() == 0; }},
        {"Forward 5 seconds", Qt::Key_Return, [&] { return model().currentTime() == 5; }},
        {"Playback position", Qt::Key_Right, [&] { return model().currentTime() > 5; }},
        {"Playback Speed", Qt::Key_Space, [&] { return model().playbackSpeed() == PlaybackSpeed::x2; }},
        {"Playback Speed", Qt::Key_Return, [&] { return model().playbackSpeed() == PlaybackSpeed::x4; }},
        {"Play", Qt::Key_Return, [&] { return model().isPlaying(); }},
        {"Pause", Qt::Key_Space, [&] { return !model().isPlaying(); }},
        {"Exit Preview Mode", Qt::Key_Space, [&] { return !view->isPreviewFullScreen(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stop);
        for (int i = 0; i < 8 && test::controlName(QApplication::focusWidget()) != QString::fromLatin1(step.stop); ++i)
            keys(Qt::Key_Tab);
        ASSERT_EQ(test::controlName(QApplication::focusWidget()), QString::fromLatin1(step.stop));
        keys(step.key);
        EXPECT_TRUE(waitFor(step.acted, 10s));
    }
    EXPECT_FALSE(railPressed) << "nothing under the preview was pressed";
}

} // namespace
} // namespace pal
