// Screen-recording encode throughput: synthetic 1920x1080 BGRA frames through the media track writer
// (BGRA to YUV conversion, x264, fragmented MOV) on two cores with two encoder threads.
//
//   bench_capture_encode [--preset NAME] [--seconds N] [--fps N] [--threads N]
//
// Prints two figures per preset:
//   paced:  frames fed at the frame rate for N seconds, as a capture would; appended and dropped
//           (input not ready) frames, and the frames per second sustained over the run.
//   flat-out: frames fed as fast as the encoder takes them; the encoder's ceiling in frames per second,
//           and the same ceiling from the CPU time spent (frames per second if the process had the two
//           cores to itself), which other work on a shared machine does not distort.

#include "capture/engines/MediaTrackWriter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int distinctFrames = 30;

// Desktop-like content that changes every frame: a gradient background, flat "windows" that slide,
// and a band of noisy "text" that scrolls.
std::vector<std::shared_ptr<const MediaTrackWriterPayload>> makeFrames()
{
    std::vector<std::shared_ptr<const MediaTrackWriterPayload>> frames;
    std::mt19937 random(7);
    std::vector<std::uint8_t> text(std::size_t(width) * 200);
    for (auto& value : text)
        value = (random() % 5 == 0) ? 20 : 235;
    for (int f = 0; f < distinctFrames; ++f) {
        MediaTrackWriterVideoFrame frame{width, height, width * 4, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame.bgra.data() + std::size_t(y) * frame.bytesPerRow;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = row + x * 4;
                const bool inWindow = x > 200 + f * 12 && x < 1100 + f * 12 && y > 150 && y < 850;
                const bool inText = y >= 400 && y < 600 && inWindow;
                std::uint8_t value = inText ? text[std::size_t((y - 400 + f * 3) % 200) * width + x] : 0;
                pixel[0] = inText ? value : inWindow ? 240 : std::uint8_t(x * 255 / width);
                pixel[1] = inText ? value : inWindow ? 240 : std::uint8_t(y * 255 / height);
                pixel[2] = inText ? value : inWindow ? 245 : std::uint8_t(128 + f);
                pixel[3] = 255;
            }
        }
        frames.push_back(std::make_shared<const MediaTrackWriterPayload>(std::move(frame)));
    }
    return frames;
}

struct Options {
    std::string preset{recordingX264Preset};
    double seconds = 10.0;
    int fps = 60;
    int threads = 2;
};

std::filesystem::path freshPath(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / (std::string("pallastrome-bench-") + std::to_string(getpid()) + name);
    std::filesystem::remove(path);
    return path;
}

void runPaced(const Options& options, const std::vector<std::shared_ptr<const MediaTrackWriterPayload>>& frames)
{
    const auto path = freshPath("-paced.mov");
    MediaTrackWriter writer("app.pallastrome.Bench.videoWriter", MediaTrackOriginMode::selfOriginating,
                            [&](const std::filesystem::path& file, MediaTrackFileType fileType, MediaTrackMediaType mediaType,
                                const MediaTrackOutputSettings& settings) {
                                return openMediaTrackWriterBackend(file, fileType, mediaType, settings,
                                                                   {options.preset, options.threads});
                            });
    if (!writer.prepare(path, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                        h264OutputSettings(width, height, options.fps))) {
        std::fprintf(stderr, "couldn't open the writer\n");
        return;
    }
    const int total = int(options.seconds * options.fps);
    const auto start = Clock::now();
    const std::int64_t base = monotonicNow().nanoseconds;
    for (int i = 0; i < total; ++i) {
        const auto due = start + std::chrono::nanoseconds(std::int64_t(i) * 1'000'000'000 / options.fps);
        std::this_thread::sleep_until(due);
        const std::int64_t time = base + std::int64_t(i) * 1'000'000'000 / options.fps;
        writer.append(MediaTrackWriterSample{time, time, true, frames[std::size_t(i % distinctFrames)]});
    }
    std::promise<bool> done;
    writer.finish([&](auto result) { done.set_value(result.has_value()); });
    const bool finished = done.get_future().get();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const WriterStatistics stats = writer.statistics();
    std::printf("paced    preset=%-10s %dx%d@%d threads=%d: fed=%d appended=%lld dropped(not ready)=%lld "
                "sustained=%.1f fps over %.2f s, finished=%s, file=%.1f MB\n",
                options.preset.c_str(), width, height, options.fps, options.threads, total, (long long)stats.appendedSamples,
                (long long)stats.inputNotReadySamples, double(stats.appendedSamples) / wall, wall, finished ? "yes" : "no",
                double(std::filesystem::file_size(path)) / 1e6);
    std::filesystem::remove(path);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runFlatOut(const Options& options, const std::vector<std::shared_ptr<const MediaTrackWriterPayload>>& frames)
{
    const auto path = freshPath("-flat.mov");
    auto backend = openMediaTrackWriterBackend(path, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                               h264OutputSettings(width, height, options.fps), {options.preset, options.threads});
    if (!backend) {
        std::fprintf(stderr, "couldn't open the encoder: %s\n", backend.error().description().c_str());
        return;
    }
    const int total = int(options.seconds * options.fps);
    (*backend)->startSession(0);
    const double cpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
        while (!(*backend)->isReadyForMoreData())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::int64_t time = std::int64_t(i) * 1'000'000'000 / options.fps;
        (*backend)->append(MediaTrackWriterSample{time, time, true, frames[std::size_t(i % distinctFrames)]});
    }
    (*backend)->finish();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("flat-out preset=%-10s %dx%d threads=%d: %d frames in %.2f s = %.1f fps; %.1f ms CPU per frame = %.1f fps "
                "on %d idle cores\n",
                options.preset.c_str(), width, height, options.threads, total, wall, total / wall, 1000.0 * cpu / total,
                total / (cpu / options.threads), options.threads);
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--preset"))
            options.preset = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            options.seconds = std::stod(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--fps"))
            options.fps = std::stoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads"))
            options.threads = std::stoi(argv[i + 1]);
    }
    // As many cores as encoder threads, like the smallest machine the recorder runs on.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int c = 0; c < options.threads; ++c)
        CPU_SET(c, &cores);
    sched_setaffinity(0, sizeof cores, &cores);

    const auto frames = makeFrames();
    runPaced(options, frames);
    runFlatOut(options, frames);
    return 0;
}
