// Milliseconds per off-screen render of the 3-D phone on Mesa's software rasteriser, with a new
// 1170 x 2532 screen picture every frame (so every frame uploads it), for 1 and 2 rasteriser
// threads. Each thread count runs in its own process, because the rasteriser reads its thread
// count (LP_NUM_THREADS) once. Pin it, e.g.
//   taskset -c 2,3 build/bench/phone3d/bench_phone3d
#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"
#include "platform/image/ImageBuffer.h"
#include "project/CanvasSettings.h"
#include "support/Timing.h"

#include <QPainter>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace pal;

QImage screenPicture(int seed)
{
    QImage image = makeImage(QSize(1170, 2532));
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30 + seed * 40, 60, 120));
    for (int y = 0; y < image.height(); y += 40)
        for (int x = (y / 40 % 2) * 40; x < image.width(); x += 80)
            painter.fillRect(x, y, 40, 40, QColor((x * 7 + seed * 50) % 256, (y * 5) % 256, 200));
    return image;
}

// CPU time of the whole process (every rasteriser thread), which a busy machine inflates less
// than wall-clock time.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void measure(QSizeF canvas)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto renderer = DeviceModel3DOffscreenRenderer::create(canvas);
    if (!renderer) {
        std::printf("  no renderer: %s\n", deviceModel3DErrorDescription(renderer.error()).data());
        return;
    }
    const double createMs = milliseconds(Clock::now() - started);
    const QImage pictures[2] = {screenPicture(0), screenPicture(1)};
    const QRectF frame = CanvasSettings::contentRect(canvas, 80 * canvas.height() / referenceCanvasHeight, 1170.0 / 2532.0);

    const auto firstStart = Clock::now();
    const bool firstOk = (*renderer)->render(pictures[0], ScreenMotionPose{}, 1, frame).has_value();
    const double firstMs = milliseconds(Clock::now() - firstStart);
    std::printf("  %gx%g: create %.1f ms, first render (with warm-up pass) %.1f ms%s\n", canvas.width(),
                canvas.height(), createMs, firstMs, firstOk ? "" : " FAILED");

    struct Case {
        const char* name;
        ScreenMotionPose pose;
    };
    const Case cases[] = {
        {"upright, frame height", ScreenMotionPose{}},
        {"tilted 20/-30, spin 10", ScreenMotionPose{20, -30, 10, 0.5, 1, 0, 0}},
        {"scale 2 (phone fills canvas)", ScreenMotionPose{0, 15, 0, 1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        constexpr int runs = 25;
        bool ok = true;
        QImage kept;
        const double cpuStart = processCpuMs();
        const double seconds = bench::medianSeconds(runs, [&](int run) {
            auto image = (*renderer)->render(pictures[run % 2], c.pose, 1, frame);
            ok = ok && image.has_value();
            if (image)
                kept = std::move(*image); // the caller holds each frame, as an export does
        });
        const double cpuMs = (processCpuMs() - cpuStart) / runs;
        std::printf("    %-30s %7.2f ms per render (median wall clock), %7.2f ms CPU%s\n", c.name, seconds * 1000,
                    cpuMs, ok ? "" : " FAILED");
    }
}

} // namespace

int main()
{
    for (const int threads : {1, 2}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
            std::printf("%d rasteriser thread%s\n", threads, threads == 1 ? "" : "s");
            measure(QSizeF(1920, 1080));
            measure(QSizeF(3840, 2160));
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
