// Timing of the per-drag piece edits on a long track: each runs at pointer rate while the user drags,
// normalizing and sorting the whole list every time. Plain timing loops; prints one line per edit.
//   build/bench/clip_edits/bench_clip_edits

#include "project/ClipSegmentEdits.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
#include "support/Timing.h"

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr int pieceCount = 2000;

// Pieces of about 1.5 s cut from a recording, mostly touching, some gaps, stored in shuffled order
// as a track may be after moves; every piece has a crop so copies are realistic in size.
clipedit::Segments longTrack(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    clipedit::Segments pieces;
    double source = 0;
    double timeline = 0;
    for (int i = 0; i < pieceCount; ++i) {
        ClipSegment p;
        p.id = Uuid::random();
        p.sourceStart = source;
        p.sourceEnd = source + 1 + unit(rng);
        p.speed = unit(rng) < 0.1 ? 2.0 : 1.0;
        p.cropRegion = CropRegion{0.1, 0.1, 0.8, 0.8};
        if (unit(rng) < 0.15)
            timeline += 0.5 + unit(rng) * 3;
        p.timelineStart = timeline;
        timeline += (p.sourceEnd - p.sourceStart) / p.speed;
        source = p.sourceEnd + (unit(rng) < 0.3 ? unit(rng) : 0);
        pieces.push_back(p);
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    return pieces;
}


std::size_t sink = 0;

} // namespace

int main()
{
    std::mt19937_64 rng(7);
    const auto track = longTrack(rng);
    const TrimRange trim{0, 1e6};
    const auto ordered = clipedit::sortedByTimeline(track);
    const ClipSegment& middle = ordered[pieceCount / 2];
    const ClipSegment& next = ordered[pieceCount / 2 + 1];
    const double start = *middle.timelineStart;
    const double end = *ordered.back().timelineStart + 10;
    constexpr int repeats = 301;

    // Each call gets the stored list by value, as the timeline hands it over on every drag step.
    const double move = 1e3 * bench::medianSeconds(repeats, [&](int r) {
        sink += clipedit::moveSegment(track, middle.id, trim, start + (r % 40) * 0.7 - 14, end + 100, 0.1).size();
    });
    const double trimStartMs = 1e3 * bench::medianSeconds(repeats, [&](int r) {
        sink += clipedit::trimStart(track, middle.id, trim, start + (r % 20) * 0.05 - 0.5).size();
    });
    const double trimEndMs = 1e3 * bench::medianSeconds(repeats, [&](int r) {
        sink += clipedit::trimEnd(track, middle.id, trim, *next.timelineStart - (r % 20) * 0.05, 1e6).size();
    });
    const double moveCutMs = 1e3 * bench::medianSeconds(repeats, [&](int r) {
        sink += clipedit::moveCut(track, middle.id, next.id, trim, *next.timelineStart + (r % 20) * 0.02 - 0.2, 1e6).size();
    });
    // A typing stretch or a camera range can cover many pieces: here the middle half of the track.
    const double rangeStart = ordered[pieceCount / 4].sourceStart + 0.3;
    const double rangeEnd = ordered[3 * pieceCount / 4].sourceEnd - 0.3;
    const double applySpeedMs = 1e3 * bench::medianSeconds(31, [&](int r) {
        sink += clipedit::applySpeed(track, trim, rangeStart, rangeEnd, r % 2 ? 2.0 : 0.5).size();
    });
    std::printf("moveSegment, %d pieces: %.3f ms per call (target < 1 ms)\n", pieceCount, move);
    std::printf("trimStart, %d pieces: %.3f ms per call (target < 1 ms)\n", pieceCount, trimStartMs);
    std::printf("trimEnd, %d pieces: %.3f ms per call (target < 1 ms)\n", pieceCount, trimEndMs);
    std::printf("moveCut, %d pieces: %.3f ms per call (target < 1 ms)\n", pieceCount, moveCutMs);
    std::printf("applySpeed over %d of %d pieces: %.3f ms per call\n", pieceCount / 2, pieceCount, applySpeedMs);
    return sink == 0;
}
