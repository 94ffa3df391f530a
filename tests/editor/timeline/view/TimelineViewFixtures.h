#pragma once
// What the timeline panel's tests and pictures share: a project that has a row of every kind, and a
// panel opened on a real recording of it with the editor's own session, on a hand-driven clock.

#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"

#include "editor/timeline/TimelinePanel.h"
#include "project/ClipSegment.h"
#include "project/KeyboardEvent.h"
#include "project/MediaOverlay.h"
#include "project/OverlayEffect.h"
#include "project/TypingSuggestion.h"
#include "project/ZoomEvent.h"

#include <QTest>

#include <chrono>
#include <memory>

namespace pal::timeline::testing {

using namespace std::chrono_literals;
using pal::testing::EditorScreenFixture;
using pal::testing::RecordingExtras;

inline ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart, double speed = 1.0)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

inline AudioTrack audioTrack(std::string name, AudioTrackKind kind, AudioTimeBase timeBase)
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = std::move(name);
    track.kind = kind;
    track.timeBase = timeBase;
    track.mediaPath = "audio/" + track.id.toString() + ".m4a";
    track.isDetached = true;
    return track;
}

inline AudioClip audioClip(double start, double end, double sourceStart = 0)
{
    AudioClip clip;
    clip.id = Uuid::random();
    clip.timelineStart = start;
    clip.timelineEnd = end;
    clip.sourceStart = sourceStart;
    return clip;
}

inline ZoomEvent zoom(double start, double peak, double end, double scale, std::optional<double> hold = std::nullopt)
{
    ZoomEvent z;
    z.id = Uuid::random();
    z.start = start;
    z.peak = peak;
    z.end = end;
    z.scale = scale;
    z.holdDuration = hold;
    z.trackingMode = ZoomTrackingMode::region;
    return z;
}

inline MediaOverlay overlay(double start, double duration, std::int64_t zIndex, std::string mediaPath = "media/shot.png")
{
    MediaOverlay o;
    o.id = Uuid::random();
    o.mediaPath = std::move(mediaPath);
    o.startTime = start;
    o.duration = duration;
    o.zIndex = zIndex;
    o.frame = {0.35, 0.35, 0.3, 0.3};
    return o;
}

// A 12-s recording cut into three pieces (the middle one after a 2-s gap, the last at 2×, with the
// cursor hidden), a detached camera, a microphone and a music track of their own, two zooms, the
// shortcuts and key sounds on rows of their own, three overlays, a typing stretch and two flags.
inline RecordingProject everyRowProject()
{
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    ClipSegment last = piece(8, 12, 9, 2.0);
    last.hidesCursor = true;
    project.clipSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(5, 8, 6), last};
    project.media.camera = "camera.mov";
    project.camera.enabled = true;
    project.camera.isDetached = true;

    AudioTrack microphone = audioTrack("Microphone", AudioTrackKind::microphone, AudioTimeBase::sourceLocked);
    AudioTrack music = audioTrack("Soft Piano", AudioTrackKind::imported, AudioTimeBase::outputLocked);
    AudioClip intro = audioClip(0.5, 5.5);
    intro.fadeIn = 1.0;
    AudioClip outro = audioClip(6, 11, 2);
    outro.loops = true;
    outro.isMuted = true;
    music.clips = std::vector<AudioClip>{intro, outro};
    music.volume = 0.6;
    project.audioTracks = std::vector<AudioTrack>{microphone, music};

    project.zoomEvents = std::vector<ZoomEvent>{zoom(1, 1.9, 3, 2.0, 0.6), zoom(6.5, 7.25, 8, 1.5)};

    project.keyboardOverlaySettings.isVisible = true;
    project.keyboardOverlaySettings.shortcutsIsDetached = true;
    project.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    project.keyboardOverlaySettings.keySoundIsDetached = true;

    MediaOverlay text = overlay(2, 3, 3, "");
    OverlayEffect::Text words;
    words.style.text = "Welcome aboard";
    text.effect = OverlayEffect{words};
    project.mediaOverlays =
        std::vector<MediaOverlay>{overlay(0.5, 2.5, 1), text, overlay(7, 3.5, 2, "media/Clip.MOV")};

    TypingSuggestion typing;
    typing.id = Uuid::random();
    typing.start = 2;
    typing.end = 3.2;
    project.typingSuggestions = std::vector<TypingSuggestion>{typing};
    RecordingFlag first{Uuid::random(), 3};
    RecordingFlag second{Uuid::random(), 7.5};
    project.recordingFlags = std::vector<RecordingFlag>{first, second};
    return project;
}

