#pragma once
// An open project on the stage for the stage's tests and pictures: a real recording in a package,
// a session with a real view model and players, and the stage over it at a canvas of 640 × 360
// points. Undo steps close only when an edit closes them, so a slow machine never splits a drag.

#include "editor/screen/EditorScreenFixture.h"

#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/preview/StageRenderWorker.h"
#include "editor/preview/StageView.h"
#include "project/RecordedEventFiles.h"
#include "support/EventLoopWait.h"

#include <QMouseEvent>

#include <cmath>
#include <memory>
#include <vector>

namespace pal::testing {

class StageFixture {
public:
    static constexpr QSize stageSize{664, 384}; // a 640 × 360 canvas inside the stage's margins

    // A project of a 4-s screen recording of 640 × 360 and, with `camera`, a camera recording beside it.
    static RecordingProject stageProject(bool camera = false)
    {
        RecordingProject project = EditorScreenFixture::recordingProject(4);
        project.source = {640, 360, 30};
        project.canvas.padding = 40;
        project.canvas.cornerRadius = 24;
        if (camera) {
            project.media.camera = "camera.mp4";
            project.camera.enabled = true;
        }
        return project;
    }

    // The document's step timing: an hour away on the program's timers unless a test sets a clock
    // of its own and the editor's delay before open().
    Scheduler* scheduler = &mainThreadScheduler();
    std::chrono::milliseconds checkpointDelay = std::chrono::hours(1);

    void open(RecordingProject project, RecordingExtras extras = {})
    {
        package = fixture.package("Stage", project, 0);
        std::filesystem::copy_file(screenRecording.empty()
                                       ? fixture.media.patternVideo("stage-screen.mp4", 30, 4, {640, 360})
                                       : screenRecording,
                                   package / *project.media.screen);
        if (project.media.camera)
            std::filesystem::copy_file(fixture.media.patternVideo("stage-camera.mp4", 30, 4, {160, 160}),
                                       package / *project.media.camera);
        // With followers, as the program opens it: video overlays play along. The stage's projects
        // have no audio tracks, so no sound output is opened for them.
        EditorPlaybackFollowerFactory followers;
        if (playsAlong)
            followers = editorPlaybackFollowers([](const std::filesystem::path&) { return nullptr; },
                                                OverlayMoviePlayer::factory());
        EditorSessionServices services{fixture.settings(),  fixture.notifications, *scheduler, nullptr,
                                       followers,           nullptr,               std::chrono::hours(1),
                                       checkpointDelay};
        LoadedEditorProject loaded = EditorScreenFixture::loaded(project, extras);
        if (!cursorEvents.empty()) {
            // The model reads them as the editor opens; frames are drawn from the package's file.
            loaded.cursorEvents = cursorEvents;
            EXPECT_TRUE(writeCursorEventsFile(package / "cursor-events.json", cursorEvents));
        }
        session = std::make_unique<EditorSession>(std::move(loaded), package, std::move(services));
        stage = std::make_unique<StageView>(session->context());
        stage->resize(stageSize);
        stage->show();
    }

    ~StageFixture()
    {
        stage.reset();
        if (session)
            session->tearDown();
    }

    // Waits for a frame of the project as it is now.
    bool waitForFrame(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const std::uint64_t revision = session->viewModel().renderState()->snapshot().projectRevision;
        return waitFor([&] { return stage->framesShown() > 0 && stage->lastFrame().projectRevision >= revision; },
                       limit);
    }

    // Waits until the recording has loaded and the compositions made at opening are in the screen
    // player; a seek made while they change over may be lost.
    bool waitForOpening(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        EditorViewModel& model = session->viewModel();
        const auto state = model.renderState();
        return waitFor(
            [&] {
                const auto snap = state->snapshot();
                return model.duration() > 0 && !snap.screen.image.isNull()
                       && snap.compositionGeneration == model.compositionRebuildGeneration()
                       && snap.screen.generation == snap.compositionGeneration;
            },
            limit);
    }

    // A canvas point in the stage's own coordinates.
    QPointF at(QPointF canvasPoint) const { return stage->canvasToWidget().map(canvasPoint); }

    void press(QPointF canvasPoint, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonPress, canvasPoint, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void moveTo(QPointF canvasPoint, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseMove, canvasPoint, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void release(QPointF canvasPoint, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonRelease, canvasPoint, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    // A drag from one canvas point to another in `steps` equal moves.
    void drag(QPointF from, QPointF to, int steps = 8, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * (double(i) / steps), modifiers);
        release(to, modifiers);
    }

    // A 640 × 360 recording at 30 frames a second in which the screen stands still from 1 s to
    // 3.5 s: the recording holds no picture in between, as a recorder that writes only changes.
    std::filesystem::path stillStretchRecording()
    {
        return fixture.media.make("stage-still.mp4",
                                  {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=4", "-vf",
                                   "select='not(between(t,1.0,3.5))'", "-fps_mode", "vfr", "-c:v", "libx264",
                                   "-pix_fmt", "yuv420p"});
    }
    // A pointer sweeping across the recording and back every 2 s, sampled 60 times a second.
    static std::vector<CursorEvent> sweepingPointer(double seconds)
    {
        std::vector<CursorEvent> events;
        for (int i = 0; i <= int(seconds * 60); ++i) {
            const double t = i / 60.0;
            const double phase = std::fmod(t, 2.0) / 2.0;
            const double x = 0.1 + 0.8 * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
            events.push_back({t, x, 0.3 + 0.4 * phase, CursorType::arrow, CursorEventKind::move});
        }
        return events;
    }

    EditorScreenFixture fixture;
    // Open with this screen recording instead of the moving pattern, and with these pointer events.
    std::filesystem::path screenRecording;
    std::vector<CursorEvent> cursorEvents;
    // Open with what plays along with the pictures (video overlays, audio tracks).
    bool playsAlong = false;
    std::filesystem::path package;
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<StageView> stage;

private:
    void send(QEvent::Type type, QPointF canvasPoint, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers)
    {
        const QPointF local = at(canvasPoint);
        QMouseEvent event(type, local, stage->mapToGlobal(local), button, buttons, modifiers);
        QCoreApplication::sendEvent(stage.get(), &event);
    }
};

} // namespace pal::testing
