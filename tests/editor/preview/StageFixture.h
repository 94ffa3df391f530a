#pragma once
// An open project on the stage for the stage's tests and pictures: a real recording in a package,
// a session with a real view model and players, and the stage over it at a canvas of 640 × 360
// points. Undo steps close only when an edit closes them, so a slow machine never splits a drag.

#include "editor/screen/EditorScreenFixture.h"

#include "editor/preview/StageRenderWorker.h"
#include "editor/preview/StageView.h"
#include "support/EventLoopWait.h"

#include <QMouseEvent>

#include <memory>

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

    void open(RecordingProject project, RecordingExtras extras = {})
    {
        package = fixture.package("Stage", project, 0);
        std::filesystem::copy_file(fixture.media.patternVideo("stage-screen.mp4", 30, 4, {640, 360}),
                                   package / *project.media.screen);
        if (project.media.camera)
            std::filesystem::copy_file(fixture.media.patternVideo("stage-camera.mp4", 30, 4, {160, 160}),
                                       package / *project.media.camera);
        EditorSessionServices services{fixture.settings(),  fixture.notifications, mainThreadScheduler(), nullptr, {},
                                       nullptr,             std::chrono::hours(1), std::chrono::hours(1)};
        session = std::make_unique<EditorSession>(EditorScreenFixture::loaded(project, extras), package,
                                                  std::move(services));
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

    EditorScreenFixture fixture;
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
