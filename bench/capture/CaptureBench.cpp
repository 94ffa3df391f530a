// Display capture against FFmpeg's x11grab on the same X display, in the same run: the whole screen at
// the same size and rate into H.264 with the same x264 preset, options and bit rate, while the screen
// changes every frame. Each side runs as its own process on the same cores; the figures are its CPU
// time (user + system, from the kernel), the frames written to its movie and the frames it dropped.
//
//   scripts/test-session build/bench/capture/bench_capture [--seconds 20] [--fps 60] [--cores 2,3]
//                                                           [--still] [--pointer] [--indicator] [--busy]
//   scripts/test-session-wayland build/bench/capture/bench_capture --wayland [--seconds 20] [--fps 60]
//
// --cores pins both recorders to those cores (the display server and the screen animation stay off
// them). --still leaves the screen unchanged instead and adds our recorder taking every deadline's
// picture, to show what taking pictures only on change saves. --pointer is --still with the pointer
// moving round a circle all the time (the pointer is never in the pictures). --indicator adds our recorder with a
// window of its own on screen (as the recording indicator is), which it leaves out of the pictures.
// --busy keeps every other core busy with a spinning loop during the runs, as a loaded machine is;
// the recorders then have only the --cores they are pinned to.
//
// The X server's CPU time during each run is printed too: it copies the pictures for both recorders
// and composes the screen without our windows.
//
// --wayland compares on a Wayland desktop instead, against GStreamer on the same portal stream
// (WaylandCaptureBench.cpp).

#include "WaylandCaptureBench.h"

#include "capture/engines/ScreenCaptureSession.h"
#include "platform/capture/X11Connection.h"
#include "platform/capture/X11ScreenContent.h"
#include "platform/media/MediaProbe.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace pal;
using namespace std::chrono_literals;

struct Options {
    double seconds = 20.0;
    int fps = 60;
    std::vector<int> cores;
    bool still = false;
    bool pointer = false;
    // Child mode: record with our session into this file.
    std::string recordTo;
    bool everyDeadline = false;
    bool indicator = false;
    bool busy = false;
    bool wayland = false;
    std::optional<std::uint32_t> waylandNode; // child mode on Wayland
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (argument == "--seconds")
            options.seconds = std::stod(next());
        else if (argument == "--fps")
            options.fps = std::stoi(next());
        else if (argument == "--cores") {
            std::stringstream list(next());
            for (std::string core; std::getline(list, core, ',');)
                options.cores.push_back(std::stoi(core));
        } else if (argument == "--still")
            options.still = true;
        else if (argument == "--pointer")
            options.still = options.pointer = true;
        else if (argument == "--record-to")
            options.recordTo = next();
        else if (argument == "--every-deadline")
            options.everyDeadline = true;
        else if (argument == "--indicator")
            options.indicator = true;
        else if (argument == "--busy")
            options.busy = true;
        else if (argument == "--wayland")
            options.wayland = true;
        else if (argument == "--wayland-record")
            options.waylandNode = std::uint32_t(std::stoul(next()));
    }
    return options;
}

// --- the recorder under test, in a child process ---

int recordWithSession(const Options& options, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto content = readScreenContent();
    if (!content || content->monitors.empty()) {
        std::fprintf(stderr, "no display to record\n");
        return 1;
    }
    const auto& monitor = content->monitors.front();
    CaptureConfiguration configuration{
        CaptureSource{DisplaySource{displayIdentifier(monitor.name), monitor.bounds.width, monitor.bounds.height, "Display 1"}},
        options.fps, SystemAudioOff{}, false};
    ScreenCaptureEnvironment environment;
    environment.picturesOnlyOnChange = !options.everyDeadline;
    // A window of this process, the size of a recording indicator, over the changing screen.
    std::optional<X11Connection> indicatorConnection;
    if (options.indicator) {
        indicatorConnection.emplace(*X11Connection::open());
        const X11Connection& x = *indicatorConnection;
        const xcb_window_t window = xcb_generate_id(x.get());
        const std::uint32_t values[] = {0xCC3333, 1};
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), 1400, 40, 420, 96, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          x.screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const auto pid = std::uint32_t(::getpid());
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(x.get(), window);
        std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    }
    ScreenCaptureSession session(configuration, options.recordTo, std::make_shared<CaptureTimelineClock>(), std::move(environment));
    return bench::recordFor(session, options.seconds);
}

} // namespace

