// Milliseconds to compose one output frame, p50 and p95 over many frames, at 1920 x 1080 and
// 3840 x 2160:
//   flat   a flat card with rounded corners and its shadow on a background made once (a mesh);
//   worst  a mesh background, a tilted card, a zoom moving with its motion blur, a blur overlay,
//          two text overlays, a cursor with its motion blur and a camera bubble with its shadow.
// Each frame moves the pointer, the zoom centre and the tilt a little, as an export does. Both the
// wall-clock time and the process's CPU time are given: on a machine shared with other work the
// CPU time is the steadier figure of what one frame costs (Qt spreads some large fills over its
// own threads, so the process's time counts them too). The
// screen frame comes at the recording's own size (1920 x 1080 or 3840 x 2160, opaque), so the
// card's scaling is part of the figure; "fitted" repeats the flat case with the frame delivered at
// the card's size, and "fitted decoded" with it also in the decoder's format and said to be opaque,
// as an export reads an unzoomed card's frame ("fitted decoded afresh" draws its background and
// shadow for every frame instead of keeping them); "flat decoded" and "worst decoded" repeat those cases with the frame in the
// decoder's format (opaque, but with an alpha channel), and "zoomed decoded" zooms the flat card
// in a little, so that the background still shows around it, and "held zoom decoded" magnifies it
// twice over the whole canvas, as an automatic zoom holds. One thread unless PAL_IMAGEOPS_THREADS says otherwise; pin it to a core. A
// second argument runs only the cases whose line starts with it ("1920x1080 worst"). With
// PAL_BENCH_FRAMES set to a folder, the last frame of each case is saved there as a PNG:
//   taskset -c 3 build/bench/compose/bench_compose [frames] [case]
#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/camera/CameraGeometry.h"
#include "render/compositor/FrameCompositor.h"
#include "imageops/ParallelRows.h"
#include "support/TextOverlayLook.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace pal;

// Something like a recorded desktop: a wallpaper and windows full of fine detail.
QImage recording(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(40, 70, 140));
    wallpaper.setColorAt(1, QColor(120, 60, 150));
    p.fillRect(image.rect(), wallpaper);
    const int unit = size.height() / 60;
    p.fillRect(QRect(size.width() / 16, size.height() / 10, size.width() / 2, size.height() * 6 / 10), Qt::white);
    for (int y = size.height() / 8; y < size.height() * 6 / 10; y += unit * 2)
        p.fillRect(QRect(size.width() / 12, y, size.width() * (20 + y % 17) / 60, unit), QColor(190, 195, 205));
    p.fillRect(QRect(size.width() / 2, size.height() / 3, size.width() * 4 / 10, size.height() / 2),
               QColor(250, 250, 252));
    return image;
}

QImage camera()
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(80, 100, 90));
    p.setBrush(QColor(230, 190, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(320, 220), 120, 150);
    return image;
}

CanvasSettings meshCanvas()
{
    CanvasSettings canvas;
    canvas.background = BackgroundPreset::meshPresets().front().background;
    canvas.padding = 80;
    canvas.cornerRadius = 16;
    canvas.shadowEnabled = true;
    canvas.shadowOpacity = 0.45;
    return canvas;
}

OverlayFrame textOverlay(std::string text, NormalizedRect frame)
{
    OverlayFrame overlay;
    overlay.state.overlay = bench::captionOverlay(std::move(text), frame, 5);
    overlay.state.localTime = 1;
    return overlay;
}

FrameInputs flatFrame(const QImage& screen, int i)
{
    FrameInputs in;
    in.screenImage = screen;
    in.cursor.position = QPointF(0.3 + 0.002 * (i % 100), 0.5);
    return in;
}

// The flat card zoomed in a little, so that the background still shows around it.
FrameInputs zoomedFrame(const QImage& screen, int i)
{
    FrameInputs in = flatFrame(screen, i);
    in.zoom = {1.15, QPointF(0.45 + 0.001 * (i % 50), 0.5), ZoomCenterSpace::source, 2.0, 0.1};
    return in;
}

// As an export draws a frame held inside an automatic zoom: the card magnified twice, covering the
// canvas, its picture in the decoder's format and said to be opaque.
FrameInputs heldZoomFrame(const QImage& screen, int i)
{
    FrameInputs in = flatFrame(screen, i);
    in.screenImageOpaque = true;
    in.zoom = {2.0, QPointF(0.4 + 0.001 * (i % 50), 0.45), ZoomCenterSpace::source, 2.0, 0.1};
    return in;
}

