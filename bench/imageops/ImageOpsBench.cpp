// Blur, morphology and zoom-resample timings over frame-sized images. The thread count comes from
// PAL_IMAGEOPS_THREADS (default: all cores), e.g.
//   PAL_IMAGEOPS_THREADS=2 build/bench/imageops/bench_imageops
// Gaussian σ is given in tenths of a pixel (59 is σ 5.9).
#include "platform/image/ImageBuffer.h"
#include "imageops/GaussianBlur.h"
#include "imageops/Morphology.h"
#include "imageops/MotionBlur.h"
#include "imageops/ParallelRows.h"
#include "imageops/ScaledDraw.h"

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
    const double sigma = double(state.range(0)) / 10.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::gaussianBlur(frame, sigma, imageops::EdgeMode::clamp));
    state.SetLabel("sigma " + QString::number(sigma).toStdString());
}

// Growing a mask with transparent surroundings, as device-frame masks and cursor borders are grown.
void morphology(benchmark::State& state)
{
    QImage mask = makeImage(QSize(1920, 1080));
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(200, 150, 1500, 800), 120, 120);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawEllipse(QRectF(700, 400, 500, 300));
    }
    const double radius = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::morphologyMaximum(mask, radius));
    state.SetLabel("radius " + std::to_string(state.range(0)));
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

// The zoom's blur as exports meet it: a few pixels at most (radius in tenths of a pixel), at
// shallow angles.
void zoomMotion(benchmark::State& state)
{
    const QImage frame = testFrame(1920, 1080);
    const double radius = double(state.range(0)) / 10.0;
    const double angle = double(state.range(1)) * std::numbers::pi / 180.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::motionBlur(frame, radius, angle, imageops::EdgeMode::clamp));
    state.SetLabel("radius " + QString::number(radius).toStdString() + " angle " + std::to_string(state.range(1)));
}

// A zoomed card that fills the frame: part of the picture magnified (scale in hundredths) over the
// whole frame, as an export draws most zoomed frames.
void zoomResample(benchmark::State& state)
{
    const QImage picture = testFrame(1920, 1080);
    QImage frame = makeImage(QSize(1920, 1080));
    const double scale = double(state.range(0)) / 100.0;
    const QTransform map = QTransform::fromTranslate(-613.4, -287.3) * QTransform::fromScale(scale, scale);
    for (auto _ : state)
        benchmark::DoNotOptimize(imageops::drawScaledOpaque(frame, frame.rect(), picture, picture.rect(), map));
    state.SetLabel("scale " + QString::number(scale).toStdString());
}

using bench::fastest;

BENCHMARK(gaussian)
    ->ArgNames({"sigma10", "w", "h"})
    ->ArgsProduct({{8, 20, 40, 59, 60, 80, 100, 160, 320, 640}, {1920}, {1080}})
    ->ArgsProduct({{20, 59, 160, 320, 640}, {3840}, {2160}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(morphology)
    ->ArgNames({"radius"})
    ->Args({1})
    ->Args({4})
    ->Args({8})
    ->Args({16})
    ->Args({32})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(motion)
    ->ArgNames({"radius", "angle"})
    ->ArgsProduct({{10, 30, 67}, {0, 1, 30, 90}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(zoomMotion)
    ->ArgNames({"radius10", "angle"})
    ->ArgsProduct({{6, 15, 35}, {-15, 80, 150}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(zoomResample)
    ->ArgNames({"scale100"})
    ->Args({125})
    ->Args({200})
    ->Args({300})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv)
{
    return pal::bench::runImageBenchmarks(argc, argv);
}
