// Mesh background timings: a cold render (nothing cached) and a cached request, per preset, at
// 1920×1080 and 3840×2160. Runs on one thread unless PAL_IMAGEOPS_THREADS says otherwise; pin it
// to one core for the figures that matter, e.g.
//   taskset -c 3 build/bench/backgrounds/bench_backgrounds
#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/background/BackgroundRenderer.h"
#include "imageops/ParallelRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace pal;

const ProceduralBackground& preset(std::int64_t index)
{
    return std::get<CanvasBackground::Mesh>(BackgroundPreset::meshPresets()[std::size_t(index)].background.value).mesh;
}

void label(benchmark::State& state)
{
    state.SetLabel(BackgroundPreset::meshPresets()[std::size_t(state.range(0))].id + " "
                   + std::to_string(state.range(1)) + "x" + std::to_string(state.range(2)));
}

// Every request misses: a renderer of its own whose cache holds nothing between runs.
void meshCold(benchmark::State& state)
{
    const ProceduralBackground& mesh = preset(state.range(0));
    const QSize size(int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        BackgroundRenderer renderer({0, 0});
        benchmark::DoNotOptimize(renderer.meshBackgroundImage(mesh, size));
    }
    label(state);
}

// What every exported frame after the first pays.
void meshCached(benchmark::State& state)
{
    const ProceduralBackground& mesh = preset(state.range(0));
    const QSize size(int(state.range(1)), int(state.range(2)));
    BackgroundRenderer renderer;
    renderer.meshBackgroundImage(mesh, size);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.meshBackgroundImage(mesh, size));
    label(state);
}

// The machine is shared: the fastest repetition is the figure least disturbed by other work.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(meshCold)
    ->ArgNames({"preset", "w", "h"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1920}, {1080}})
    ->ArgsProduct({{0, 4, 6}, {3840}, {2160}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(meshCached)
    ->ArgNames({"preset", "w", "h"})
    ->ArgsProduct({{0}, {1920}, {1080}})
    ->ArgsProduct({{0}, {3840}, {2160}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv)
{
    const char* threads = std::getenv("PAL_IMAGEOPS_THREADS");
    pal::imageops::setThreadLimit(threads ? std::atoi(threads) : 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
