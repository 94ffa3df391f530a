// Display capture on a Wayland desktop against GStreamer on the same portal stream, in the same run:
// the desktop's screen-cast portal grants one monitor stream (its share dialog answered by a click,
// as in the Wayland tests), and each recorder in turn reads that stream through the portal's
// PipeWire connection into H.264 at the same size, rate, preset, bit rate and key-frame interval,
// while a full-screen window changes every frame. Each recorder runs as its own process; the
// figures are its CPU time (user + system, from the kernel), the frames in its movie and the frame
// deadlines its movie misses.
//
//   scripts/test-session-wayland build/bench/capture/bench_capture --wayland [--seconds 20] [--fps 60]
//
// The peer is `pipewiresrc ! videoconvert ! x264enc speed-preset=ultrafast ! mp4mux`. The
// compositor draws the animation in software here (no GPU), so the pictures it sends per second
// bound both recorders; the line of each recorder says how many it got.

#include "WaylandCaptureBench.h"

#include "capture/engines/PortalScreenStreamSource.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "platform/capture/ScreenCastPortal.h"
#include "platform/media/MediaTrackWriterSettings.h"
#include "wayland/TestDesktop.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pal::bench {
namespace {

using namespace std::chrono_literals;

// The descriptor of the portal's PipeWire connection, as the children inherit it.
constexpr int inheritedPipeWireFd = 3;

// Desktop-like pictures that differ from frame to frame, as in the X11 mode: a gradient, a window
// that slides and a band of noisy text that scrolls in it, a new one each frame period.
class Animation : public QRasterWindow {
public:
    static constexpr int distinctFrames = 12;

    Animation(QSize size, int fps)
    {
        // A new frame at each period, as a video or a scrolling page asks the desktop for them.
        m_ticks.setTimerType(Qt::PreciseTimer);
        connect(&m_ticks, &QTimer::timeout, this, [this] { update(); });
        m_ticks.start(1000 / fps);
        std::mt19937 random(7);
        QImage text(size.width(), 200, QImage::Format_RGB32);
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                text.setPixel(x, y, random() % 5 == 0 ? qRgb(20, 20, 20) : qRgb(235, 235, 235));
        for (int f = 0; f < distinctFrames; ++f) {
            QImage frame(size, QImage::Format_RGB32);
            QPainter painter(&frame);
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, QColor(0, 0, 128 + f * 8));
            gradient.setColorAt(1, QColor(255, 255, 128 + f * 8));
            painter.fillRect(frame.rect(), gradient);
            const QRect window(200 + f * 24, 150, 900, 700);
            painter.fillRect(window, QColor(240, 240, 245));
            painter.drawImage(QRect(window.x(), 400, window.width(), 200), text,
                              QRect(0, (f * 7) % 200, window.width(), 200 - (f * 7) % 200));
            m_frames.push_back(frame);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_frames[std::size_t(m_frame++) % m_frames.size()]);
    }

public:
    int paints() const { return m_frame; }

private:
    std::vector<QImage> m_frames;
    int m_frame = 0;
    QTimer m_ticks;
};

struct Run {
    double cpuSeconds = 0;
    std::string output;
    bool ok = false;
};

// Runs a command with the portal's connection as descriptor 3 for `seconds`, then asks it to end
// (SIGINT, so the peer writes its movie's end) and waits. The main thread's events keep flowing.
Run runWithStream(const std::vector<std::string>& command, int pipeWireFd, double seconds, bool interruptAtEnd)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeWireFd, inheritedPipeWireFd);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> arguments;
        for (const auto& part : command)
            arguments.push_back(const_cast<char*>(part.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::atomic<bool> finished = false;
    Run run;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, std::size_t(n));
        finished = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::int64_t(seconds * 1e9));
    bool interrupted = false;
    while (!finished) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (interruptAtEnd && !interrupted && std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGINT);
            interrupted = true;
        }
    }
    reader.join();
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The granted stream as our recorder's source: the portal's node through the inherited connection.
class GrantedStreamSource final : public ScreenStreamSource {
public:
    GrantedStreamSource(std::uint32_t node, int pipeWireFd) : m_node(node), m_fd(pipeWireFd) {}

    QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>> open(const CaptureConfiguration& configuration) override
    {
        PipeWireScreenStreamConfiguration pictures;
        pictures.pipeWireFd = m_fd;
        pictures.nodeID = m_node;
        pictures.frameRate = int(configuration.frameRate);
        auto opening = openSharedPictures(configuration.source, ScreenCastStreamInfo{m_node, 1u, {}, {}, {}, {}}, std::nullopt, pictures);
        co_return co_await opening;
    }
    void cancelPending() override {}

private:
    std::uint32_t m_node;
    int m_fd;
};

std::uint32_t monitorID()
{
    return displayIdentifier("portal");
}

} // namespace

int recordGrantedStream(const WaylandBenchOptions& options, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CaptureConfiguration configuration{CaptureSource{DisplaySource{monitorID(), 0, 0, "Display 1"}}, options.fps, SystemAudioOff{}, false};
    ScreenCaptureEnvironment environment;
    environment.streamSource = std::make_shared<GrantedStreamSource>(options.node, ::fcntl(inheritedPipeWireFd, F_DUPFD_CLOEXEC, 4));
    ScreenCaptureSession session(configuration, options.recordTo, std::make_shared<CaptureTimelineClock>(), std::move(environment));
    return recordFor(session, options.seconds);
}

