// System-audio capture on the sound server: what it costs with 1 and 8 playing applications,
// beside ffmpeg recording the speakers' monitor into AAC for the same time, and how closely a tone
// burst lands at the time it was heard. Run under scripts/test-session:
//   scripts/test-session build/bench/audio_capture/bench_audio_capture [--seconds N]
#include "capture/engines/MediaTrackWriter.h"
#include "capture/engines/MediaTrackWriterFutures.h"
#include "capture/engines/SoundServerSystemAudio.h"
#include "platform/media/MediaTrackWriterSettings.h"
#include "platform/media/AudioSampleReader.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace pal;
using namespace std::chrono_literals;

namespace {

constexpr int rate = 48000;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Plays a tone for the given time (or, with burstEvery > 0, 50 ms bursts of it that often, writing
// the CLOCK_MONOTONIC time each one is heard to stdout). This program runs itself as the players.
int playTone(double hertz, double seconds, double burstEvery)
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, rate, 2};
    pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(pa_usec_to_bytes(30000, &sampleFormat)), std::uint32_t(-1),
                              std::uint32_t(-1), std::uint32_t(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bench player", PA_STREAM_PLAYBACK, nullptr, "tone", &sampleFormat, nullptr, &attributes, &error);
    if (!stream) {
        std::fprintf(stderr, "player: %s\n", pa_strerror(error));
        return 1;
    }
    constexpr int piece = 240;
    std::vector<float> chunk(piece * 2);
    const auto burstFrames = std::int64_t(burstEvery * rate);
    for (std::int64_t frame = 0; frame < std::int64_t(seconds * rate); frame += piece) {
        for (int i = 0; i < piece; ++i) {
            const std::int64_t at = frame + i;
            const bool sounding = burstFrames == 0 || (at % burstFrames) < rate / 20;
            chunk[std::size_t(i) * 2] = chunk[std::size_t(i) * 2 + 1] =
                sounding ? 0.3f * float(std::sin(2 * M_PI * hertz * double(at) / rate)) : 0.0f;
        }
        if (burstFrames > 0 && frame % burstFrames == 0 && frame > 0) {
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            std::printf("%lld\n", (long long)(monotonicNow().nanoseconds + std::int64_t(latency) * 1000));
            std::fflush(stdout);
        }
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(float), &error) < 0)
            return 1;
    }
    pa_simple_free(stream);
    return 0;
}

