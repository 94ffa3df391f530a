// Speed of an export with the full look beside its encoder floor and beside FFmpeg.
//
// MP4: a project over the screen movie with a gradient background, padding, shadow, rounded corners,
// automatic zooms on the pointer's clicks, the cursor and a camera bubble, exported at 1080p60
// balanced. Beside it:
// - the floor: the same frames (decoded back from our export) encoded with the same writer and
//   settings and nothing else: the clock runs only while frames go into the encoder, never while
//   they are decoded, so the floor is if anything a little low;
// - FFmpeg's own encode of the same screen movie with the same preset, bit rate and key-frame
//   interval (decode + scale + encode, no look).
// Prints wall time, CPU time and each run's own peak RSS, the ratios, where the frame loop's time went per stage,
// and the latency of a cancel in the middle of the frames.
//
// GIF: without the look, at 15 fps, beside FFmpeg's palettegen/paletteuse in their default (global)
// mode; size, SSIM against the movie (both GIFs compared with the movie decoded with the same matrix
// as ours) and CPU, on two clips: the screen movie (moving test patterns unless --screen), and 6 s of
// a desktop-like movie made with ffmpeg (still windows with text, a moving text line, a small moving
// block).
//
//   build/bench/export/bench_export [--screen FILE [--pointer FILE]] [--seconds N] [--gif-seconds N]
//                                   [--skip-mp4] [--skip-gif] [--workers N] [--drawing-nice N]
//                                   [--gif-tolerance N] [--gif-speed N] [--gif-dither X] [--cancels N]
//                                   [--ours-only]
// --drawing-nice N runs the drawing threads N nice steps below the encoder's threads.
// Without --screen a 1920x1080 60 fps movie is made with ffmpeg. Pin it for a core count, e.g.
// taskset -c 0,1.

#include "export/ExportFrameRenderers.h"
#include "export/ExportPipelines.h"
#include "platform/media/H264MovieWriter.h"
#include "platform/media/VideoFrameReader.h"
#include "platform/media/VideoPictureConverter.h"
#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"
#include "project/RecordedEventFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace pal;
namespace fs = std::filesystem;

struct Usage {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::optional<double> peakMegabytes; // absent where the figure would not be the run's own
};

double cpuOf(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A memory figure of a process's status, in MB: VmHWM is its peak resident memory since it started or
// since the peak was last reset, VmRSS what it holds now.
std::optional<double> statusMegabytes(const QByteArray& field, const QString& process = QStringLiteral("self"))
{
    QFile file(QStringLiteral("/proc/%1/status").arg(process));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return std::nullopt;
}

// Starts this process's peak resident memory again from what it holds now, so that a run's peak is
// its own and not that of an earlier, larger one.
void resetPeakResidentMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// Runs a program and measures it alone: wait4 gives that child's own CPU time. Its peak memory is
// read from the child itself while it runs: the kernel's figure for a spawned child starts from its
// parent's, which by then may hold a whole export.
std::optional<Usage> measureProgram(const QStringList& command)
{
    std::vector<std::string> words;
    for (const QString& word : command)
        words.push_back(word.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    double peak = 0;
    for (;;) {
        // The high-water mark only grows, so the last reading before the exit misses at most the
        // final few milliseconds.
        if (const auto seen = statusMegabytes("VmHWM", QString::number(pid)))
            peak = std::max(peak, *seen);
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (ended != 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    return Usage{std::chrono::duration<double>(end - start).count(), cpuOf(usage), peak};
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double probeSeconds(const fs::path& file)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                              QString::fromStdString(file.string())});
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble();
}

QSize probeSize(const fs::path& file)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "stream=width,height", "-of",
                              "csv=p=0", QString::fromStdString(file.string())});
    process.waitForFinished(-1);
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(',');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The movie's frames a GIF at `fps` shows: for frame i, the one on screen at i / fps (as the export
// picks them), each stamped with its index. FFmpeg's fps filter picks by rounding, often a frame
// later, and the GIF's delays are rounded to hundredths; neither may decide which frames are compared.
QString gifFrameSelection(int fps)
{
    return QString("select='isnan(prev_selected_t)+gte(floor(t*%1+1e-6)-floor(prev_selected_t*%1+1e-6),1)',"
                   "settb=1/%1,setpts=N")
        .arg(fps);
}

