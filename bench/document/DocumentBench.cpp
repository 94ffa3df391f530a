// Cost of saving a project and of closing an undo step, for a typical and a large project, the
// memory that 200 undo steps of one-piece edits keep, and what opening a project of 10^4 to 4·10^5
// clip pieces costs (read and decode, the document, the time mapping) in time and peak memory.
//   build/bench/document/bench_document
#include "support/ProcessMemory.h"
#include "support/Timing.h"

#include "project/ClipSegmentEdits.h"
#include "project/JsonCoding.h"
#include "project/TimelineMapper.h"
#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>
#include <filesystem>

namespace {
using namespace pal;

RecordingProject makeProject(int pieces, int zooms, int overlays, int tracks, int clipsPerTrack)
{
    RecordingProject p;
    p.id = Uuid::random();
    p.createdAt = std::chrono::system_clock::now();
    p.media.screen = "screen.mov";
    p.source = {1920, 1080, 60};
    p.trimRange = {0, pieces * 2.0};
    for (int i = 0; i < pieces; ++i) {
        ClipSegment s;
        s.id = Uuid::random();
        s.sourceStart = i * 2.0;
        s.sourceEnd = i * 2.0 + 2;
        s.timelineStart = i * 2.0;
        s.speed = i % 7 == 0 ? 2.0 : 1.0;
        if (i % 5 == 0)
            s.cropRegion = CropRegion{0.1, 0.1, 0.8, 0.8};
        p.clipSegments.push_back(s);
    }
    for (int i = 0; i < zooms; ++i) {
        ZoomEvent z;
        z.id = Uuid::random();
        z.start = i * 3.0;
        z.peak = i * 3.0 + 1;
        z.end = i * 3.0 + 2;
        z.scale = 2;
        p.zoomEvents.push_back(z);
    }
    for (int i = 0; i < overlays; ++i) {
        MediaOverlay o;
        o.id = Uuid::random();
        o.mediaPath = "media/overlay-" + std::to_string(i) + ".png";
        o.startTime = i;
        o.duration = 2;
        o.frame = {0.1, 0.1, 0.3, 0.2};
        p.mediaOverlays.push_back(o);
    }
    for (int t = 0; t < tracks; ++t) {
        AudioTrack track;
        track.id = Uuid::random();
        track.name = "Track " + std::to_string(t);
        track.mediaPath = "media/music-" + std::to_string(t) + ".m4a";
        for (int c = 0; c < clipsPerTrack; ++c) {
            AudioClip clip;
            clip.id = Uuid::random();
            clip.timelineStart = c * 5.0;
            clip.timelineEnd = c * 5.0 + 4;
            track.clips.push_back(clip);
        }
        p.audioTracks.push_back(track);
    }
    return p;
}

// Keeps the tasks a document schedules, so the bench can run the automatic save when it likes.
class HeldTasks final : public Scheduler {
public:
    std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds, std::function<void()> task) override
    {
        m_tasks.push_back(std::move(task));
        return std::make_unique<ScheduledTask>();
    }
    std::vector<std::function<void()>> take() { return std::exchange(m_tasks, {}); }

private:
    std::vector<std::function<void()>> m_tasks;
};

// What an automatic save costs the main thread, and how long the save thread then takes.
void measureAutomaticSave(const char* name, const RecordingProject& project, const std::filesystem::path& package)
{
    HeldTasks tasks;
    ProjectDocument document(project, package, tasks, std::chrono::milliseconds(1000), std::chrono::hours(1));
    std::vector<double> onMain;
    std::vector<double> whole;
    for (int r = 0; r < 15; ++r) {
        document.modify([r](RecordingProject& p) { p.canvas.padding = r; });
        auto scheduled = tasks.take(); // the automatic save, then the checkpoint
        const auto start = std::chrono::steady_clock::now();
        scheduled.front()();
        const auto queued = std::chrono::steady_clock::now();
        document.finishSaves();
        const auto done = std::chrono::steady_clock::now();
        onMain.push_back(std::chrono::duration<double>(queued - start).count());
        whole.push_back(std::chrono::duration<double>(done - start).count());
    }
    std::ranges::sort(onMain);
    std::ranges::sort(whole);
    std::printf("%-8s automatic save: %.3f ms on the main thread, %.2f ms until written\n", name,
                onMain[onMain.size() / 2] * 1e3, whole[whole.size() / 2] * 1e3);
}

void measure(const char* name, const RecordingProject& project, const std::filesystem::path& folder)
{
    const auto package = ProjectStore::createPackage(name, folder).value();
    const double save = bench::medianSeconds(15, [&] { (void)ProjectStore::save(project, package); });
    const auto bytes = std::filesystem::file_size(package / "project.json");
    const double encode = bench::medianSeconds(15, [&] { (void)encodeJsonText(project, JsonLayout::pretty); });

    ProjectDocument document(project, package, mainThreadScheduler());
    const double checkpoint = bench::medianSeconds(15, [&](int r) {
        document.modify([r](RecordingProject& p) { p.zoomEvents[std::size_t(r) % p.zoomEvents.size()].scale += 0.1; });
        document.commitCheckpoint();
    });
    std::printf("%-8s project.json %7.1f KiB  save %7.2f ms (of which encoding %6.2f ms; target < 16 ms typical)  "
                "edit + checkpoint %6.3f ms (target < 1 ms)\n",
                name, double(bytes) / 1024.0, save * 1e3, encode * 1e3, checkpoint * 1e3);
    measureAutomaticSave(name, project, package);
}

