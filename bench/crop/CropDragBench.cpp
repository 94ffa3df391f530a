// The cost of one step of a crop drag in the crop window: the mouse move into the overlay (one
// draft call), and the repaint of what it changed (the preview with the recording's picture, the
// overlay over it and the size and position fields).
// The recording is a 3840 x 2160 movie played by the editor's own player; the window is 1100 x 717.
// Prints the median and the 95th percentile per step, wall time and the main thread's own
// processor time (the machine may be busy), for a resize drag and a move drag.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise:
//   taskset -c 2,3 build/bench/crop/bench_crop [steps]
#include "editor/crop/CropEditorView.h"
#include "editor/crop/CropRegionOverlay.h"
#include "editor/crop/CropWindowController.h"
#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void runDrag(const char* name, QWidget&, CropRegionOverlay& overlay, QPointF from, QPointF direction, int steps)
{
    std::vector<double> wall, cpu;
    sendMouse(overlay, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= steps; ++step) {
        const QPointF at = from + direction * double(step % 200);
        const auto start = Clock::now();
        const double cpuStart = threadCpuMilliseconds();
        sendMouse(overlay, QEvent::MouseMove, at, Qt::LeftButton);
        // What the step made dirty is painted: the preview, the overlay and the fields.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        cpu.push_back(threadCpuMilliseconds() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    sendMouse(overlay, QEvent::MouseButtonRelease, from, Qt::NoButton);
    const Figures w = figuresOf(wall), c = figuresOf(cpu);
    std::printf("%-12s %6d steps  wall median %.3f ms  p95 %.3f ms   main-thread cpu median %.3f ms  p95 %.3f ms\n",
                name, steps, w.median, w.p95, c.median, c.p95);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;

    pal::testing::EditorScreenFixture fixture;
    RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(2);
    project.source = {3840, 2160, 30};
    const auto package = fixture.folder() / "Bench.pallastrome";
    std::filesystem::create_directories(package);
    std::filesystem::copy_file(fixture.media.patternVideo("pattern.mp4", 30, 2.0, {3840, 2160}),
                               package / *project.media.screen);
    pal::testing::ManualScheduler clock;
    auto session = fixture.session(pal::testing::EditorScreenFixture::loaded(project), package, clock);
    EditorViewModel& model = session->viewModel();
    for (int i = 0; i < 600 && model.duration() < 1.9; ++i)
        QTest::qWait(50);
    model.seek(1.0);

    CropDraftSession draft(QSizeF(3840, 2160), 16.0 / 9.0, {0.2, 0.2, 0.6, 0.6}, std::nullopt, std::nullopt,
                           CropTarget::recording);
    CropWindowController controller;
    CropWindow* window = controller.prepare(model.sharedPlayer(), draft, &fixture.shortcuts, {}, {});
    window->resize(1100, 717);
    window->show();
    for (int i = 0; i < 600 && model.player().currentFrame().image.isNull(); ++i)
        QTest::qWait(50);
    if (model.player().currentFrame().image.isNull()) {
        std::fprintf(stderr, "the player showed no picture\n");
        return 1;
    }
    QTest::qWait(300);
    const QImage frame = model.player().currentFrame().image;
    std::printf("picture delivered at %d x %d for a %d x %d recording\n", frame.width(), frame.height(), 3840, 2160);

    CropRegionOverlay& overlay = window->editor().previewArea().overlay();
    const QRectF s = overlay.selectionRect();
    runDrag("resize", *window, overlay, s.bottomRight() - QPointF(2, 2), QPointF(-0.5, -0.3), steps);
    runDrag("move", *window, overlay, overlay.selectionRect().center(), QPointF(0.4, 0.2), steps);
    controller.finish(std::nullopt);
    session->tearDown();
    return 0;
}
