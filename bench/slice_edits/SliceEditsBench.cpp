// Timing of the project-wide slice edits and the camera-piece derivation on a large project: 2,000
// clip pieces, 2,000 key-sound pieces that do not line up with them (so the key-sound loudness check
// runs over every stretch), a detached camera with 2,000 pieces, 500 overlays and 20 output-locked
// tracks of 200 clips. Plain timing loops; prints one median per edit.
//   build/bench/slice_edits/bench_slice_edits

#include "project/CameraStyleInterpolator.h"
#include "project/SliceEdits.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace pal;
using namespace pal::sliceedit;
using Clock = std::chrono::steady_clock;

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

template <class F>
double medianMilliseconds(int repeats, F&& edit)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        edit(r);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::size_t sink = 0;

} // namespace

int main()
{
    std::mt19937_64 rng(7);
    const RecordingProject project = largeProject(rng);
    constexpr int repeats = 51;
    const auto& clips = project.clipSegments;
    const auto idAt = [&](int r) { return clips[std::size_t(r * 37 + 11) % clips.size()].id; };

    const double ripple = medianMilliseconds(repeats, [&](int r) {
        sink += deletingClipPiece(project, idAt(r), SliceDeleteMode::ripple)->keySoundSegments.size();
    });
    const double lift = medianMilliseconds(repeats, [&](int r) {
        sink += deletingClipPiece(project, idAt(r), SliceDeleteMode::lift)->clipSegments.size();
    });
    const double speed = medianMilliseconds(repeats, [&](int r) {
        sink += settingClipSpeed(project, idAt(r), 2)->cameraSegments.size();
    });
    const double gap = medianMilliseconds(repeats, [&](int r) {
        sink += closingGap(project, double(r) * 50).has_value();
    });
    RecordingProject attached = project;
    attached.cameraSegments.clear();
    const double camera = medianMilliseconds(repeats, [&](int) {
        sink += CameraStyleInterpolator::cameraPieces(attached).size();
    });

    std::printf("ripple delete      %.3f ms\n", ripple);
    std::printf("lift delete        %.3f ms\n", lift);
    std::printf("setting clip speed %.3f ms\n", speed);
    std::printf("closing gap        %.3f ms\n", gap);
    std::printf("camera pieces      %.3f ms\n", camera);
    std::printf("(%zu)\n", sink);
}
