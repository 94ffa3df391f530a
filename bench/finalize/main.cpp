// Finishing a one-hour recording: 216,000 pointer samples (60 a second), 20,000 key presses, an
// hour of microphone sound and a fragmented hour-long screen movie. Two cases, each in a child
// process of its own so that its peak memory is its own:
//   without the voice analysis (no camera movie, so no camera pieces are looked for), target < 5 s;
//   with it (a camera movie beside the microphone), target < 20 s.
// The media are made once with ffmpeg and kept in the given folder between runs.
//   build/bench/finalize/bench_finalize [media folder, default /tmp/pal-bench-finalize] [runs, default 3]

#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/RecordingFinalizationWorker.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double recordedSeconds = 3600;
constexpr int pointerRate = 60;
constexpr int keyPresses = 20'000;

bool run(const std::string& command)
{
    std::printf("making: %s\n", command.c_str());
    std::fflush(stdout);
    return std::system(command.c_str()) == 0;
}

// The recorder's own forms: a movie and a sound file in 2-second fragments.
bool makeMedia(const fs::path& folder)
{
    fs::create_directories(folder);
    const std::string fragmented = " -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 2000000 ";
    const std::string ffmpeg = "ffmpeg -hide_banner -nostdin -loglevel error -y ";
    if (!fs::exists(folder / "screen.mov")
        && !run(ffmpeg + "-f lavfi -i testsrc2=s=64x36:r=5:d=3600 -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p"
                + fragmented + (folder / "screen.mov").string()))
        return false;
    // Speech-like: 12 s of voice, 8 s of near silence, over and over.
    if (!fs::exists(folder / "microphone.m4a")
        && !run(ffmpeg + "-f lavfi -i sine=frequency=220:sample_rate=44100:d=3600 -af "
                "\"volume='if(lt(mod(t,20),12),0.5,0.005)':eval=frame\" -ac 1 -c:a aac -b:a 128k"
                + fragmented + (folder / "microphone.m4a").string()))
        return false;
    if (!fs::exists(folder / "camera.mov")
        && !run(ffmpeg + "-f lavfi -i testsrc2=s=32x32:r=5:d=3600 -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p"
                + fragmented + (folder / "camera.mov").string()))
        return false;
    return true;
}

// A pointer that wanders and rests, with a click now and then; keys typed in bursts.
pal::RecordingFinalizationSnapshot makeSnapshot(const fs::path& package)
{
    pal::RecordingFinalizationSnapshot snapshot;
    snapshot.packageURL = package;
    snapshot.frameRate = 60;
    snapshot.captureSource = pal::CaptureSourceMetadata{};
    std::mt19937 random(42);
    std::normal_distribution<double> step(0, 0.004);
    const int samples = int(recordedSeconds) * pointerRate;
    snapshot.cursorEvents.reserve(std::size_t(samples) + samples / 1800);
    double x = 0.5;
    double y = 0.5;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / pointerRate;
        const bool resting = std::fmod(t, 40.0) >= 25.0;
        if (!resting) {
            x = std::clamp(x + step(random), 0.0, 1.0);
            y = std::clamp(y + step(random), 0.0, 1.0);
        }
        snapshot.cursorEvents.push_back({t, x, y, pal::CursorType::arrow, pal::CursorEventKind::move});
        if (i % 1800 == 900) // a click every 30 s
            snapshot.cursorEvents.push_back({t, x, y, pal::CursorType::pointingHand, pal::CursorEventKind::leftClick});
    }
    // Handed over as the trackers leave them: nearly sorted, a few out of place.
    for (std::size_t i = 0; i + 1 < snapshot.cursorEvents.size(); i += 997)
        std::swap(snapshot.cursorEvents[i], snapshot.cursorEvents[i + 1]);
    snapshot.keyboardEvents.reserve(keyPresses);
    for (int i = 0; i < keyPresses; ++i) {
        const double t = double(i / 40) * 7.0 + double(i % 40) * 0.15; // bursts of 40 presses
        snapshot.keyboardEvents.push_back({pal::Uuid::random(), std::min(t, recordedSeconds - 1), 0, "A", {}, false});
    }
    return snapshot;
}

struct Figures {
    double seconds = 0;
    long peakKiB = 0;
    long baseKiB = 0;
    bool ok = false;
};

// Runs one finalization in a child: the package is made afresh from the media, then finalized.
Figures finalizeInChild(const fs::path& media, bool withCamera)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Figures figures;
        const fs::path folder = fs::temp_directory_path() / ("pal-finalize-" + std::to_string(::getpid()));
        const auto package = pal::ProjectStore::createPackage("Recording", folder);
        if (package) {
            fs::copy_file(media / "screen.mov", *package / "screen.mov");
            fs::copy_file(media / "microphone.m4a", *package / "microphone.m4a");
            if (withCamera)
                fs::copy_file(media / "camera.mov", *package / "camera.mov");
            pal::ProjectStore::writeRecoveryManifest({std::chrono::system_clock::now(), 60, pal::CaptureSourceMetadata{},
                                                      false, true, withCamera, false},
                                                     *package);
            auto snapshot = makeSnapshot(*package);
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            figures.baseKiB = usage.ru_maxrss;
            const auto start = Clock::now();
            const auto outcome = pal::RecordingFinalizationWorker::finalizeNow(snapshot);
            figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            ::getrusage(RUSAGE_SELF, &usage);
            figures.peakKiB = usage.ru_maxrss;
            figures.ok = outcome.has_value();
            if (!outcome)
                std::fprintf(stderr, "finalization failed: %s\n", outcome.error().description().c_str());
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        (void)!::write(pipeEnds[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Figures figures;
    if (::read(pipeEnds[0], &figures, sizeof figures) != sizeof figures)
        figures = {};
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path media = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/pal-bench-finalize");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!makeMedia(media)) {
        std::fprintf(stderr, "couldn't make the media (is ffmpeg installed?)\n");
        return 1;
    }
    std::printf("one hour: %d pointer samples, %d key presses, %.0f s of microphone sound\n",
                int(recordedSeconds) * pointerRate, keyPresses, recordedSeconds);
    for (const bool withCamera : {false, true}) {
        const char* name = withCamera ? "with voice analysis (camera + microphone)" : "without voice analysis";
        const double target = withCamera ? 20.0 : 5.0;
        double best = 1e9;
        long peak = 0;
        long base = 0;
        for (int i = 0; i < runs; ++i) {
            const Figures f = finalizeInChild(media, withCamera);
            if (!f.ok) {
                std::fprintf(stderr, "%s: run %d failed\n", name, i + 1);
                return 1;
            }
            best = std::min(best, f.seconds);
            peak = std::max(peak, f.peakKiB);
            base = f.baseKiB;
            std::printf("  %s, run %d: %.2f s\n", name, i + 1, f.seconds);
        }
        std::printf("%s: best %.2f s (target < %.0f s: %s); peak memory %.1f MiB, of which %.1f MiB before "
                    "finalizing (the snapshot itself)\n",
                    name, best, target, best < target ? "met" : "MISSED", double(peak) / 1024.0, double(base) / 1024.0);
    }
    return 0;
}
