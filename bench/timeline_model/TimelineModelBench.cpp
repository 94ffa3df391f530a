// Timing of one step of a clip-piece drag on a long edit, as the timeline runs it: the lane moves
// the piece and writes the project, the Clip track's mapper is built again, then the snapping
// targets and the lanes' models. 500 clip pieces, 100 zooms, 50 overlays, 4 audio tracks (two of
// them detached, so shown as lanes). Plain timing loops; prints one line per figure.
//   build/bench/timeline_model/bench_timeline_model

#include "editor/timeline/model/AudioLane.h"
#include "editor/timeline/model/ClipLane.h"
#include "editor/timeline/model/OverlayBlock.h"
#include "editor/timeline/model/TimelineSnapTargets.h"
#include "editor/timeline/model/ZoomBlock.h"
#include "project/ProjectDocument.h"
#include "support/Timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace pal;
using namespace pal::timeline;
using Clock = std::chrono::steady_clock;

constexpr int pieceCount = 500;
constexpr int zoomCount = 100;
constexpr int overlayCount = 50;
constexpr int movedPiece = 250;
constexpr double recordingSeconds = 3000;

// Edits wait for a clock that never runs here: no autosave, no checkpoint.
class StillScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds, std::function<void()>) override
    {
        return std::make_unique<ScheduledTask>();
    }
};

AudioClip audioClip(double start, double end, double sourceStart)
{
    AudioClip c;
    c.id = Uuid::random();
    c.timelineStart = start;
    c.timelineEnd = end;
    c.sourceStart = sourceStart;
    return c;
}

RecordingProject longEdit(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    RecordingProject p;
    p.id = Uuid::random();
    p.media.screen = "screen.mov";
    p.source = {1920, 1080, 60};
    p.trimRange = {0, recordingSeconds};
    p.camera.isDetached = false;
    std::vector<ClipSegment> pieces;
    const double slot = recordingSeconds / pieceCount;
    double timeline = 0;
    for (int i = 0; i < pieceCount; ++i) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = i * slot + unit(rng) * slot * 0.2;
        piece.sourceEnd = (i + 1) * slot - unit(rng) * slot * 0.2;
        piece.speed = unit(rng) < 0.1 ? 2.0 : 1.0;
        piece.linksStartToPrevious = unit(rng) < 0.3 ? std::optional<bool>(true) : std::nullopt;
        if (unit(rng) < 0.1 || i == movedPiece + 1)
            timeline += i == movedPiece + 1 ? 20 : unit(rng) * 2; // room to drag the piece into
        piece.timelineStart = timeline;
        timeline += (piece.sourceEnd - piece.sourceStart) / piece.speed;
        pieces.push_back(piece);
    }
    p.clipSegments = pieces;

    std::vector<ZoomEvent> zooms;
    for (int i = 0; i < zoomCount; ++i) {
        ZoomEvent z;
        z.id = Uuid::random();
        z.start = i * (recordingSeconds / zoomCount) + 1;
        z.peak = z.start + 1.5;
        z.end = z.start + 4;
        z.scale = 2;
        z.holdDuration = 1;
        zooms.push_back(z);
    }
    p.zoomEvents = zooms;
    std::vector<MediaOverlay> overlays;
    for (int i = 0; i < overlayCount; ++i) {
        MediaOverlay o;
        o.id = Uuid::random();
        o.mediaPath = "media/logo.png";
        o.startTime = i * 40.0;
        o.duration = 3;
        o.zIndex = i + 1;
        overlays.push_back(o);
    }
    p.mediaOverlays = overlays;

    AudioTrack microphone;
    microphone.id = Uuid::random();
    microphone.kind = AudioTrackKind::microphone;
    microphone.timeBase = AudioTimeBase::sourceLocked;
    microphone.isDetached = false;
    AudioTrack system = microphone;
    system.id = Uuid::random();
    system.kind = AudioTrackKind::system;
    AudioTrack voice = microphone;
    voice.id = Uuid::random();
    voice.kind = AudioTrackKind::imported;
    voice.isDetached = true;
    std::vector<AudioClip> voiceClips;
    for (int i = 0; i < 40; ++i)
        voiceClips.push_back(audioClip(i * 70.0, i * 70.0 + 50, 0));
    voice.clips = voiceClips;
    AudioTrack music = voice;
    music.id = Uuid::random();
    music.kind = AudioTrackKind::library;
    music.timeBase = AudioTimeBase::outputLocked;
    std::vector<AudioClip> musicClips;
    for (int i = 0; i < 20; ++i)
        musicClips.push_back(audioClip(i * 120.0, i * 120.0 + 100, 0));
    music.clips = musicClips;
    p.audioTracks = {microphone, system, voice, music};
    return p;
}

