// Device frame costs: the first load of a picture (decode, and for a mask coverage and growth),
// its parts alone, and drawing a framed screen once the pictures are cached. Uses the pictures the
// build draws; the 13's are 1570 x 2932. Threads for the image operations: PAL_IMAGEOPS_THREADS.
//   PAL_IMAGEOPS_THREADS=2 taskset -c 2,3 build/bench/deviceframes/bench_deviceframes
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameRenderer.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageDecoder.h"
#include "imageops/ColorOps.h"
#include "imageops/Morphology.h"
#include "imageops/ParallelRows.h"

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace pal;
using enum DeviceOrientationMode;

const DeviceFrameDefinition& thirteen()
{
    const auto* d = DeviceFrameCatalog::shared().definition(std::string("iphone-13"));
    return d ? *d : DeviceFrameCatalog::genericDefinition();
}

QString picturePath(const char* file)
{
    return QString::fromStdString((DeviceFrameCatalog::sharedFolder() / "Apple iPhone/13/Midnight" / file).string());
}

// A cache that starts empty for every load.
void firstLoad(benchmark::State& state, DeviceFrameImageKind kind, DeviceOrientationMode orientation)
{
    for (auto _ : state) {
        DeviceFrameImages images(DeviceFrameCatalog::sharedFolder());
        benchmark::DoNotOptimize(images.image(kind, thirteen(), std::string("midnight"), orientation));
    }
}

void maskFirstLoad(benchmark::State& state) { firstLoad(state, DeviceFrameImageKind::mask, portrait); }
void maskFirstLoadTurned(benchmark::State& state) { firstLoad(state, DeviceFrameImageKind::mask, landscapeLeft); }
void frameFirstLoad(benchmark::State& state) { firstLoad(state, DeviceFrameImageKind::frame, portrait); }

void decodeMask(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeImage(picturePath("mask.png")));
}

void maskCoverage(benchmark::State& state)
{
    const QImage decoded = decodeImage(picturePath("mask.png")).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::maskToAlpha(decoded));
}

void maskGrowth(benchmark::State& state)
{
    const QImage coverage = imageops::maskToAlpha(decodeImage(picturePath("mask.png")).value());
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::morphologyMaximum(coverage, double(state.range(0)), coverage.rect()));
    state.SetLabel("radius " + std::to_string(state.range(0)));
}

// A framed screen as tall as the canvas, pictures cached (the case of every exported frame).
void paintFramed(benchmark::State& state)
{
    const int height = int(state.range(0));
    const QRectF frame = DeviceFrameRenderer::fittedRect(QRectF(0, 0, height, height),
                                                         DeviceFrameRenderer::frameAspectRatio(thirteen(), std::nullopt, portrait));
    QImage canvas = makeImage(QSize(height, height));
    const auto content = [](QPainter& p, const QRectF& screen) { p.fillRect(screen, QColor(40, 90, 200)); };
    for (auto _ : state) {
        QPainter painter(&canvas);
        DeviceFrameRenderer::paint(painter, frame, thirteen(), std::nullopt, portrait, content);
    }
    state.SetLabel(std::to_string(int(frame.width())) + " x " + std::to_string(height));
}

using bench::fastest;

BENCHMARK(maskFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(maskFirstLoadTurned)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(frameFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(decodeMask)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(maskCoverage)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(maskGrowth)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(paintFramed)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv)
{
    return pal::bench::runImageBenchmarks(argc, argv);
}
