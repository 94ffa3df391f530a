// Timing of the click and key-sound placement for an hour-long recording: 216,000 pointer samples
// (60 a second) with 2,400 left clicks, 20,000 key presses, 2,000 clip pieces and 2,000 key-sound
// pieces that don't line up with them.
//   build/bench/sound_schedulers/bench_sound_schedulers --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "audio/ClickSoundScheduler.h"
#include "audio/KeySoundScheduler.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace pal;

constexpr double recordingSeconds = 3600;
constexpr int pieceCount = 2000;

std::vector<ClipSegment> pieces(std::mt19937_64& rng, bool keySounds)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ClipSegment> out;
    const double length = recordingSeconds / pieceCount;
    double source = 0;
    for (int i = 0; i < pieceCount; ++i) {
        ClipSegment p;
        p.id = Uuid::random();
        p.sourceStart = source + (keySounds ? 0.0 : 0.1 * unit(rng)); // cuts leave some source out
        p.sourceEnd = source + length * (keySounds ? 1.0 : 0.9);
        p.speed = unit(rng) < 0.2 ? 2.0 : 1.0;
        if (keySounds) {
            p.keySoundVolume = unit(rng);
            p.keySoundIsMuted = unit(rng) < 0.1;
        }
        out.push_back(p);
        source += length;
    }
    return out;
}

struct Recording {
    std::vector<CursorEvent> pointer;
    std::vector<KeyboardEvent> keys;
    std::vector<ClipSegment> clipPieces;
    std::vector<ClipSegment> keyPieces;
    TimelineMapper mapper;
    TimelineMapper keyMapper;

    Recording()
    {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < int(recordingSeconds * 60); ++i) {
            const double t = i / 60.0;
            pointer.push_back({t, unit(rng), unit(rng), CursorType::arrow, CursorEventKind::move});
            if (i % 90 == 0)
                pointer.push_back({t, unit(rng), unit(rng), CursorType::arrow, CursorEventKind::leftClick});
        }
        for (int i = 0; i < 20000; ++i) {
            KeyboardEvent e;
            e.timestamp = recordingSeconds * unit(rng);
            e.keyLabel = "A";
            keys.push_back(e);
        }
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
        clipPieces = pieces(rng, false);
        keyPieces = pieces(rng, true);
        mapper = TimelineMapper(TimelineMapper::sequentialLayout(clipPieces, 0, recordingSeconds), 0, recordingSeconds);
        keyMapper = TimelineMapper(TimelineMapper::sequentialLayout(keyPieces, 0, recordingSeconds), 0, recordingSeconds);
    }
};

const Recording& recording()
{
    static const Recording r;
    return r;
}

void clickInsertions(benchmark::State& state)
{
    const Recording& r = recording();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClickSoundScheduler::insertions(r.pointer, r.mapper, 4, 0.12));
}
BENCHMARK(clickInsertions)->Unit(benchmark::kMillisecond);

void keyInsertions(benchmark::State& state)
{
    const Recording& r = recording();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeySoundScheduler::insertions(r.keys, r.mapper, r.keyMapper, r.keyPieces, 4, 0.8, 0.15));
}
BENCHMARK(keyInsertions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