// The Clip track's mapper, built again only when the pieces or the trim range change, as the
// editor's model keeps it.
class ScreenMapperCache {
public:
    const TimelineMapper& operator()(const RecordingProject& p)
    {
        if (!m_built || !m_pieces.sharesStorageWith(p.clipSegments) || m_trim != p.trimRange) {
            m_pieces = p.clipSegments;
            m_trim = p.trimRange;
            m_mapper = TimelineMapper(p.clipSegments, p.trimRange.start, p.trimRange.end);
            m_built = true;
            ++builds;
        }
        return m_mapper;
    }
    int builds = 0;

private:
    bool m_built = false;
    CowList<ClipSegment> m_pieces;
    TrimRange m_trim;
    TimelineMapper m_mapper;
};

volatile std::size_t sink = 0;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::mt19937_64 rng(42);
    QTemporaryDir dir;
    StillScheduler scheduler;
    ProjectDocument document(longEdit(rng), dir.path().toStdString(), scheduler);
    ScreenMapperCache screen;

    std::optional<Uuid> selectedPiece, otherPiece, selectedTrack, selectedClip;
    ClipLaneRow row;
    row.pieceKind = TimelinePieceMenu::Kind::clipPiece;
    row.mapper = [&](const RecordingProject& p) -> const TimelineMapper& { return screen(p); };
    row.showsWaveform = true;
    ClipLaneHooks hooks;
    hooks.selectedSegmentID = {[&] { return selectedPiece; }, [&](std::optional<Uuid> id) { selectedPiece = id; }};
    hooks.otherSelectedSegmentID = {[&] { return otherPiece; }, [&](std::optional<Uuid> id) { otherPiece = id; }};
    hooks.onCloseGap = [](double) {};
    hooks.currentTime = [] { return 100.0; };
    ClipLaneController clipLane(document, row, hooks);
    auto media = std::make_shared<LaneMedia>();
    media->recordingDuration = recordingSeconds;
    clipLane.setMedia(media);

    std::vector<std::unique_ptr<AudioLaneController>> audioLanes;
    for (const auto& track : document.project().audioTracks) {
        if (!track.isDetached)
            continue;
        AudioLaneHooks audioHooks;
        audioHooks.selectedTrackID = {[&] { return selectedTrack; }, [&](std::optional<Uuid> id) { selectedTrack = id; }};
        audioHooks.selectedClipID = {[&] { return selectedClip; }, [&](std::optional<Uuid> id) { selectedClip = id; }};
        audioHooks.screenMapper = [&]() -> const TimelineMapper& { return screen(document.project()); };
        audioLanes.push_back(
            std::make_unique<AudioLaneController>(documentAudioTrackBinding(document, track.id), audioHooks));
        audioLanes.back()->setMedia(media);
    }

    // A strip 1,600 points wide at zoom 8.
    const double duration = timelineLayoutDuration(screen(document.project()));
    const TimelineGeometry geometry{duration, 1600.0 * 8, 0};
    clipLane.setFrame(geometry, 50);
    for (auto& lane : audioLanes)
        lane->setFrame(geometry, 45);

    TimelineSnapTargets targets;
    auto rebuild = [&] {
        const RecordingProject& p = document.project();
        targets = TimelineSnapTargets::build({p, screen(p), nullptr, nullptr, false, *media, 100.0});
        const auto context = targets.context(geometry);
        clipLane.setSmartGuides(context);
        std::size_t count = clipLane.layout().blocks.size();
        for (auto& lane : audioLanes) {
            lane->setSmartGuides(context);
            count += lane->layout().blocks.size();
        }
        for (const auto& zoom : targets.zoomEvents())
            count += std::size_t(ZoomBlock::placement(zoom, geometry, 45).width > 0);
        for (const auto& overlay : p.mediaOverlays)
            count += std::size_t(OverlayBlock::placement(overlay, geometry, 45).width > 0);
        sink = count;
    };
    rebuild();

    const auto blocks = clipLane.layout().blocks;
    const auto& moved = blocks[movedPiece];
    const double pressX = moved.placement.x + moved.placement.width / 2;
    auto gesture = clipLane.pressBlock(movedPiece, {pressX, 25});
    const double pointsPerSecond = geometry.pointsPerSecond();

    int step = 0;
    auto oneStep = [&] {
        // Back and forth inside the free stretch after the piece, 2 to 14 seconds along.
        const double along = 2 + (step++ % 7) * 2;
        gesture->moveTo({pressX + along * pointsPerSecond, 25});
        rebuild();
    };
    const int buildsBefore = screen.builds;
    std::vector<double> stepTimes;
    std::vector<double> stepCpuTimes; // time on the processor: without the waits of a busy machine
    for (int i = 0; i < 301; ++i) {
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        oneStep();
        stepTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        stepCpuTimes.push_back(threadCpuSeconds() - cpuStart);
    }
    std::sort(stepTimes.begin(), stepTimes.end());
    std::sort(stepCpuTimes.begin(), stepCpuTimes.end());
    const double perStep = stepTimes[stepTimes.size() / 2];
    const int mapperBuilds = screen.builds - buildsBefore;
    gesture->finish();

    const double targetsOnly = bench::medianSeconds(301, [&] {
        const RecordingProject& p = document.project();
        sink = TimelineSnapTargets::build({p, screen(p), nullptr, nullptr, false, *media, 100.0}).targets()->size();
    });
    const double clipLayout = bench::medianSeconds(301, [&] { sink = clipLane.layout().blocks.size(); });
    double audioLayout = 0;
    for (auto& lane : audioLanes)
        audioLayout += bench::medianSeconds(301, [&] { sink = lane->layout().blocks.size(); });
    const double mapperOnly = bench::medianSeconds(301, [&] {
        const RecordingProject& p = document.project();
        sink = TimelineMapper(p.clipSegments, p.trimRange.start, p.trimRange.end).runs().size();
    });

    std::printf("drag step (move, write, mapper, snap targets, lane models), %d pieces, %d zooms, %d overlays, "
                "4 audio tracks: %.3f ms (target <= 2 ms)\n",
                pieceCount, zoomCount, overlayCount, perStep * 1e3);
    std::printf("  median time on the processor per step: %.3f ms\n", stepCpuTimes[stepCpuTimes.size() / 2] * 1e3);
    // The machine is shared: the fastest tenth shows the cost least disturbed by other work.
    std::printf("  fastest step %.3f ms, tenth fastest %.3f ms, slowest %.3f ms\n", stepTimes.front() * 1e3,
                stepTimes[stepTimes.size() / 10] * 1e3, stepTimes.back() * 1e3);
    std::printf("  mapper builds per step: %.2f (the piece list changes once per step)\n",
                double(mapperBuilds) / 301);
    std::printf("  Clip track mapper: %.3f ms\n", mapperOnly * 1e3);
    std::printf("  snap targets (%zu): %.3f ms\n", targets.targets()->size(), targetsOnly * 1e3);
    std::printf("  Clip lane model: %.3f ms\n", clipLayout * 1e3);
    std::printf("  audio lane models (%zu lanes): %.3f ms\n", audioLanes.size(), audioLayout * 1e3);
    return 0;
}
