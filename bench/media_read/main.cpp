// Reading speed of the media layer on a 1080p60 H.264 movie with 2 s between key frames:
// the probe, the readable extent (every packet read, none decoded), forward decoding to BGRA, the slowest exact grab (the frame just before a key frame)
// and how long a stop takes to end a read. Then files with huge pictures: how long a stop takes on
// an 8K movie (the largest the readers take), and how long a PNG picture of 16000 x 16000 inside a
// movie takes to be refused. Makes its own inputs with the ffmpeg tool.
//   build/bench/media_read/bench_media_read [seconds of video, default 10]

#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int framesPerSecond = 60;
constexpr int keyFrameInterval = 2 * framesPerSecond;
constexpr int benchDecoderThreads = 2;
constexpr int repeats = 3;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

bool makeInput(const QString& path, int seconds)
{
    const QString g = QString::number(keyFrameInterval);
    return runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=1920x1080:r=%1:d=%2").arg(framesPerSecond).arg(seconds),
                      "-c:v", "libx264", "-preset", "veryfast", "-g", g, "-keyint_min", g, "-sc_threshold", "0",
                      "-pix_fmt", "yuv420p", "-threads", "4", path});
}

pal::VideoReadOptions readOptions(int threads)
{
    pal::VideoReadOptions options;
    options.decoderThreadCount = threads;
    return options;
}

// Frames per second of one full forward read.
double forwardDecodeRate(const std::filesystem::path& path)
{
    auto reader = pal::VideoFrameReader::open(path, readOptions(benchDecoderThreads));
    if (!reader)
        return 0;
    int frames = 0;
    const auto start = Clock::now();
    for (;;) {
        const auto frame = reader->readNext();
        if (!frame || !*frame)
            break;
        ++frames;
    }
    return frames / (millisecondsSince(start) / 1000.0);
}

struct GrabTimes {
    double worst = 0;
    double median = 0;
};

// Grabs the last frame of every key-frame interval, in an order that never continues from the grab before.
GrabTimes lastFrameOfIntervalGrabs(const std::filesystem::path& path, int seconds, int threads)
{
    auto reader = pal::VideoFrameReader::open(path, readOptions(threads));
    if (!reader)
        return {};
    const int intervals = seconds * framesPerSecond / keyFrameInterval;
    std::vector<double> times;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (int i = intervals - 1; i >= 0; --i) {
            const pal::MediaTime target{std::int64_t(i + 1) * keyFrameInterval - 1, framesPerSecond};
            const auto start = Clock::now();
            const auto frame = reader->frameAt(target);
            times.push_back(millisecondsSince(start));
            if (!frame || frame->time != target)
                std::fprintf(stderr, "grab at %.3f s returned the wrong frame\n", target.seconds());
        }
    }
    return {*std::max_element(times.begin(), times.end()), median(times)};
}

// Time from a stop request to the reading thread giving up, in ms, the stop coming `after` ms into
// reading.
double stopLatency(const std::filesystem::path& path, int after = 300)
{
    std::stop_source stop;
    pal::VideoReadOptions options = readOptions(benchDecoderThreads);
    options.open.stopToken = stop.get_token();
    auto reader = pal::VideoFrameReader::open(path, options);
    if (!reader)
        return -1;
    Clock::time_point returned;
    std::thread worker([&] {
        for (;;) {
            const auto frame = reader->readNext();
            if (!frame || !*frame)
                break;
        }
        returned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(after));
    const auto requested = Clock::now();
    stop.request_stop();
    worker.join();
    return std::chrono::duration<double, std::milli>(returned - requested).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 10;
    QTemporaryDir folder;
    const QString input = folder.filePath("input-1080p60.mp4");
    std::printf("making %d s of 1080p%d H.264 (key frame every %d frames)...\n", seconds, framesPerSecond,
                keyFrameInterval);
    if (!folder.isValid() || !makeInput(input, seconds)) {
        std::fprintf(stderr, "ffmpeg couldn't make the input\n");
        return 1;
    }
    const std::filesystem::path path = input.toStdString();

    std::vector<double> probeTimes;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const auto info = pal::probeMedia(path);
        probeTimes.push_back(millisecondsSince(start));
        if (!info)
            std::fprintf(stderr, "probe failed: %s\n", pal::mediaErrorDescription(info.error()).data());
    }
    std::printf("probe: median %.2f ms\n", median(probeTimes));

    // How far the pictures go, every packet read and none decoded, as the editor finds it at opening.
    std::vector<double> extentTimes;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const auto extent = pal::readableVideoExtent(path);
        extentTimes.push_back(millisecondsSince(start));
        if (!extent || extent->cutShort)
            std::fprintf(stderr, "the whole movie's pictures weren't all found\n");
    }
    std::printf("readable extent (every packet read, none decoded): median %.2f ms, worst %.2f ms for %d s\n",
                median(extentTimes), *std::max_element(extentTimes.begin(), extentTimes.end()), seconds);

    std::vector<double> rates;
    for (int i = 0; i < repeats; ++i)
        rates.push_back(forwardDecodeRate(path));
    std::printf("forward decode to BGRA, %d decoder threads: median %.1f frames/s, best %.1f frames/s\n",
                benchDecoderThreads, median(rates), *std::max_element(rates.begin(), rates.end()));

    for (const int threads : {benchDecoderThreads, 1}) {
        const GrabTimes grabs = lastFrameOfIntervalGrabs(path, seconds, threads);
        std::printf("exact grab of the frame before a key frame, %d decoder thread(s): worst %.1f ms, median %.1f ms\n",
                    threads, grabs.worst, grabs.median);
    }

    std::vector<double> latencies;
    for (int i = 0; i < 5; ++i)
        latencies.push_back(stopLatency(path));
    std::printf("stop during a forward read: worst %.2f ms until the read returned\n",
                *std::max_element(latencies.begin(), latencies.end()));

    // Huge pictures. An 8K frame takes longer to decode than a stop may wait.
    const QString huge = folder.filePath("input-8k.mp4");
    std::printf("making 2 s of 7680x4320 H.264...\n");
    if (runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=7680x4320:r=30:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", huge})) {
        std::vector<double> hugeLatencies;
        for (const int after : {50, 120, 230, 370, 450})
            hugeLatencies.push_back(stopLatency(huge.toStdString(), after));
        std::printf("stop during a forward read of 8K frames: worst %.2f ms until the read returned\n",
                    *std::max_element(hugeLatencies.begin(), hugeLatencies.end()));
    }
    const QString pictures = folder.filePath("pictures-16000.mov");
    std::printf("making one PNG picture of 16000x16000 in a movie...\n");
    if (runFfmpeg({"-f", "lavfi", "-i", "color=c=gray:s=16000x16000:d=0.04", "-frames:v", "1", "-c:v", "png",
                   pictures})) {
        const std::filesystem::path picturesPath = pictures.toStdString();
        auto start = Clock::now();
        const auto info = pal::probeMedia(picturesPath);
        const double probeTime = millisecondsSince(start);
        start = Clock::now();
        const auto reader = pal::VideoFrameReader::open(picturesPath, readOptions(benchDecoderThreads));
        const double openTime = millisecondsSince(start);
        std::printf("16000x16000 PNG movie: probe %s after %.2f ms, reader %s after %.2f ms\n",
                    info ? "accepted" : pal::mediaErrorDescription(info.error()).data(), probeTime,
                    reader ? "opened" : pal::mediaErrorDescription(reader.error()).data(), openTime);
    }
    return 0;
}
