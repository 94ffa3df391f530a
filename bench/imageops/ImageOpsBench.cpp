// Blur timings over frame-sized images. The thread count comes from PAL_IMAGEOPS_THREADS
// (default: all cores), e.g.
//   PAL_IMAGEOPS_THREADS=2 build/bench/imageops/bench_imageops
#include "platform/image/ImageBuffer.h"
#include "render/imageops/GaussianBlur.h"
#include "render/imageops/MotionBlur.h"
#include "render/imageops/ParallelRows.h"

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <numbers>

namespace {

using namespace pal;

// A frame with sharp detail everywhere, like a screen recording.
QImage testFrame(int width, int height)
{
    QImage image = makeImage(QSize(width, height));
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(30, 40, 60));
    for (int y = 0; y < height; y += 24)
        for (int x = (y / 24 % 2) * 24; x < width; x += 48)
            painter.fillRect(x, y, 24, 24, QColor((x * 7) % 256, (y * 5) % 256, 200, 255));
    return image;
}

void gaussian(benchmark::State& state)
{
    const QImage frame = testFrame(int(state.range(1)), int(state.range(2)));
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::gaussianBlur(frame, double(state.range(0)), imageops::EdgeMode::clamp));
    state.SetLabel("sigma " + std::to_string(state.range(0)));
}

void motion(benchmark::State& state)
{
    const QImage frame = testFrame(1920, 1080);
    const double angle = double(state.range(1)) * std::numbers::pi / 180.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            imageops::motionBlur(frame, double(state.range(0)), angle, imageops::EdgeMode::clamp));
    state.SetLabel("radius " + std::to_string(state.range(0)) + " angle " + std::to_string(state.range(1)));
}

using bench::fastest;

BENCHMARK(gaussian)
    ->ArgNames({"sigma", "w", "h"})
    ->ArgsProduct({{16, 32, 64}, {1920}, {1080}})
    ->ArgsProduct({{16, 32, 64}, {3840}, {2160}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(motion)
    ->ArgNames({"radius", "angle"})
    ->ArgsProduct({{10, 30, 67}, {0, 1, 30, 90}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv)
{
    return pal::bench::runImageBenchmarks(argc, argv);
}