int compareOnWayland(const WaylandBenchOptions& options, int argc, char** argv, const WaylandBenchTools& tools)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no Wayland screen: run under scripts/test-session-wayland\n");
        return 1;
    }
    Animation animation(screen->geometry().size(), options.fps);
    animation.showFullScreen();

    // One monitor stream from the portal, its dialog answered by a click.
    test::RemoteDesktop desktop;
    if (!desktop.isOpen()) {
        std::fprintf(stderr, "no remote-desktop session: %s\n", qPrintable(desktop.error()));
        return 1;
    }
    test::ShareDialogAnswerer answerer(desktop, test::ShareDialogAnswerer::Answer::share);
    ScreenCastPortal portal;
    ScreenCastRequest request;
    request.cursorMode = ScreenCastCursorMode::hidden;
    request.remember = false;
    auto grant = QCoro::waitFor(portal.start(request));
    if (!grant) {
        std::fprintf(stderr, "the portal granted nothing: %s\n", grant.error().description.c_str());
        return 1;
    }
    const ScreenCastStreamInfo stream = grant->streams.front();
    const int width = stream.width.value_or(screen->geometry().width());
    const int height = stream.height.value_or(screen->geometry().height());
    const auto folder = std::filesystem::temp_directory_path() / ("pallastrome-bench-wayland-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    double loads[3] = {};
    ::getloadavg(loads, 3);
    std::printf("Wayland (headless mutter, portal monitor stream) %dx%d at %d fps for %.0f s, x264 preset %s, load %.1f\n",
                width, height, options.fps, options.seconds, std::string(recordingX264Preset).c_str(), loads[0]);

    // GStreamer builds its plugin registry at its first start in a fresh home: done before measuring.
    std::system("gst-inspect-1.0 pipewiresrc > /dev/null 2>&1");

    // The peer: GStreamer's PipeWire source on the same node and connection, the same encoder settings.
    const auto settings = h264OutputSettings(width, height, options.fps);
    const std::filesystem::path peerMovie = folder / "gstreamer.mp4";
    const std::vector<std::string> peerCommand{
        "gst-launch-1.0", "-q", "-e", "pipewiresrc", "fd=" + std::to_string(inheritedPipeWireFd), "path=" + std::to_string(stream.nodeID),
        "do-timestamp=true", "keepalive-time=1000", "!", "videoconvert", "!", "video/x-raw,format=I420", "!", "x264enc",
        "speed-preset=ultrafast", "bitrate=" + std::to_string(settings.averageBitRate / 1000),
        "key-int-max=" + std::to_string(settings.maxKeyFrameInterval), "bframes=0", "!", "video/x-h264,profile=high", "!",
        "mp4mux", "fragment-duration=2000", "!", "filesink", "location=" + peerMovie.string()};
    const auto runsStart = std::chrono::steady_clock::now();
    const Run peer = runWithStream(peerCommand, grant->pipeWireFd, options.seconds, true);
    if (!peer.ok)
        std::fprintf(stderr, "gstreamer failed: %s\n", peer.output.c_str());

    const std::filesystem::path ourMovie = folder / "ours.mov";
    const std::vector<std::string> ourCommand{tools.self, "--wayland-record", std::to_string(stream.nodeID), "--record-to",
                                              ourMovie.string(), "--seconds", std::to_string(options.seconds), "--fps",
                                              std::to_string(options.fps)};
    const Run ours = runWithStream(ourCommand, grant->pipeWireFd, options.seconds, false);
    if (!ours.ok)
        std::fprintf(stderr, "our recorder failed: %s\n", ours.output.c_str());
    std::fprintf(stderr, "  (%s)\n", ours.output.substr(0, ours.output.find('\n')).c_str());
    const double runsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runsStart).count();

    const auto line = [&](const char* name, const Run& run, const std::filesystem::path& movie, std::int64_t unchanged) {
        const std::int64_t frames = tools.framesIn(movie);
        const std::int64_t missed = std::max<std::int64_t>(0, tools.missedDeadlines(movie, options.fps) - unchanged);
        const double expected = options.seconds * options.fps;
            std::printf("%-28s CPU %6.2f s (%5.1f%% of a core)  written %5lld (%5.1f%% of %d fps)  missed %4lld  unchanged %4lld  "
                    "CPU per frame %5.1f ms\n",
                    name, run.cpuSeconds, 100.0 * run.cpuSeconds / options.seconds, (long long)frames,
                    100.0 * double(frames) / expected, options.fps, (long long)missed, (long long)unchanged,
                    frames > 0 ? 1000.0 * run.cpuSeconds / double(frames) : 0.0);
    };
    std::printf("the animation drew %d frames in %.0f s of both runs\n", animation.paints(), runsSeconds);
    line("gst pipewiresrc ! x264enc", peer, peerMovie, 0);
    line("pallastrome", ours, ourMovie, tools.valueAfter(ours.output, "unchanged"));
    std::printf("CPU ratio pallastrome / gstreamer: %.2f\n", ours.cpuSeconds / peer.cpuSeconds);
    ::close(grant->pipeWireFd);
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace pal::bench