int bench::recordFor(ScreenCaptureSession& session, double seconds)
{
    std::atomic<std::int64_t> origin = 0;
    session.setOnFirstFrame([&](HostTime time) { origin = time.nanoseconds; });
    if (auto started = QCoro::waitFor(session.start()); !started) {
        std::fprintf(stderr, "start failed: %s\n", started.error().description().c_str());
        return 1;
    }
    while (origin == 0)
        std::this_thread::sleep_for(1ms);
    const auto end = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(origin.load()))
        + std::chrono::nanoseconds(std::int64_t(seconds * 1e9));
    std::this_thread::sleep_until(end);
    const auto result = QCoro::waitFor(session.stop());
    const auto stream = session.streamStatistics().value_or(ScreenStreamStatistics{});
    const auto writer = session.videoWriterStatistics();
    // One line for the parent: late and unchanged deadlines skipped, frames the encoder couldn't take.
    std::printf("late=%lld unchanged=%lld backpressure=%lld finished=%d\n", (long long)stream.lateSkipped,
                (long long)stream.unchangedSkipped, (long long)writer.inputNotReadySamples, result.screenMovieError ? 0 : 1);
    return 0;
}

namespace {

// --- the screen's content ---

// Desktop-like pictures that differ from frame to frame: a gradient, a window that slides and a band
// of noisy "text" that scrolls in it. Kept on the server and copied to a full-screen window.
class ScreenAnimation {
public:
    static constexpr int distinctFrames = 12;