// SSIM of a GIF against the movie it was made from, frame by frame in order, at the GIF's size, over
// the GIF's length. The movie is decoded with the matrix it is tagged with, BT.601 when untagged, as
// our reader decodes it.
double ssimAgainst(const fs::path& gif, const fs::path& movie, QSize size, int fps)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ffmpeg", {"-hide_banner", "-nostdin", "-i", QString::fromStdString(gif.string()), "-i",
                              QString::fromStdString(movie.string()), "-lavfi",
                              QString("[1:v]%1,scale=%2:%3:flags=bicubic,format=rgb24[ref];"
                                      "[0:v]settb=1/%4,setpts=N,format=rgb24[g];[g][ref]ssim=shortest=1")
                                  .arg(gifFrameSelection(fps))
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(fps),
                              "-f", "null", "-"});
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    const int at = output.lastIndexOf("All:");
    return at < 0 ? 0 : output.mid(at + 4).section(' ', 0, 0).toDouble();
}

// A desktop-like movie: two still windows with text on a flat wallpaper, a line of text moving in
// one of them and a small block moving across the wallpaper.
bool makeDesktopMovie(const fs::path& file, double seconds)
{
    const QString scene =
        QString("color=c=0x3a6ea5:s=1920x1080:r=60:d=%1,format=yuv420p,"
                "drawbox=x=120:y=90:w=1000:h=700:color=0xf0f0f0:t=fill,"
                "drawbox=x=120:y=90:w=1000:h=40:color=0x2b2b2b:t=fill,"
                "drawbox=x=900:y=300:w=860:h=600:color=white:t=fill,"
                "drawbox=x=900:y=300:w=860:h=40:color=0x505050:t=fill,"
                "drawtext=text='Quarterly report  -  draft 3':x=160:y=170:fontsize=28:fontcolor=0x202020,"
                "drawtext=text='1. Sales by region':x=160:y=230:fontsize=22:fontcolor=0x404040,"
                "drawtext=text='2. Costs and margins':x=160:y=270:fontsize=22:fontcolor=0x404040,"
                "drawtext=text='Revenue grew in every region but one.':x=940:y=380:fontsize=24:fontcolor=0x303030,"
                "drawtext=text='A line of text moving across the window':x='940+mod(t*240\\,400)':y=520:"
                "fontsize=30:fontcolor=0x102060,"
                "drawbox=x='200+mod(t*300\\,1400)':y=960:w=48:h=48:color=0xe04020:t=fill")
            .arg(seconds);
    return ffmpeg({"-f", "lavfi", "-i", scene, "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M", "-pix_fmt",
                   "yuv420p", QString::fromStdString(file.string())});
}

Usage measureOurs(const std::function<bool()>& work, bool* ok)
{
    resetPeakResidentMemory();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    *ok = work();
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    return Usage{std::chrono::duration<double>(end - start).count(), cpuOf(after) - cpuOf(before),
                 statusMegabytes("VmHWM")};
}