// Bytes the allocator hands out at the moment, small blocks and mapped ones.
double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
}

// 200 undo steps, each one piece changed in one of the lists, the way an editing session makes them:
// a clip piece trimmed, a zoom rescaled, an overlay moved, an audio clip made quieter.
void measureUndoMemory(const std::filesystem::path& folder)
{
    RecordingProject project = makeProject(5000, 500, 500, 20, 200);
    const auto package = ProjectStore::createPackage("undo", folder).value();
    for (const bool clipsOnly : {false, true}) {
        ProjectDocument document(project, package, mainThreadScheduler());
        ::malloc_trim(0);
        const double before = heapMiB();
        for (int step = 0; step < 200; ++step) {
            const auto k = std::size_t(step * 97 % 500);
            const int kind = clipsOnly ? 0 : step % 4;
            document.modify([&](RecordingProject& p) {
                switch (kind) {
                case 0: {
                    const ClipSegment& piece = p.clipSegments[k * 10];
                    const double end = *piece.timelineStart + TimelineMapper::timelineLength(piece) - 0.1;
                    p.clipSegments = clipedit::trimEnd(p.clipSegments, piece.id, p.trimRange, end, 1e9);
                    break;
                }
                case 1: p.zoomEvents[k].scale += 0.1; break;
                case 2: p.mediaOverlays[k].startTime += 0.5; break;
                case 3: p.audioTracks[k % 20].clips[k % 200].volume = 0.5 + 0.001 * double(step); break;
                }
            });
            document.commitCheckpoint();
        }
        ::malloc_trim(0);
        std::printf("undo history of 200 one-piece edits (%s) of a 5,000-piece project: %.1f MiB "
                    "(target <= 20 MiB); %zu steps kept\n",
                    clipsOnly ? "clip pieces only" : "clips, zooms, overlays, audio", heapMiB() - before,
                    document.history().undoEntries().size());
    }
}

using bench::statusKiB;

// Peak resident memory since the last resetPeakMemory().
long peakResidentKiB() { return statusKiB("VmHWM:"); }

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Each size opened in a child of its own, so that its peak memory is its own.
void measureOpening(const std::filesystem::path& folder)
{
    for (const int pieces : {10'000, 100'000, 400'000}) {
        const std::string name = "open-" + std::to_string(pieces);
        const auto package = ProjectStore::createPackage(name, folder).value();
        // Plain pieces, as a project split at every pause holds them, written without indentation
        // (as another program may write it): 4·10^5 of them stay under the 64 MiB read limit.
        RecordingProject project = makeProject(pieces, 0, 0, 0, 0);
        project.clipSegments = [&] {
            std::vector<ClipSegment> plain(project.clipSegments.begin(), project.clipSegments.end());
            for (ClipSegment& piece : plain)
                piece.cropRegion.reset();
            return plain;
        }();
        std::ofstream(package / "project.json", std::ios::binary | std::ios::trunc)
            << encodeJsonText(project, JsonLayout::compact).value();
        const auto bytes = std::filesystem::file_size(package / "project.json");
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            ::malloc_trim(0);
            resetPeakMemory();
            const long before = peakResidentKiB();
            const auto start = std::chrono::steady_clock::now();
            auto loaded = ProjectStore::load(package);
            const auto read = std::chrono::steady_clock::now();
            if (!loaded) {
                std::printf("%s: %s\n", name.c_str(), loaded.error().description().c_str());
                std::fflush(stdout);
                std::_Exit(1);
            }
            const long afterRead = peakResidentKiB();
            ::malloc_trim(0);
            const long heldAfterRead = statusKiB("VmRSS:");
            ProjectDocument document(std::move(*loaded), package, mainThreadScheduler());
            const auto opened = std::chrono::steady_clock::now();
            const RecordingProject& opened_ = document.project();
            const TimelineMapper mapper(std::span<const ClipSegment>(opened_.clipSegments.data(), opened_.clipSegments.size()),
                                        opened_.trimRange.start, opened_.trimRange.end);
            const auto mapped = std::chrono::steady_clock::now();
            const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
            std::printf("open %6d pieces (project.json %5.1f MiB): load %6.3f s, document %6.3f s, time mapping %6.3f s; "
                        "peak memory +%4ld MiB in the load (+%4ld MiB held after it), +%4ld MiB in all (targets: 4e5 within 5 s, <= 300 MiB)\n",
                        pieces, double(bytes) / (1 << 20), seconds(start, read), seconds(read, opened),
                        seconds(opened, mapped), (afterRead - before) / 1024, (heldAfterRead - before) / 1024,
                        (peakResidentKiB() - before) / 1024);
            std::fflush(stdout);
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    measure("typical", makeProject(12, 8, 4, 2, 3), folder);
    measure("large", makeProject(2000, 500, 500, 20, 200), folder);
    measureUndoMemory(folder);
    measureOpening(folder);
    return 0;
}