FrameInputs worstFrame(const QImage& screen, const QImage& face, int i)
{
    FrameInputs in;
    in.screenImage = screen;
    const double drift = 0.003 * (i % 50);
    in.screenPose.tiltX = 8 + 0.05 * (i % 20);
    in.screenPose.tiltY = -14;
    in.screenPose.perspective = 0.6;
    in.zoom = {1.6, QPointF(0.4 + drift, 0.45), ZoomCenterSpace::source, 2.0, 0.1};
    ZoomState previous = in.zoom;
    previous.center.rx() -= 0.006;
    in.zoomBlurSample = {previous, 0.8};
    in.cursor.position = QPointF(0.42 + drift, 0.46);
    in.cursor.trail = {{QPointF(0.38 + drift, 0.47), 0.6, 0.9}};
    OverlayFrame blur;
    blur.state.overlay.frame = {0.62, 0.1, 0.3, 0.3};
    blur.state.overlay.cornerRadius = 20;
    blur.state.overlay.effect = OverlayEffect{OverlayEffect::Blur{0.6}};
    in.overlays = {textOverlay("Open the quarterly report", {0.06, 0.76, 0.4, 0.14}), blur,
                   textOverlay("Then press Export", {0.55, 0.8, 0.36, 0.12})};
    in.cameraImage = face;
    in.cameraShadowEnabled = true;
    const CameraStyle style{CameraShape::circle, false, 0.86, 0.78, 0.18, 0};
    in.cameraLayers = {{CameraGeometry::rect(style, 16.0 / 9.0), 1}};
    return in;
}

struct Figures {
    double p50 = 0;
    double p95 = 0;
    double cpuP50 = 0;
    double cpuP95 = 0;
};

double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The value below which a share of the sorted times lies.
double percentile(std::vector<double> times, double share)
{
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, std::size_t(share * double(times.size())))];
}

template <class MakeFrame>
Figures measure(FrameCompositor& compositor, int frames, MakeFrame&& make, const std::string& name)
{
    QImage frame;
    for (int i = 0; i < 5; ++i) // backgrounds, shadows and fonts made once
        compositor.composeInto(frame, make(i));
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < frames; ++i) {
        const FrameInputs in = make(i);
        const double cpuStart = processMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        compositor.composeInto(frame, in);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(processMilliseconds() - cpuStart);
    }
    // The last frame, to look at or to compare between two builds.
    if (const char* folder = std::getenv("PAL_BENCH_FRAMES"))
        frame.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    return {percentile(wall, 0.5), percentile(wall, 0.95), percentile(cpu, 0.5), percentile(cpu, 0.95)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    const std::string only = argc > 2 ? argv[2] : "";
    const char* threads = std::getenv("PAL_IMAGEOPS_THREADS");
    imageops::setThreadLimit(threads ? std::atoi(threads) : 1);
    std::printf("image operation threads: %d, frames per case: %d\n", imageops::threadLimit(), frames);

    const QImage face = camera();
    for (const QSize canvas : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const QImage screen = recording(canvas);
        const auto report = [&](const char* name, auto&& run) {
            const std::string line = std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()) + " " + name;
            if (line.rfind(only, 0) != 0)
                return;
            const Figures f = run(std::to_string(canvas.width()) + "x" + std::to_string(canvas.height()) + "-" + name);
            std::printf("%-25s wall p50 %7.2f ms  p95 %7.2f ms   cpu p50 %7.2f ms  p95 %7.2f ms\n",
                        (line + ":").c_str(), f.p50, f.p95, f.cpuP50, f.cpuP95);
        };
        CursorSettings cursor;
        FrameCompositor flat(canvas, meshCanvas(), cursor, {});
        report("flat", [&](const std::string& name) { return measure(flat, frames, [&](int i) { return flatFrame(screen, i); }, name); });
        // The same with the frame as the decoder hands it over: opaque, but in a format with alpha.
        const QImage decodedScreen = screen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        report("flat decoded", [&](const std::string& name) {
            return measure(flat, frames, [&](int i) { return flatFrame(decodedScreen, i); }, name);
        });
        report("zoomed decoded", [&](const std::string& name) {
            return measure(flat, frames, [&](int i) { return zoomedFrame(decodedScreen, i); }, name);
        });
        report("held zoom decoded", [&](const std::string& name) {
            return measure(flat, frames, [&](int i) { return heldZoomFrame(decodedScreen, i); }, name);
        });
        const QImage fittedScreen = recording(flat.contentRect(flatFrame(screen, 0)).size().toSize());
        report("fitted", [&](const std::string& name) {
            return measure(flat, frames, [&](int i) { return flatFrame(fittedScreen, i); }, name);
        });
        // As an export's reader delivers an unzoomed card's picture: at the card's size, in the
        // decoder's format and said to be opaque.
        const QImage fittedDecoded = fittedScreen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto fittedDecodedFrame = [&](int i) {
            FrameInputs in = flatFrame(fittedDecoded, i);
            in.screenImageOpaque = true;
            return in;
        };
        report("fitted decoded", [&](const std::string& name) { return measure(flat, frames, fittedDecodedFrame, name); });
        // The same, with the background and the card's shadow drawn for every frame instead of kept.
        FrameCompositor afresh(canvas, meshCanvas(), cursor, {});
        afresh.setKeepsUnchangedLayers(false);
        report("fitted decoded afresh", [&](const std::string& name) {
            return measure(afresh, frames, fittedDecodedFrame, name);
        });
        cursor.trailLevel = CursorTrailLevel::strong;
        FrameCompositor worst(canvas, meshCanvas(), cursor, {});
        report("worst", [&](const std::string& name) {
            return measure(worst, frames, [&](int i) { return worstFrame(screen, face, i); }, name);
        });
        report("worst decoded", [&](const std::string& name) {
            return measure(worst, frames, [&](int i) { return worstFrame(decodedScreen, face, i); }, name);
        });
    }
    return 0;
}