// Starts this program as a player; with `report`, its stdout goes there.
pid_t spawnPlayer(double hertz, double seconds, double burstEvery = 0, int report = -1)
{
    const std::string h = std::to_string(hertz), s = std::to_string(seconds), b = std::to_string(burstEvery);
    const char* argv[] = {"bench_audio_capture", "--play", h.c_str(), s.c_str(), b.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (report >= 0)
        posix_spawn_file_actions_adddup2(&actions, report, STDOUT_FILENO);
    pid_t child = 0;
    posix_spawn(&child, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

void stopPlayers(const std::vector<pid_t>& players)
{
    for (const pid_t p : players)
        kill(p, SIGTERM);
    for (const pid_t p : players)
        waitpid(p, nullptr, 0);
}

// Records system audio into an AAC file for the time given, the way a screen recording writes it;
// the CPU this process spent, per second of recording.
double recordSystemAudio(const std::filesystem::path& file, double seconds, HostTime* origin = nullptr)
{
    std::filesystem::remove(file);
    MediaTrackWriter writer("bench.systemAudio", MediaTrackOriginMode::externalOrigin);
    const auto settings = aacOutputSettings(SystemAudioStream::channelCount, SystemAudioStream::sampleRate);
    if (!writer.prepare(file, MediaTrackFileType::m4a, MediaTrackMediaType::audio, settings)) {
        std::fprintf(stderr, "the system-audio file couldn't be prepared\n");
        std::exit(1);
    }
    SoundServerSystemAudioStream stream;
    const double before = cpuSeconds();
    auto onSample = [&writer](MediaTrackWriterSample sample) { writer.append(std::move(sample)); };
    auto onStop = [](const SystemAudioStreamError& error) { std::fprintf(stderr, "%s\n", error.description().c_str()); };
    if (!QCoro::waitFor(stream.start(SystemAudioAllApplications{}, onSample, onStop))) {
        std::fprintf(stderr, "system audio didn't start\n");
        std::exit(1);
    }
    const HostTime start = monotonicNow();
    writer.setOrigin(start);
    if (origin)
        *origin = start;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    QCoro::waitFor(stream.stop());
    auto finishing = finishWriter(writer);
    finishing.waitForFinished();
    return (cpuSeconds() - before) / seconds;
}

// CPU seconds per second of ffmpeg recording the speakers' monitor into AAC for the same time.
double ffmpegPerSecond(const std::filesystem::path& file, double seconds)
{
    const std::string length = std::to_string(seconds);
    const std::string out = file.string();
    const char* argv[] = {"ffmpeg", "-v", "error", "-y", "-f", "pulse", "-i", "pallastrome_null.monitor", "-t", length.c_str(),
                          "-c:a", "aac", "-b:a", "128k", "-ar", "48000", "-ac", "2", out.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return cpu / seconds;
}

double amplitude(const std::vector<float>& sound, double hertz, std::size_t from, std::size_t to)
{
    std::complex<double> sum;
    for (std::size_t i = from; i < std::min(to, sound.size()); ++i)
        sum += double(sound[i]) * std::polar(1.0, -2 * M_PI * hertz * double(i) / rate);
    return to > from ? 2.0 * std::abs(sum) / double(to - from) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--play") == 0)
        return playTone(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]));
    QCoreApplication app(argc, argv);
    double seconds = 10;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
    const auto folder = std::filesystem::temp_directory_path() / ("pallastrome-audio-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    recordSystemAudio(folder / "warm-up.m4a", 1.0); // threads, encoder tables and the first connection made once
    std::printf("System audio, all applications, %.0f s each (CPU of this process, one core = 100 %%)\n", seconds);
    for (const int streams : {1, 8}) {
        std::vector<pid_t> players;
        for (int i = 0; i < streams; ++i)
            players.push_back(spawnPlayer(300.0 + 110.0 * i, seconds + 10));
        std::this_thread::sleep_for(3s); // the null sink settles on a short latency
        const double ours = recordSystemAudio(folder / "system-audio.m4a", seconds);
        const double peer = ffmpegPerSecond(folder / "ffmpeg.m4a", seconds);
        stopPlayers(players);
        std::printf("  %d stream(s): %.2f %% (ffmpeg recording the monitor: %.2f %%, ratio %.2f)\n", streams, ours * 100, peer * 100,
                    peer > 0 ? ours / peer : 0.0);
    }

    // Bursts every 0.5 s: where each lands in the file against when it was heard.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return 1;
    const pid_t burster = spawnPlayer(1000, seconds + 6, 0.5, pipeEnds[1]);
    close(pipeEnds[1]);
    std::this_thread::sleep_for(3s);
    HostTime origin;
    recordSystemAudio(folder / "bursts.m4a", seconds, &origin);
    stopPlayers({burster});
    std::vector<std::int64_t> heard;
    if (FILE* lines = fdopen(pipeEnds[0], "r")) {
        long long value = 0;
        while (std::fscanf(lines, "%lld", &value) == 1)
            heard.push_back(value);
        std::fclose(lines);
    }

    AudioReadOptions options;
    options.channelCount = 1;
    auto reader = AudioSampleReader::open(folder / "bursts.m4a", options);
    std::vector<float> sound;
    while (reader) {
        auto next = reader->readNext();
        if (!next || !*next)
            break;
        sound.insert(sound.end(), (*next)->samples.begin(), (*next)->samples.end());
    }
    std::vector<double> errors;
    for (const std::int64_t when : heard) {
        const double expected = double(when - origin.nanoseconds) / 1e9;
        if (expected < 0.2 || expected > seconds - 0.3)
            continue;
        // The first 1 ms step, within 100 ms of where it should be, whose 5 ms window reaches half the burst.
        const auto centre = std::size_t(expected * rate);
        const std::size_t from = centre - rate / 10;
        const double peak = amplitude(sound, 1000, centre + rate / 100, centre + rate / 25);
        for (std::size_t at = from; at < centre + rate / 10; at += rate / 1000) {
            if (amplitude(sound, 1000, at, at + rate / 200) >= peak / 2) {
                errors.push_back((double(at) / rate + 0.0025 - expected) * 1000);
                break;
            }
        }
    }
    std::sort(errors.begin(), errors.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    if (errors.empty()) {
        std::printf("Burst alignment: no bursts found\n");
    } else {
        std::printf("Burst alignment over %zu bursts: median |error| %.1f ms, worst %.1f ms\n", errors.size(),
                    std::abs(errors[errors.size() / 2]), std::abs(errors.back()));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
