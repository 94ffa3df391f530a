// Timing of the time mapping on a long edit: build, lookups, placing a one-hour pointer recording,
// and the per-frame crop and pose evaluation. Plain timing loops; prints one line per figure.
//   build/bench/timeline_mapper/bench_timeline_mapper

#include "project/CropAtTime.h"
#include "project/ScreenProjection.h"
#include "project/TimelineMapper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>
#include "support/Timing.h"

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr int pieceCount = 2000;
constexpr double recordingSeconds = 3600;

// 2,000 pieces cut from a one-hour recording: about a third of the source removed, the rest placed
// on the timeline in source order with some gaps and speed changes.
std::vector<ClipSegment> longEdit(std::mt19937_64& rng, bool repeatSource)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double slot = recordingSeconds / pieceCount;
    std::vector<ClipSegment> pieces;
    double timeline = 0;
    for (int i = 0; i < pieceCount; ++i) {
        ClipSegment p;
        p.id = Uuid::random();
        p.sourceStart = i * slot + unit(rng) * slot * 0.3;
        p.sourceEnd = (i + 1) * slot - unit(rng) * slot * 0.3;
        if (repeatSource && i % 50 == 49) { // a replayed stretch makes the source ranges overlap
            p.sourceStart = pieces[std::size_t(i - 10)].sourceStart;
            p.sourceEnd = pieces[std::size_t(i - 10)].sourceEnd;
        }
        p.speed = unit(rng) < 0.1 ? 2.0 : 1.0;
        if (unit(rng) < 0.2)
            timeline += unit(rng);
        p.timelineStart = timeline;
        timeline += TimelineMapper::timelineLength(p);
        pieces.push_back(p);
    }
    return pieces;
}


volatile double sink = 0;

} // namespace

int main()
{
    std::mt19937_64 rng(42);
    const auto pieces = longEdit(rng, false);
    const auto overlapping = longEdit(rng, true);

    const double build = bench::medianSeconds(201, [&] { sink = TimelineMapper(pieces, 0, recordingSeconds).timelineDuration(); });
    std::printf("build, %d pieces: %.3f ms (target < 1 ms)\n", pieceCount, build * 1e3);

    const TimelineMapper mapper(pieces, 0, recordingSeconds);
    std::uniform_real_distribution<double> onTimeline(0, mapper.timelineDuration());
    std::uniform_real_distribution<double> inSource(0, recordingSeconds);
    std::vector<double> times(1'000'000);
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = i % 2 ? onTimeline(rng) : inSource(rng);
    auto mixed = [&](const TimelineMapper& m) {
        double sum = 0;
        for (std::size_t i = 0; i < times.size(); ++i)
            sum += i % 2 ? m.sourceTime(times[i]).value_or(0) : m.timelineTime(times[i]).value_or(0);
        sink = sum;
    };
    const double lookups = bench::medianSeconds(11, [&] { mixed(mapper); });
    std::printf("10^6 mixed sourceTime/timelineTime lookups: %.3f s (target < 0.2 s)\n", lookups);

    const TimelineMapper overlapped(overlapping, 0, recordingSeconds);
    const double overlappedEach = bench::medianSeconds(3, [&] {
        double sum = 0;
        for (std::size_t i = 0; i < 20'000; i += 2)
            sum += overlapped.timelineTime(times[i]).value_or(0);
        sink = sum;
    }) / 10'000;
    std::printf("timelineTime with overlapping source (interval index), %zu runs: %.2f us per lookup\n",
                overlapped.runs().size(), overlappedEach * 1e6);

    std::vector<double> samples;
    for (int i = 0; i < 216'000; ++i)
        samples.push_back(i / 60.0);
    const double placement = bench::medianSeconds(11, [&] {
        double sum = 0;
        for (double s : samples)
            sum += mapper.nearestTimelineTime(s);
        sink = sum;
    });
    std::size_t cutOut = 0;
    for (double s : samples)
        cutOut += mapper.timelineTime(s) ? 0 : 1;
    std::printf("placing 216,000 pointer samples (%zu in cut-out source): %.2f ms (target < 50 ms)\n", cutOut,
                placement * 1e3);
    // One replayed stretch is enough to make the source intervals overlap.
    std::vector<ClipSegment> oneRepeat = pieces;
    ClipSegment replay = pieces[100];
    replay.id = Uuid::random();
    replay.timelineStart = *pieces.back().timelineStart + 10;
    oneRepeat.push_back(replay);
    const TimelineMapper repeated(oneRepeat, 0, recordingSeconds);
    const double repeatedPlacement = bench::medianSeconds(11, [&] {
        double sum = 0;
        for (double s : samples)
            sum += repeated.nearestTimelineTime(s);
        sink = sum;
    });
    std::printf("placing 216,000 pointer samples with one piece played twice: %.2f ms (target < 50 ms)\n",
                repeatedPlacement * 1e3);

    std::unordered_map<Uuid, std::size_t> pieceIndex;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        pieceIndex[pieces[i].id] = i;
    // Every piece has its own crop and motion, so each cut blends.
    const CropForPiece cropOf = [&](const std::optional<Uuid>& id) {
        if (!id)
            return CropRegion::fullFrame();
        const double k = double(pieceIndex.at(*id) % 10) / 100;
        return CropRegion{k, k, 0.8, 0.8};
    };
    const MotionForRun motionOf = [&](const TimelineMapper::Run& run) -> std::optional<ScreenMotion3D> {
        const double k = double(pieceIndex.at(*run.segmentID) % 10);
        return ScreenMotion3D{{k, -k, 0, 0.5, 1, 0, 0}, {-k, k, 0, 0.5, 1.1, 0, 0}};
    };
    std::vector<double> frameTimes(100'000);
    for (auto& t : frameTimes)
        t = onTimeline(rng);
    auto perFrame = [&](auto&& evaluate) {
        return bench::medianSeconds(5, [&] {
            double sum = 0;
            for (double t : frameTimes)
                sum += evaluate(t);
            sink = sum;
        }) / double(frameTimes.size());
    };
    const double crop = perFrame([&](double t) { return effectiveCrop(mapper.runs(), t, cropOf).x; });
    std::printf("effectiveCrop, %zu runs: %.2f us per call (target < 20 us)\n", mapper.runs().size(), crop * 1e6);
    const double pose = perFrame([&](double t) { return poseAtTimeline(mapper.runs(), motionOf, t).tiltX; });
    std::printf("poseAtTimeline, %zu runs: %.2f us per call (target < 20 us)\n", mapper.runs().size(), pose * 1e6);
    return 0;
}
