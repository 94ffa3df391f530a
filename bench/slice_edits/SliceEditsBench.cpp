// Timing of the project-wide slice edits and the camera-piece derivation on a large project: 2,000
// clip pieces, 2,000 key-sound pieces that do not line up with them (so the key-sound loudness check
// runs over every stretch), a detached camera with 2,000 pieces, 500 overlays and 20 output-locked
// tracks of 200 clips.
//   build/bench/slice_edits/bench_slice_edits --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "project/CameraStyleInterpolator.h"
#include "project/SliceEdits.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace pal;
using namespace pal::sliceedit;

constexpr int pieceCount = 2000;

std::vector<ClipSegment> track(std::mt19937_64& rng, double speedChance, bool withGaps)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ClipSegment> pieces;
    double source = 0;
    double timeline = 0;
    for (int i = 0; i < pieceCount; ++i) {
        ClipSegment p;
        p.id = Uuid::random();
        p.sourceStart = source;
        p.sourceEnd = source + 1 + unit(rng);
        p.speed = unit(rng) < speedChance ? 2.0 : 1.0;
        p.keySoundVolume = unit(rng);
        if (withGaps && unit(rng) < 0.15)
            timeline += 0.5 + unit(rng) * 3;
        p.timelineStart = timeline;
        timeline += (p.sourceEnd - p.sourceStart) / p.speed;
        source = p.sourceEnd + (withGaps && unit(rng) < 0.3 ? unit(rng) : 0);
        pieces.push_back(p);
    }
    return pieces;
}

RecordingProject largeProject(std::mt19937_64& rng)
{
    RecordingProject p;
    p.id = Uuid::random();
    p.clipSegments = track(rng, 0.1, true);
    p.trimRange = {0, p.clipSegments.back().sourceEnd};
    p.keySoundSegments = track(rng, 0.3, false);
    p.cameraSegments = track(rng, 0, false);
    p.camera.isDetached = true;
    p.media.camera = "camera.mov";
    for (int i = 0; i < 500; ++i) {
        MediaOverlay o;
        o.id = Uuid::random();
        o.startTime = i * 6.0;
        o.duration = 4;
        p.mediaOverlays.push_back(o);
    }
    for (int t = 0; t < 20; ++t) {
        AudioTrack track;
        track.id = Uuid::random();
        track.timeBase = AudioTimeBase::outputLocked;
        for (int i = 0; i < 200; ++i) {
            AudioClip c;
            c.id = Uuid::random();
            c.timelineStart = i * 15.0;
            c.timelineEnd = i * 15.0 + 12;
            track.clips.push_back(c);
        }
        p.audioTracks.push_back(track);
    }
    return p;
}

const RecordingProject& project()
{
    static const RecordingProject large = [] {
        std::mt19937_64 rng(7);
        return largeProject(rng);
    }();
    return large;
}

// A different piece on every call, spread over the track.
Uuid pieceID(std::size_t call)
{
    const auto& clips = project().clipSegments;
    return clips[(call * 37 + 11) % clips.size()].id;
}

void rippleDelete(benchmark::State& state)
{
    std::size_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(deletingClipPiece(project(), pieceID(call++), SliceDeleteMode::ripple));
}

void liftDelete(benchmark::State& state)
{
    std::size_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(deletingClipPiece(project(), pieceID(call++), SliceDeleteMode::lift));
}

void clipSpeed(benchmark::State& state)
{
    std::size_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(settingClipSpeed(project(), pieceID(call++), 2));
}

void closeGap(benchmark::State& state)
{
    // Times spread over the timeline; most fall inside a piece, some inside a gap.
    std::size_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(closingGap(project(), double(call++ % 60) * 50));
}

void derivedCameraPieces(benchmark::State& state)
{
    RecordingProject attached = project();
    attached.cameraSegments.clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(CameraStyleInterpolator::cameraPieces(attached));
}

} // namespace

BENCHMARK(rippleDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(liftDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(clipSpeed)->Unit(benchmark::kMillisecond);
BENCHMARK(closeGap)->Unit(benchmark::kMillisecond);
BENCHMARK(derivedCameraPieces)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