// Key presses spread over the recording, for the Shortcuts and Key Sound rows.
inline LoadedEditorProject withKeys(LoadedEditorProject loaded, std::vector<double> times)
{
    for (const double t : times) {
        KeyboardEvent key;
        key.id = Uuid::random();
        key.timestamp = t;
        key.keyCode = 0;
        key.keyLabel = "A";
        loaded.keyboardEvents.push_back(key);
    }
    return loaded;
}

} // namespace pal::timeline::testing

#include "editor/model/EditorViewModel.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelineRulerView.h"
#include "editor/timeline/TimelineTransportBar.h"
#include "support/EventLoopWait.h"
#include "support/MenuTitles.h"

#include <QPainter>
#include <QScrollBar>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace pal::timeline::testing {

// A timeline panel on an open project of a real recording, in a window of its own, with the
// document's steps on a hand-driven clock.
class OpenPanel {
public:
    OpenPanel(const RecordingProject& project, double seconds, LoadedEditorProject loaded, int lanesWidth = 0,
              TimelineEditingFactory editing = {})
    {
        package = fixture.package("Timeline", project, seconds);
        session = fixture.session(std::move(loaded), package, clock);
        session->screenState().setMaximumPanelHeight(900);
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        panel = new TimelinePanel(session->context(), std::move(editing), window.get());
        column->addStretch(1);
        column->addWidget(panel);
        window->resize(1000, 720);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (seconds > 0) {
            EXPECT_TRUE(waitUntil([&] { return model().duration() > seconds - 0.05; }));
        }
        if (lanesWidth > 0)
            setLanesWidth(lanesWidth);
        settle();
    }
    explicit OpenPanel(const RecordingProject& project, double seconds, int lanesWidth = 0)
        : OpenPanel(project, seconds, EditorScreenFixture::loaded(project), lanesWidth)
    {
    }
    ~OpenPanel()
    {
        window.reset();
        if (session)
            session->document().finishSaves();
    }

    // Runs the program's events and the document's clock (which the model's posted work also uses).
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
    {
        return pal::testing::waitFor(
            [&] {
                clock.advance(0ms);
                return condition();
            },
            limit);
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            clock.advance(0ms);
            QCoreApplication::processEvents();
        }
    }
    // Widens or narrows the window until the strip shows exactly `width` points.
    void setLanesWidth(int width)
    {
        settle();
        window->resize(window->width() + width - lanes().width(), window->height());
        settle();
        EXPECT_EQ(lanes().width(), width);
    }

    EditorViewModel& model() { return session->viewModel(); }
    ProjectDocument& document() { return session->document(); }
    EditorSelection& selection() { return session->selection(); }
    TimelineLanesView& lanes() { return panel->lanes(); }
    const RecordingProject& project() { return document().project(); }
    std::size_t undoSteps() { return document().history().undoEntries().size(); }
    std::size_t rowOf(RowKind kind)
    {
        for (std::size_t i = 0; i < panel->rows().size(); ++i) {
            if (panel->rows()[i].kind == kind)
                return i;
        }
        ADD_FAILURE() << "no such row";
        return 0;
    }
    // A point of the lanes view at time t (visible strip) in a row, `dy` below the row's top.
    QPointF at(std::size_t row, double t, double dy = 25)
    {
        return QPointF(panel->geometry().xForTime(t) - lanes().scrollX(), lanes().laneTop(row) + dy);
    }

    EditorScreenFixture fixture;
    pal::testing::ManualScheduler clock;
    std::filesystem::path package;
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<QWidget> window;
    TimelinePanel* panel = nullptr;
};

inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const bool released = type == QEvent::MouseButtonRelease || (type == QEvent::MouseMove && button == Qt::NoButton);
    const Qt::MouseButtons held = released ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// A left drag from one point to another in even steps.
inline void drag(QWidget& widget, QPointF from, QPointF to, int steps = 10)
{
    sendMouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
}

inline void click(QWidget& widget, QPointF at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at);
    sendMouse(widget, QEvent::MouseButtonRelease, at);
}

inline void hover(QWidget& widget, QPointF at) { sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton); }

// Opens the context menu at a point and chooses the item with that title (in a submenu when given
// as "Submenu/Item"); the titles the menu offered come back.
inline QStringList chooseFromContextMenu(QWidget& widget, QPointF at, const QString& title)
{
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            offered << (action->isSeparator() ? QStringLiteral("---") : pal::testing::shownTitle(*action));
            if (pal::testing::shownTitle(*action) == title)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), widget.mapToGlobal(at.toPoint()));
    QApplication::sendEvent(&widget, &event);
    return offered;
}

} // namespace pal::timeline::testing