// The floor: the frames of `exported` encoded again with the export's writer and settings. Frames are
// decoded in batches with the clock stopped; only the encoder's calls are timed (wall and CPU).
std::optional<Usage> measureFloor(const fs::path& exported, const fs::path& output,
                                  const ExportConfiguration& configuration, const std::string& preset)
{
    constexpr int batch = 120;
    auto reader = VideoFrameReader::open(exported);
    if (!reader)
        return std::nullopt;
    const QSize size = probeSize(exported);
    const std::int64_t fps = configuration.effectiveFrameRate();
    H264MovieWriterOptions options;
    options.x264Preset = preset;
    auto writer = H264MovieWriter::create(
        output, exportVideoSettings(size.width(), size.height(), fps, configuration.quality), options);
    if (!writer)
        return std::nullopt;
    VideoPictureConverter converter(size.width(), size.height(), PictureFit::stretch);
    Usage usage;
    bool more = true;
    while (more) {
        std::vector<std::shared_ptr<const MediaTrackWriterPayload>> frames;
        while (more && int(frames.size()) < batch) {
            auto frame = reader->readNext();
            if (!frame)
                return std::nullopt;
            if (!*frame) {
                more = false;
                break;
            }
            const QImage& image = (*frame)->image;
            auto yuv = converter.convert(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
            if (!yuv)
                return std::nullopt;
            frames.push_back(std::move(*yuv));
        }
        bool ok = true;
        const Usage part = measureOurs(
            [&] {
                for (const auto& frame : frames)
                    ok = ok && writer->append(frame).has_value();
                if (!more)
                    ok = ok && writer->finish().has_value();
                return ok;
            },
            &ok);
        if (!ok)
            return std::nullopt;
        usage.wallSeconds += part.wallSeconds;
        usage.cpuSeconds += part.cpuSeconds;
    }
    return usage;
}

// The machine's load averages, as uptime shows them: this machine is shared.
std::string loadAverage()
{
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return QString::fromUtf8(file.readAll()).section(' ', 0, 2).toStdString();
}

void printRow(const char* name, const Usage& u)
{
    std::printf("  %-34s wall %7.2f s   cpu %7.2f s   ", name, u.wallSeconds, u.cpuSeconds);
    if (u.peakMegabytes)
        std::printf("peak rss %7.0f MB\n", *u.peakMegabytes);
    else
        std::printf("peak rss       - (holds batches of decoded frames)\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::optional<fs::path> screen, pointerFile;
    double seconds = 10, gifSeconds = 60;
    bool runMp4 = true, runGif = true;
    // Only our export, for a profiler: no floor, no FFmpeg, no cancels.
    bool oursOnly = false;
    int workerCount = 0;
    int drawingNiceness = 0;
    int cancels = 3;
    GifWriterOptions gifOptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc)
            screen = fs::absolute(argv[++i]);
        else if (arg == "--pointer" && i + 1 < argc)
            pointerFile = fs::absolute(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--gif-seconds" && i + 1 < argc)
            gifSeconds = std::atof(argv[++i]);
        else if (arg == "--workers" && i + 1 < argc)
            workerCount = std::atoi(argv[++i]);
        else if (arg == "--drawing-nice" && i + 1 < argc)
            drawingNiceness = std::atoi(argv[++i]);
        else if (arg == "--gif-tolerance" && i + 1 < argc)
            gifOptions.changeTolerance = std::atoi(argv[++i]);
        else if (arg == "--gif-speed" && i + 1 < argc)
            gifOptions.quantiserSpeed = std::atoi(argv[++i]);
        else if (arg == "--gif-dither" && i + 1 < argc)
            gifOptions.ditheringLevel = float(std::atof(argv[++i]));
        else if (arg == "--cancels" && i + 1 < argc)
            cancels = std::atoi(argv[++i]);
        else if (arg == "--skip-mp4")
            runMp4 = false;
        else if (arg == "--skip-gif")
            runGif = false;
        else if (arg == "--ours-only")
            oursOnly = true;
        else {
            std::fprintf(stderr, "usage: %s [--screen FILE [--pointer FILE]] [--seconds N] [--gif-seconds N] "
                                 "[--skip-mp4] [--skip-gif] [--workers N] [--drawing-nice N] [--gif-tolerance N] [--gif-speed N] "
                                 "[--gif-dither X] [--cancels N] [--ours-only]\n", argv[0]);
            return 2;
        }
    }

    QTemporaryDir work;
    const fs::path package = fs::path(work.path().toStdString()) / "Bench.pallastrome";
    fs::create_directories(package);
    const double movieSeconds = std::max(seconds, runGif ? gifSeconds : 0.0);
    if (!screen) {
        screen = package / "screen.mov";
        std::printf("making a %.0f s 1080p60 screen movie...\n", movieSeconds);
        if (!ffmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=1920x1080:rate=60:duration=%1").arg(movieSeconds), "-c:v",
                     "libx264", "-preset", "veryfast", "-b:v", "8M", "-pix_fmt", "yuv420p",
                     QString::fromStdString(screen->string())})) {
            std::fprintf(stderr, "could not make the screen movie\n");
            return 1;
        }
    } else {
        fs::copy_file(*screen, package / "screen.mov");
        screen = package / "screen.mov";
    }
    const QSize source = probeSize(*screen);
    const double available = probeSeconds(*screen);
    seconds = std::min(seconds, available);
    gifSeconds = std::min(gifSeconds, available);

    std::vector<CursorEvent> pointer;
    if (pointerFile) {
        pointer = readCursorEventsFile(*pointerFile).value_or(std::vector<CursorEvent>{});
    } else {
        for (int i = 0; i <= int(movieSeconds * 60); ++i) {
            const double t = i / 60.0;
            pointer.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.5), CursorType::arrow,
                               CursorEventKind::move});
            if (i % 240 == 120)
                pointer.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.5), CursorType::arrow,
                                   CursorEventKind::leftClick});
        }
    }
    writeCursorEventsFile(package / "cursor-events.json", pointer);
    ffmpeg({"-f", "lavfi", "-i", QString("testsrc=size=640x480:rate=30:duration=%1").arg(movieSeconds), "-c:v", "libx264",
            "-preset", "veryfast", "-pix_fmt", "yuv420p", QString::fromStdString((package / "camera.mov").string())});

    RecordingProject project;
    project.source = {source.width(), source.height(), 60};
    project.media.screen = "screen.mov";
    project.media.cursorEvents = "cursor-events.json";
    project.canvas.aspectRatio = CanvasAspectRatio::widescreen;
    std::printf("machine: %u hardware threads visible\n", std::thread::hardware_concurrency());

    if (runMp4) {
        RecordingProject look = project;
        look.trimRange = {0, seconds};
        look.canvas.background = {CanvasBackground::Gradient{{0.16, 0.12, 0.45, 1}, {0.85, 0.35, 0.4, 1}}};
        look.canvas.padding = 64;
        look.canvas.cornerRadius = 20;
        look.canvas.shadowEnabled = true;
        look.media.camera = "camera.mov";
        look.camera.enabled = true;
        look.zoomEvents = automaticZoomEvents(pointer);
        const fs::path output = package / "ours.mp4";
        const ExportConfiguration configuration{ExportFormat::mp4, ExportResolutionPreset::hd1080, 60,
                                                ExportQuality::balanced, output};
        ExportPipelineServices services = standardExportServices(frameRendererFactory());
        services.workerCount = workerCount;
        services.drawingNiceness = drawingNiceness;
        ExportStageTimes stages;
        services.stageTimes = &stages;
        const std::int64_t bitRate = exportAverageBitRate(1920, 1080, 60, ExportQuality::balanced);
        if (oursOnly) {
            const auto result = exportMP4(look, package, configuration, {}, {}, services);
            if (!result)
                std::fprintf(stderr, "export failed: %s\n", result.error().description().c_str());
            std::printf("ours only: %s; stages (thread seconds): gather %.2f, draw %.2f, to YUV %.2f, encode calls %.2f\n",
                        result ? "exported" : "failed", stages.gathering.load(), stages.drawing.load(),
                        stages.converting.load(), stages.consuming.load());
            return result ? 0 : 1;
        }
        const auto peer = measureProgram(
            {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-t", QString::number(seconds), "-i",
                       QString::fromStdString(screen->string()), "-an", "-vf", "scale=1920:1080", "-r", "60", "-c:v",
                       "libx264", "-preset", QString::fromStdString(services.x264Preset), "-profile:v", "high", "-b:v",
                       QString::number(bitRate), "-g", "120", "-pix_fmt", "yuv420p",
                       QString::fromStdString((package / "peer.mp4").string())});
        if (!peer) {
            std::fprintf(stderr, "the ffmpeg encode failed\n");
            return 1;
        }
        // What the process holds before the export (Qt and the libraries it loaded): FFmpeg's process has
        // no such part, and the peak's ratio counts it against us.
        const double heldBeforeExport = statusMegabytes("VmRSS").value_or(0);
        bool ok = false;
        const Usage ours = measureOurs(
            [&] {
                auto result = exportMP4(look, package, configuration, {}, {}, services);
                if (!result)
                    std::fprintf(stderr, "export failed: %s\n", result.error().description().c_str());
                return result.has_value();
            },
            &ok);
        if (!ok)
            return 1;
        const auto floor = measureFloor(output, package / "floor.mov", configuration, services.x264Preset);
        if (!floor) {
            std::fprintf(stderr, "the encoder floor failed\n");
            return 1;
        }
        std::printf("MP4 %.1f s at 1080p60 balanced (%lld bit/s), preset %s, %d drawing workers (0: the export chooses), "
                    "drawing nice +%d; load average %s:\n",
                    seconds, (long long)bitRate, services.x264Preset.c_str(), services.workerCount,
                    services.drawingNiceness, loadAverage().c_str());
        printRow("ours (full look)", ours);
        printRow("floor (the same frames, encoder only)", *floor);
        printRow("ffmpeg (decode + scale + encode)", *peer);
        std::printf("  ratio ours / floor: wall %.2f, cpu %.2f; ours %.1f frames/s\n", ours.wallSeconds / floor->wallSeconds,
                    ours.cpuSeconds / floor->cpuSeconds, seconds * 60 / ours.wallSeconds);
        std::printf("  ratio ours / ffmpeg: wall %.2f, cpu %.2f, peak rss %.2f (our process held %.0f MB before the "
                    "export)\n",
                    ours.wallSeconds / peer->wallSeconds, ours.cpuSeconds / peer->cpuSeconds,
                    ours.peakMegabytes.value_or(0) / peer->peakMegabytes.value_or(1), heldBeforeExport);
        std::printf("  stages (thread seconds): gather %.2f, draw %.2f, to YUV %.2f, encode calls %.2f, encoder waiting "
                    "for frames %.2f; %lld of %lld frames repeated the one before\n",
                    stages.gathering.load(), stages.drawing.load(), stages.converting.load(), stages.consuming.load(),
                    stages.consumerWaiting.load(), (long long)stages.repeatedFrames.load(), (long long)(seconds * 60));

        // Cancel latency: from the stop request, at points spread over the frames, to the pipeline's return.
        const fs::path temporary = package / "working";
        fs::create_directories(temporary);
        services.temporaryDirectory = temporary;
        std::vector<double> cancelReturns;
        for (int c = 0; c < cancels; ++c) {
            const double at = (c + 1.0) / (cancels + 1.0) * 0.9;
            fs::remove(output);
            ExportStageTimes cancelTimes;
            services.stageTimes = &cancelTimes;
            std::stop_source stop;
            std::atomic<bool> reached = false;
            std::chrono::steady_clock::time_point returned;
            std::thread exporting([&] {
                const auto result = exportMP4(look, package, configuration,
                                              [&](double p) {
                                                  if (p >= at)
                                                      reached = true;
                                              },
                                              stop.get_token(), services);
                returned = std::chrono::steady_clock::now();
                if (result || result.error().kind != ExportPipelineError::Kind::cancelled)
                    std::fprintf(stderr, "the cancelled export did not end as cancelled\n");
            });
            while (!reached)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto requested = std::chrono::steady_clock::now();
            stop.request_stop();
            exporting.join();
            const bool left = fs::exists(output) || !fs::is_empty(temporary);
            H264MovieWriter::waitForDiscardedEncoders();
            const auto encoderClosed = std::chrono::steady_clock::now();
            const std::chrono::steady_clock::time_point loopEnded{std::chrono::nanoseconds(cancelTimes.endedAt.load())};
            const auto since = [&](std::chrono::steady_clock::time_point t) {
                return std::chrono::duration<double, std::milli>(t - requested).count();
            };
            std::printf("  cancel at %2.0f %%: frame loop ended (threads joined) %4.0f ms after the request, the "
                        "pipeline returned (files removed) after %4.0f ms (goal 150), the encoder closed on its own "
                        "thread after %4.0f ms; %s left\n",
                        at * 100, since(loopEnded), since(returned), since(encoderClosed),
                        left ? "files were" : "nothing");
            cancelReturns.push_back(since(returned));
        }
        if (!cancelReturns.empty()) {
            std::ranges::sort(cancelReturns);
            std::printf("  cancel returned within 150 ms in %lld of %zu runs; median %.0f ms, slowest %.0f ms; load "
                        "average %s\n",
                        (long long)std::ranges::count_if(cancelReturns, [](double ms) { return ms <= 150; }),
                        cancelReturns.size(), cancelReturns[cancelReturns.size() / 2], cancelReturns.back(),
                        loadAverage().c_str());
        }
    }

    if (runGif) {
        struct Clip {
            const char* name;
            fs::path movie;
            double seconds;
        };
        std::vector<Clip> clips{{pointerFile ? "screen movie" : "moving test patterns", *screen, gifSeconds}};
        const fs::path desktop = package / "desktop.mov";
        if (makeDesktopMovie(desktop, 6))
            clips.push_back({"desktop-like", desktop, 6});
        else
            std::fprintf(stderr, "could not make the desktop-like movie\n");
        for (const Clip& clip : clips) {
            RecordingProject plain = project;
            plain.media.screen = clip.movie.filename().string();
            plain.trimRange = {0, clip.seconds};
            plain.canvas.aspectRatio = CanvasAspectRatio::automatic;
            plain.canvas.padding = 0;
            plain.canvas.cornerRadius = 0;
            plain.canvas.shadowEnabled = false;
            plain.cursor.visible = false;
            plain.camera.enabled = false;
            const fs::path output = package / "ours.gif";
            fs::remove(output);
            const ExportConfiguration configuration{ExportFormat::gif, ExportResolutionPreset::hd1080, 15,
                                                    ExportQuality::balanced, output};
            const QSize clipSource = probeSize(clip.movie);
            const QSize size = canvasSize(ExportResolutionPreset::hd1080, clipSource.height(), clipSource.width(),
                                          CanvasAspectRatio::automatic);
            const fs::path peerGif = package / "peer.gif";
            const auto peer = measureProgram(
                {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-t", QString::number(clip.seconds),
                 "-i", QString::fromStdString(clip.movie.string()), "-lavfi",
                 QString("%1,scale=%2:%3:flags=bicubic,split[a][b];[a]palettegen[p];[b][p]paletteuse")
                     .arg(gifFrameSelection(15))
                     .arg(size.width())
                     .arg(size.height()),
                 "-loop", "0", QString::fromStdString(peerGif.string())});
            if (!peer) {
                std::fprintf(stderr, "the ffmpeg GIF failed\n");
                return 1;
            }
            ExportPipelineServices services = standardExportServices(frameRendererFactory());
            services.workerCount = workerCount;
            services.gif = gifOptions;
            bool ok = false;
            const Usage ours = measureOurs(
                [&] {
                    auto result = exportGIF(plain, package, configuration, {}, {}, services);
                    if (!result)
                        std::fprintf(stderr, "GIF export failed: %s\n", result.error().description().c_str());
                    return result.has_value();
                },
                &ok);
            if (!ok)
                return 1;
            const double oursBytes = double(fs::file_size(output)), peerBytes = double(fs::file_size(peerGif));
            const double oursSsim = ssimAgainst(output, clip.movie, size, 15);
            const double peerSsim = ssimAgainst(peerGif, clip.movie, size, 15);
            std::printf("GIF of the %s clip, %.1f s at 15 fps, %dx%d, change tolerance %d, quantiser speed %d, "
                        "dithering %.2f:\n",
                        clip.name, clip.seconds, size.width(), size.height(), gifOptions.changeTolerance,
                        gifOptions.quantiserSpeed, double(gifOptions.ditheringLevel));
            printRow("ours", ours);
            printRow("ffmpeg palettegen/paletteuse (global)", *peer);
            std::printf("  ratio ours / ffmpeg: wall %.2f, cpu %.2f, size %.3f\n", ours.wallSeconds / peer->wallSeconds,
                        ours.cpuSeconds / peer->cpuSeconds, oursBytes / peerBytes);
            std::printf("  size: ours %.2f MB (%.1f MB/min), ffmpeg %.2f MB (%.1f MB/min); SSIM against the movie: "
                        "ours %.6f, ffmpeg %.6f\n",
                        oursBytes / 1e6, oursBytes / 1e6 * 60 / clip.seconds, peerBytes / 1e6,
                        peerBytes / 1e6 * 60 / clip.seconds, oursSsim, peerSsim);
        }
    }
    return 0;
}
