// Speed of the renderer's frame sources on H.264 movies made for the run (testsrc2, 2 s between
// key frames, BT.709 tagged), every frame delivered as BGRA at 1920×1080:
//  - forward reading in order (as an export asks), 1080p60 and 2160p30, on 1, 2 and 4 decoder
//    threads, with the ffmpeg tool decoding and scaling the same file to BGRA as the peer;
//  - what a request going back costs (the reader starts again from the file's start);
//  - the exact grabber answering the same requests frame by frame (the path of a turned recording).
//   build/bench/frame_sources/bench_frame_sources [seconds of video, default 10]

#include "platform/media/ExactFrameGrabber.h"
#include "render/SequentialAssetReaderExtractor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr QSize outputSize{1920, 1080};
constexpr int repeats = 3;

struct Input {
    const char* label;
    QSize size;
    int fps;
};

constexpr Input inputs[] = {{"1080p60", {1920, 1080}, 60}, {"2160p30", {3840, 2160}, 30}};

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool runFfmpeg(const QStringList& arguments, double* wallSeconds = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    const bool ok = ffmpeg.waitForFinished(1'800'000) && ffmpeg.exitStatus() == QProcess::NormalExit
                    && ffmpeg.exitCode() == 0;
    if (wallSeconds)
        *wallSeconds = timer.nsecsElapsed() / 1e9;
    return ok;
}

bool makeInput(const Input& input, int seconds, const QString& path)
{
    const QString gop = QString::number(2 * input.fps);
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("testsrc2=s=%1x%2:r=%3:d=%4").arg(input.size.width()).arg(input.size.height()).arg(input.fps).arg(seconds),
                      "-c:v", "libx264", "-preset", "veryfast", "-g", gop, "-keyint_min", gop, "-sc_threshold", "0",
                      "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                      "-color_range", "tv", "-threads", "4", path});
}

VideoReadOptions readOptions(int threads)
{
    VideoReadOptions options;
    options.outputSize = outputSize;
    options.decoderThreadCount = threads;
    return options;
}

MediaTime frameTime(int index, int fps)
{
    return *MediaTime::fromSeconds(double(index) / fps);
}

// Frames per second of one export-like pass: every frame time asked for in order.
double forwardRate(const std::filesystem::path& path, const Input& input, int frames, int threads)
{
    auto reader = SequentialAssetReaderExtractor::open(path, readOptions(threads));
    if (!reader) {
        std::fprintf(stderr, "open failed: %s\n", reader.error().description().c_str());
        return 0;
    }
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        if (!reader->frameAt(frameTime(i, input.fps))) {
            std::fprintf(stderr, "frame %d failed\n", i);
            return 0;
        }
    }
    const double rate = frames / secondsSince(start);
    if (reader->restartCount() != 0 || reader->decodedSampleCount() != frames)
        std::fprintf(stderr, "unexpected: %d restarts, %lld frames decoded\n", reader->restartCount(),
                     static_cast<long long>(reader->decodedSampleCount()));
    return rate;
}

// Frames per second of the ffmpeg tool decoding and scaling the same file to BGRA.
double peerRate(const QString& path, int frames, int threads)
{
    double wall = 0;
    const bool ok = runFfmpeg({"-threads", QString::number(threads), "-i", path, "-filter_threads", "1", "-vf",
                               QString("scale=%1:%2:flags=bilinear,format=bgra").arg(outputSize.width()).arg(outputSize.height()),
                               "-f", "null", "-"},
                              &wall);
    return ok ? frames / wall : 0;
}

// Milliseconds from a request going back to its answer, after reading on to `from` seconds.
double restartMilliseconds(const std::filesystem::path& path, const Input& input, double from, double to, int threads)
{
    auto reader = SequentialAssetReaderExtractor::open(path, readOptions(threads));
    if (!reader)
        return -1;
    const int last = int(from * input.fps);
    for (int i = 0; i <= last; ++i)
        if (!reader->frameAt(frameTime(i, input.fps)))
            return -1;
    if (!reader->frameAt(*MediaTime::fromSeconds(to)))
        return -1;
    return reader->restartMilliseconds();
}

// Frames per second of the grabber asked for every frame in order.
double grabberRate(const std::filesystem::path& path, const Input& input, int frames, int threads)
{
    VideoReadOptions options;
    options.outputSize = outputSize;
    options.decoderThreadCount = threads;
    ExactFrameGrabber grabber(path, options);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        if (!grabber.copyImage(frameTime(i, input.fps)))
            return 0;
    return frames / secondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 10;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    for (const Input& input : inputs) {
        const QString name = folder.filePath(QString("%1.mp4").arg(input.label));
        std::printf("making %d s of %s H.264...\n", seconds, input.label);
        std::fflush(stdout);
        if (!makeInput(input, seconds, name)) {
            std::fprintf(stderr, "ffmpeg couldn't make the input\n");
            return 1;
        }
        const std::filesystem::path path = name.toStdString();
        const int frames = seconds * input.fps;

        for (const int threads : {1, 2, 4}) {
            std::vector<double> ours;
            std::vector<double> peer;
            for (int r = 0; r < repeats; ++r) {
                ours.push_back(forwardRate(path, input, frames, threads));
                peer.push_back(peerRate(name, frames, threads));
            }
            const double a = median(ours);
            const double b = median(peer);
            std::printf("%s forward to BGRA 1920x1080, %d decoder thread(s): %.1f frames/s; ffmpeg tool %.1f frames/s; "
                        "ratio %.2f\n",
                        input.label, threads, a, b, b > 0 ? a / b : 0.0);
        }

        const double middle = seconds / 2.0;
        for (const int threads : {1, 2}) {
            std::vector<double> toStart;
            std::vector<double> toMiddle;
            for (int r = 0; r < repeats; ++r) {
                toStart.push_back(restartMilliseconds(path, input, seconds - 1.0, 0.0, threads));
                toMiddle.push_back(restartMilliseconds(path, input, seconds - 1.0, middle, threads));
            }
            std::printf("%s going back, %d decoder thread(s): to the start %.1f ms, to %.1f s %.1f ms\n", input.label,
                        threads, median(toStart), middle, median(toMiddle));
        }

        const int grabbed = std::min(frames, 4 * input.fps);
        std::printf("%s exact grabs of %d frames in order, 2 decoder threads: %.1f frames/s\n", input.label, grabbed,
                    grabberRate(path, input, grabbed, 2));
        std::fflush(stdout);
    }
    return 0;
}
