// Speed of the offline mixdown on a 10-minute project: four audio tracks (a microphone voice at 44.1 kHz
// mono with its clean-up on, looping library music ducked under it, system audio and device audio at
// 48 kHz stereo), clip pieces with cuts and two sped-up stretches, 500 clicks and 2,000 key presses.
// Prints the real-time factor of
//   - rendering the mix at 48 kHz stereo, what the MP4 export pulls from (target: at least 100x on one core),
//   - the whole M4A export, AAC encoding included,
//   - and, for scale, the AAC encoder alone on the rendered mix, beside the ffmpeg tool encoding the
//     same samples (the peer).
// Makes its own files with ffmpeg. Run it pinned to one core:
//   taskset -c 3 build/bench/mixdown/bench_mixdown [repeats, default 3]

#include "audio/AudioMixdown.h"
#include "audio/AudioMixer.h"
#include "platform/media/AudioFileWriter.h"
#include "project/RecordedEventFiles.h"
#include "support/Timing.h"

#include <QProcess>

#include <sys/resource.h>
#include <time.h>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using namespace pal;
namespace fs = std::filesystem;

constexpr double recordingSeconds = 630; // 10.5 min recorded, about 10 min after the cuts
constexpr double musicSeconds = 60;
constexpr int clickCount = 500;
constexpr int keyPressCount = 2000;

bool makeFile(const fs::path& file, const QString& source, double seconds, int rate, const char* bitRate)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("%1:s=%2:d=%3").arg(source).arg(rate).arg(seconds), "-c:a", "aac", "-b:a", bitRate,
                            QString::fromStdString(file.string())});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

AudioTrack track(std::string name, AudioTrackKind kind, AudioTrackRole role, AudioTimeBase timeBase)
{
    AudioTrack t;
    t.id = Uuid::random();
    t.name = name;
    t.kind = kind;
    t.role = role;
    t.timeBase = timeBase;
    t.mediaPath = name + ".m4a";
    t.isDetached = false;
    return t;
}

// Twelve pieces with a second or two cut between them; the fourth plays at 1.5x, the ninth at 2x.
std::vector<ClipSegment> clipPieces()
{
    std::vector<ClipSegment> pieces;
    const double length = recordingSeconds / 12;
    for (int i = 0; i < 12; ++i) {
        ClipSegment p;
        p.id = Uuid::random();
        p.sourceStart = i * length + (i == 0 ? 0.0 : 1.5);
        p.sourceEnd = (i + 1) * length;
        p.speed = i == 3 ? 1.5 : i == 8 ? 2.0 : 1.0;
        p.microphoneVolume = i == 5 ? 0.6 : 1.0;
        pieces.push_back(p);
    }
    return pieces;
}

bool writeEvents(const fs::path& package)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CursorEvent> pointer;
    for (int i = 0; i < clickCount; ++i) {
        const double t = recordingSeconds * (i + unit(rng)) / clickCount;
        pointer.push_back({t - 0.05, unit(rng), unit(rng), CursorType::arrow, CursorEventKind::move});
        pointer.push_back({t, unit(rng), unit(rng), CursorType::arrow, CursorEventKind::leftClick});
    }
    const char* labels[] = {"A", "S", "D", "Space", "Return", "E", "7", "Delete", "F5", "K", "Tab", "."};
    std::vector<KeyboardEvent> keys;
    for (int i = 0; i < keyPressCount; ++i) {
        KeyboardEvent press;
        press.id = Uuid::random();
        press.timestamp = recordingSeconds * (i + unit(rng)) / keyPressCount;
        press.keyLabel = labels[i % std::size(labels)];
        keys.push_back(press);
    }
    return writeCursorEventsFile(package / cursorEventsFileName, pointer)
           && writeKeyboardEventsFile(package / keyboardEventsFileName, keys);
}

// CPU seconds this process (or the children it waited for) used so far: on a shared machine the
// wall clock also counts the time other work had the core.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Wall and CPU time of a piece of work, the median of each over the repeats.
struct Timed {
    double wall = 0;
    double cpu = 0;
};

template <class F>
Timed timed(int repeats, F&& work, double (*cpuClock)() = cpuSeconds)
{
    std::vector<double> cpu;
    const double wall = bench::medianSeconds(repeats, [&] {
        const double before = cpuClock();
        work();
        cpu.push_back(cpuClock() - before);
    });
    std::sort(cpu.begin(), cpu.end());
    return {wall, cpu[cpu.size() / 2]};
}