    ScreenAnimation(int fps, bool still)
        : m_x(*X11Connection::open())
        , m_fps(fps)
    {
        xcb_connection_t* c = m_x.get();
        const int width = m_x.screen()->width_in_pixels;
        const int height = m_x.screen()->height_in_pixels;
        m_window = xcb_generate_id(c);
        const std::uint32_t values[] = {0x336699, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_x.root(), 0, 0, std::uint16_t(width), std::uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_x.screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c, m_window);
        m_gc = xcb_generate_id(c);
        xcb_create_gc(c, m_gc, m_window, 0, nullptr);
        std::mt19937 random(7);
        std::vector<std::uint8_t> text(std::size_t(width) * 200);
        for (auto& value : text)
            value = (random() % 5 == 0) ? 20 : 235;
        const int rowsPerRequest = 64; // keeps each PutImage under the request size limit
        for (int f = 0; f < (still ? 1 : distinctFrames); ++f) {
            std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    std::uint8_t* pixel = pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
                    const bool inWindow = x > 200 + f * 24 && x < 1100 + f * 24 && y > 150 && y < 850;
                    const bool inText = inWindow && y >= 400 && y < 600;
                    const std::uint8_t value = inText ? text[std::size_t((y - 400 + f * 7) % 200) * std::size_t(width) + std::size_t(x)] : 0;
                    pixel[0] = inText ? value : inWindow ? 240 : std::uint8_t(x * 255 / width);
                    pixel[1] = inText ? value : inWindow ? 240 : std::uint8_t(y * 255 / height);
                    pixel[2] = inText ? value : inWindow ? 245 : std::uint8_t(128 + f * 8);
                    pixel[3] = 0;
                }
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, m_x.screen()->root_depth, pixmap, m_window, std::uint16_t(width), std::uint16_t(height));
            for (int y = 0; y < height; y += rowsPerRequest) {
                const int rows = std::min(rowsPerRequest, height - y);
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_gc, std::uint16_t(width), std::uint16_t(rows), 0,
                              std::int16_t(y), 0, m_x.screen()->root_depth, std::uint32_t(width * rows * 4),
                              pixels.data() + std::size_t(y) * std::size_t(width) * 4);
            }
            m_frames.push_back(pixmap);
        }
        show(0);
        m_width = width;
        m_height = height;
    }

    ~ScreenAnimation()
    {
        stop();
        xcb_destroy_window(m_x.get(), m_window);
        for (const auto pixmap : m_frames)
            xcb_free_pixmap(m_x.get(), pixmap);
        std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    void start()
    {
        if (m_frames.size() < 2)
            return;
        m_thread = std::thread([this] {
            const auto begin = std::chrono::steady_clock::now();
            for (int frame = 1; !m_stopping; ++frame) {
                std::this_thread::sleep_until(begin + std::chrono::nanoseconds(std::int64_t(frame) * 1'000'000'000 / m_fps));
                show(frame);
            }
        });
    }

    void stop()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void show(int frame)
    {
        xcb_copy_area(m_x.get(), m_frames[std::size_t(frame) % m_frames.size()], m_window, m_gc, 0, 0, 0, 0,
                      std::uint16_t(m_x.screen()->width_in_pixels), std::uint16_t(m_x.screen()->height_in_pixels));
        std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
    }

    X11Connection m_x;
    int m_fps;
    int m_width = 0;
    int m_height = 0;
    xcb_window_t m_window = XCB_NONE;
    xcb_gcontext_t m_gc = XCB_NONE;
    std::vector<xcb_pixmap_t> m_frames;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// The pointer going round a circle on the screen, a step at every frame, while it lives.
class PointerMotion {
public:
    PointerMotion(int fps, int width, int height)
    {
        m_thread = std::thread([this, fps, width, height] {
            X11Connection x = *X11Connection::open();
            const auto begin = std::chrono::steady_clock::now();
            for (int step = 0; !m_stopping; ++step) {
                const double angle = step * 0.05;
                xcb_warp_pointer(x.get(), XCB_NONE, x.root(), 0, 0, 0, 0, std::int16_t(width / 2 + std::cos(angle) * height / 3),
                                 std::int16_t(height / 2 + std::sin(angle) * height / 3));
                std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
                std::this_thread::sleep_until(begin + std::chrono::nanoseconds(std::int64_t(step + 1) * 1'000'000'000 / fps));
            }
        });
    }
    ~PointerMotion()
    {
        m_stopping = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// The cores of this machine that are not among `cores`.
std::vector<int> otherCores(const std::vector<int>& cores)
{
    std::vector<int> others;
    for (int core = 0; core < int(std::thread::hardware_concurrency()); ++core)
        if (std::find(cores.begin(), cores.end(), core) == cores.end())
            others.push_back(core);
    return others;
}

// One thread spinning on each of the given cores while it lives.
class BusyLoops {
public:
    explicit BusyLoops(const std::vector<int>& cores)
    {
        for (const int core : cores)
            m_threads.emplace_back([this, core] {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(core, &set);
                ::sched_setaffinity(0, sizeof set, &set);
                std::uint64_t spins = 0;
                while (!m_stopping.load(std::memory_order_relaxed))
                    ++spins;
                m_spins += spins;
            });
    }
    ~BusyLoops()
    {
        m_stopping = true;
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stopping = false;
    std::atomic<std::uint64_t> m_spins = 0;
    std::vector<std::thread> m_threads;
};

// --- running and measuring the two recorders ---

// The X server's process, from the credentials of the connection's socket.
pid_t serverProcess()
{
    auto x = X11Connection::open();
    if (!x)
        return -1;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(xcb_get_file_descriptor(x->get()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.pid;
}

// User and system CPU seconds a process has used so far, from /proc.
double processCpuSeconds(pid_t process)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(process) + "/stat").c_str(), "r");
    if (!file)
        return 0;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const char* rest = std::strrchr(text, ')');
    if (!rest || n == 0)
        return 0;
    std::istringstream fields(rest + 2);
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

struct Run {
    double cpuSeconds = 0;
    std::string output; // what the child printed
    bool ok = false;
};

Run runChild(const std::vector<std::string>& command, const std::vector<int>& cores)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (!cores.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int core : cores)
                CPU_SET(core, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        std::vector<char*> arguments;
        for (const auto& part : command)
            arguments.push_back(const_cast<char*>(part.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    Run run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::int64_t valueAfter(const std::string& text, const std::string& key)
{
    // The last "key=value" in the text (FFmpeg's progress repeats its keys).
    const auto at = text.rfind(key + "=");
    if (at == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + at + key.size() + 1, nullptr, 10);
}

std::int64_t framesIn(const std::filesystem::path& movie)
{
    const auto probed = probeMedia(movie);
    if (!probed || probed->videoTracks.empty() || !probed->duration)
        return -1;
    // Counted by decoding-free means: the packets of the track.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const std::string path = movie.string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execlp("ffprobe", "ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                 "stream=nb_read_packets", "-of", "csv=p=0", path.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[64] = {};
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return n > 0 ? std::strtoll(buffer, nullptr, 10) : -1;
}

// Deadlines a movie has no frame for, from its frames' own times: a gap of k periods between two
// frames misses k - 1 deadlines. (A recorder that catches up after a late picture takes frames close
// together instead; those count as taken.)
std::int64_t missedDeadlines(const std::filesystem::path& movie, int fps)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const std::string path = movie.string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execlp("ffprobe", "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of",
                 "csv=p=0", path.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    std::vector<double> times;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::stod(line));
    std::sort(times.begin(), times.end());
    std::int64_t missed = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        missed += std::max<std::int64_t>(0, std::llround((times[i] - times[i - 1]) * fps) - 1);
    return missed;
}

std::string selfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

struct Figures {
    double cpu = 0;
    double serverCpu = 0; // the X server's during the run
    std::int64_t written = 0;
    std::int64_t dropped = 0;   // deadlines without a frame in the movie although the screen changed, from its times
    std::int64_t unchanged = 0; // deadlines skipped because the screen showed nothing new
};

Figures runOurs(const Options& options, const std::filesystem::path& movie, bool everyDeadline, bool indicator)
{
    std::filesystem::remove(movie);
    std::vector<std::string> command{selfPath(), "--record-to", movie.string(), "--seconds", std::to_string(options.seconds),
                                     "--fps", std::to_string(options.fps)};
    if (everyDeadline)
        command.push_back("--every-deadline");
    if (indicator)
        command.push_back("--indicator");
    const pid_t server = serverProcess();
    const double serverBefore = processCpuSeconds(server);
    const Run run = runChild(command, options.cores);
    if (!run.ok)
        std::fprintf(stderr, "our recorder failed: %s\n", run.output.c_str());
    std::fprintf(stderr, "  (%s)\n", run.output.substr(0, run.output.find('\n')).c_str());
    Figures figures{run.cpuSeconds, processCpuSeconds(server) - serverBefore, framesIn(movie), 0,
                    valueAfter(run.output, "unchanged")};
    // A deadline with an unchanged screen has no frame on purpose; it is not a loss.
    figures.dropped = std::max<std::int64_t>(0, missedDeadlines(movie, options.fps) - figures.unchanged);
    return figures;
}

Figures runFfmpeg(const Options& options, const std::filesystem::path& movie, int width, int height)
{
    std::filesystem::remove(movie);
    const char* display = std::getenv("DISPLAY");
    const auto settings = h264OutputSettings(width, height, options.fps);
    // The same encoder settings as our recorder: preset, High profile with the 8x8 transform, no
    // B-frames, bit rate, key-frame interval, BT.709 limited range, fragmented movie.
    const std::vector<std::string> command{
        "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-progress", "pipe:1",
        "-f", "x11grab", "-draw_mouse", "0", "-framerate", std::to_string(options.fps),
        "-video_size", std::to_string(width) + "x" + std::to_string(height), "-i", std::string(display ? display : ":0") + "+0,0",
        "-t", std::to_string(options.seconds),
        "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
        "-fps_mode", "passthrough", // every grabbed frame at its own time, none duplicated or dropped to fit a grid
        "-c:v", "libx264", "-preset", std::string(recordingX264Preset), "-profile:v", "high", "-x264-params", "8x8dct=1",
        "-b:v", std::to_string(settings.averageBitRate), "-g", std::to_string(settings.maxKeyFrameInterval), "-bf", "0",
        "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-y", movie.string()};
    const pid_t server = serverProcess();
    const double serverBefore = processCpuSeconds(server);
    const Run run = runChild(command, options.cores);
    if (!run.ok)
        std::fprintf(stderr, "ffmpeg failed: %s\n", run.output.c_str());
    Figures figures{run.cpuSeconds, processCpuSeconds(server) - serverBefore, framesIn(movie), 0, 0};
    figures.dropped = missedDeadlines(movie, options.fps);
    return figures;
}

void print(const char* name, const Figures& f, const Options& options)
{
    std::printf("%-30s CPU %6.2f s (%5.1f%% of a core)  X server %5.2f s  written %5lld  dropped %4lld  unchanged %4lld\n",
                name, f.cpu, 100.0 * f.cpu / options.seconds, f.serverCpu, (long long)f.written, (long long)f.dropped,
                (long long)f.unchanged);
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    if (options.wayland || options.waylandNode) {
        const bench::WaylandBenchOptions wayland{options.seconds, options.fps, options.waylandNode.value_or(0), options.recordTo};
        if (options.waylandNode)
            return bench::recordGrantedStream(wayland, argc, argv);
        return bench::compareOnWayland(wayland, argc, argv, {selfPath(), framesIn, missedDeadlines, valueAfter});
    }
    if (!options.recordTo.empty())
        return recordWithSession(options, argc, argv);

    // The animation runs off the measured cores, as the desktop's own programs would.
    if (!options.cores.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core = 0; core < CPU_SETSIZE && core < int(std::thread::hardware_concurrency()); ++core)
            if (std::find(options.cores.begin(), options.cores.end(), core) == options.cores.end())
                CPU_SET(core, &set);
        if (CPU_COUNT(&set) > 0)
            ::sched_setaffinity(0, sizeof set, &set);
    }
    ScreenAnimation animation(options.fps, options.still);
    animation.start();
    std::optional<PointerMotion> pointer;
    if (options.pointer)
        pointer.emplace(options.fps, animation.width(), animation.height());
    BusyLoops busy(options.busy ? otherCores(options.cores) : std::vector<int>{});
    const auto folder = std::filesystem::temp_directory_path() / ("pallastrome-bench-capture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::printf("%s %dx%d at %d fps for %.0f s, x264 preset %s, cores %s%s\n",
                options.pointer ? "still screen, pointer moving" : options.still ? "still screen" : "screen changing every frame", animation.width(), animation.height(),
                options.fps, options.seconds, std::string(recordingX264Preset).c_str(),
                options.cores.empty() ? "any" : "pinned", options.busy ? ", every other core spinning" : "");
    const Figures peer = runFfmpeg(options, folder / "ffmpeg.mov", animation.width(), animation.height());
    const Figures ours = runOurs(options, folder / "ours.mov", false, false);
    print("ffmpeg -f x11grab", peer, options);
    print("pallastrome", ours, options);
    std::printf("CPU ratio pallastrome / ffmpeg: %.2f\n", ours.cpu / peer.cpu);
    if (options.still) {
        const Figures everyDeadline = runOurs(options, folder / "ours-every.mov", true, false);
        print("pallastrome, every deadline", everyDeadline, options);
        std::printf("CPU saved by pictures only on change: %.0f%%\n", 100.0 * (1.0 - ours.cpu / everyDeadline.cpu));
    }
    if (options.indicator) {
        const Figures withIndicator = runOurs(options, folder / "ours-indicator.mov", false, true);
        print("pallastrome, own window shown", withIndicator, options);
    }
    pointer.reset();
    animation.stop();
    std::filesystem::remove_all(folder);
    return 0;
}