void report(const char* what, Timed t, double timeline)
{
    std::printf("%s: %.2f s CPU, %.0fx real time (wall %.2f s, %.0fx)\n", what, t.cpu, timeline / t.cpu, t.wall,
                timeline / t.wall);
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir folder;
    const fs::path package = folder.path().toStdString();
    std::printf("making the project's sound files...\n");
    std::fflush(stdout);
    const bool made =
        folder.isValid()
        && makeFile(package / "microphone.m4a",
                    "aevalsrc=0.25*sin(2*PI*180*t)*gt(sin(2*PI*0.2*t)\\,0)+0.002*random(0)", recordingSeconds, 44100, "96k")
        && makeFile(package / "system.m4a", "aevalsrc=0.1*sin(2*PI*440*t)|0.1*sin(2*PI*554*t)", recordingSeconds, 48000,
                    "128k")
        && makeFile(package / "device.m4a", "aevalsrc=0.05*random(1)|0.05*random(2)", recordingSeconds, 48000, "128k")
        && makeFile(package / "music.m4a", "aevalsrc=0.2*sin(2*PI*220*t)*sin(2*PI*2*t)|0.2*sin(2*PI*330*t)",
                    musicSeconds, 48000, "192k")
        && writeEvents(package);
    if (!made) {
        std::fprintf(stderr, "couldn't make the project\n");
        return 1;
    }

    RecordingProject project;
    project.trimRange = TrimRange{0, recordingSeconds};
    project.clipSegments = clipPieces();
    AudioTrack voice = track("microphone", AudioTrackKind::microphone, AudioTrackRole::voice, AudioTimeBase::sourceLocked);
    voice.microphoneEnhancement = MicrophoneEnhancementSettings{true, true};
    AudioTrack music = track("music", AudioTrackKind::library, AudioTrackRole::music, AudioTimeBase::outputLocked);
    AudioClip loop;
    loop.id = Uuid::random();
    loop.timelineEnd = recordingSeconds;
    loop.loops = true;
    loop.fadeIn = 2;
    loop.fadeOut = 3;
    music.clips = {loop};
    project.audioTracks = {voice, music,
                           track("system", AudioTrackKind::system, AudioTrackRole::program, AudioTimeBase::sourceLocked),
                           track("device", AudioTrackKind::device, AudioTrackRole::program, AudioTimeBase::sourceLocked)};
    project.cursor.clickSoundOption = ClickSoundOption::classic;
    project.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    project.media.cursorEvents = std::string(cursorEventsFileName);
    project.media.keyboardEvents = std::string(keyboardEventsFileName);
    const TimelineMapper mapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
    const double timeline = mapper.timelineDuration();
    std::printf("timeline %.1f s, %d clicks and %d key presses recorded\n", timeline, clickCount, keyPressCount);

    double prepareSeconds = 0;
    double peak = 0;
    const Timed render = timed(repeats, [&] {
        const auto start = std::chrono::steady_clock::now();
        auto mixdown = AudioMixdown::prepare(project, package, mapper);
        if (!mixdown) {
            std::fprintf(stderr, "mixdown failed: %s\n", mixdown.error().description().c_str());
            std::exit(1);
        }
        prepareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<float> block(4096 * 2);
        while (const auto frames = mixdown->render(block).value_or(0)) {
            for (std::size_t i = 0; i < frames * 2; ++i)
                peak = std::max(peak, double(std::abs(block[i])));
        }
    });
    report("mix rendered at 48 kHz stereo", render, timeline);
    std::printf("  of which preparing (probing, voice analysis, sounds, gains): %.2f s wall; loudest sample %.2f\n",
                prepareSeconds, peak);

    int run = 0;
    const Timed exported = timed(repeats, [&] {
        const auto file = package / ("audio-" + std::to_string(run++) + ".m4a");
        if (const auto mixed = AudioMixer::mix(project, package, mapper, file); !mixed) {
            std::fprintf(stderr, "mix failed: %s\n", mixed.error().description().c_str());
            std::exit(1);
        }
    });
    report("M4A export (mix + AAC 192 kbit/s)", exported, timeline);

    // The encoder alone, ours and the ffmpeg tool's, on the same samples: the rendered mix.
    std::vector<float> mixed;
    {
        auto mixdown = AudioMixdown::prepare(project, package, mapper);
        mixed.resize(std::size_t(mixdown->frameCount()) * 2);
        (void)mixdown->render(mixed);
    }
    const fs::path raw = package / "mix.f32";
    if (FILE* out = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(mixed.data(), sizeof(float), mixed.size(), out);
        std::fclose(out);
    }
    const Timed encoded = timed(repeats, [&] {
        const auto file = package / ("encode-" + std::to_string(run++) + ".m4a");
        std::size_t next = 0;
        const AudioBlockSource source = [&](std::span<float> block) -> std::optional<std::size_t> {
            const std::size_t count = std::min(block.size(), mixed.size() - next);
            std::copy_n(mixed.begin() + std::ptrdiff_t(next), count, block.begin());
            next += count;
            return count / 2;
        };
        const AacOutputSettings settings{aacFormatID, 48000.0, 2, AudioMixer::exportBitRate};
        if (!writeM4aAudioFile(file, settings, source))
            std::exit(1);
    });
    report("AAC encoder alone on the rendered mix", encoded, timeline);
    const Timed tool = timed(repeats, [&] {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "f32le", "-ar", "48000",
                                "-ac", "2", "-i", QString::fromStdString(raw.string()), "-c:a", "aac", "-b:a", "192k",
                                QString::fromStdString((package / "tool.m4a").string())});
        ffmpeg.waitForFinished(600000);
    }, childCpuSeconds);
    report("ffmpeg tool encoding the same samples to AAC 192 kbit/s", tool, timeline);
    std::printf("our encoder / ffmpeg tool, CPU time: %.2f\n", encoded.cpu / tool.cpu);
    return 0;
}
