// The live sound output: what mixing costs, how soon a sound is heard, and whether the stream keeps
// up on a busy machine. Run under scripts/test-session for the sound-server figures.
//   bench_audio_output [--seconds N] [--no-load]   (N: how long the underrun watch runs; 60 by default)
#include "platform/audio/AudioOutput.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace pal;
using Clock = std::chrono::steady_clock;

namespace {

std::shared_ptr<SoundClip> click(double seconds)
{
    auto clip = std::make_shared<SoundClip>();
    const auto frames = std::size_t(seconds * audioOutputSampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = 0.6f * float(std::sin(0.2 * double(i)) * std::exp(-double(i) / 800.0));
        clip->samples.insert(clip->samples.end(), {v, v});
    }
    return clip;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    double watchSeconds = 60;
    bool load = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            watchSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--no-load") == 0)
            load = false;
    }

    // 1. Mixing cost: 20 voices sounding all the time, mixed in 5 ms blocks.
    {
        auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
        std::vector<std::shared_ptr<AudioVoice>> voices;
        for (int i = 0; i < 20; ++i)
            voices.push_back(output->makeVoice(click(0.5)));
        std::vector<float> block(240 * audioOutputChannels);
        const int blocks = 60 * 200; // 60 s of sound
        const double start = cpuSeconds();
        for (int b = 0; b < blocks; ++b) {
            if (b % 20 == 0)
                for (auto& v : voices)
                    v->play(0.3f);
            output->pull(block.data(), 240);
        }
        const double cpu = cpuSeconds() - start;
        std::printf("mixing 20 voices: %.3f s CPU for 60 s of sound (%.2f %% of one core)\n", cpu, cpu / 60.0 * 100.0);
    }

    auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    if (output->backend() != AudioOutput::Backend::pulseAudio) {
        std::printf("no sound server: latency and underrun figures skipped\n");
        return 0;
    }
    // Let an idle sink settle into the stream's latency first.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    // 2. Start latency: from play() to the first sample on the sink's monitor, over 20 clicks.
    {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 1};
        pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                                  std::uint32_t(pa_usec_to_bytes(2000, &sampleFormat))};
        int error = 0;
        pa_simple* monitor = pa_simple_new(nullptr, "bench", PA_STREAM_RECORD, "pallastrome_null.monitor", "monitor", &sampleFormat,
                                           nullptr, &attributes, &error);
        auto voice = output->makeVoice(click(0.05));
        std::vector<double> latencies;
        std::vector<float> piece(audioOutputSampleRate / 500); // 2 ms
        for (int k = 0; k < 20 && monitor; ++k) {
            pa_simple_flush(monitor, &error);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const auto played = Clock::now();
            voice->play(1.0f);
            for (int i = 0; i < 500; ++i) {
                pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error);
                if (std::ranges::any_of(piece, [](float v) { return std::abs(v) > 0.1f; })) {
                    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - played).count());
                    break;
                }
            }
        }
        if (monitor)
            pa_simple_free(monitor);
        std::ranges::sort(latencies);
        if (!latencies.empty())
            std::printf("start latency play() → heard on the sink's monitor: median %.1f ms, max %.1f ms (%zu clicks; "
                        "includes up to 2 ms of reading granularity); stream latency %.1f ms\n",
                        latencies[latencies.size() / 2], latencies.back(), latencies.size(), output->latencySeconds() * 1000);
    }

    // 3. Underruns while every core is busy.
    {
        std::atomic<bool> stop = false;
        std::vector<std::jthread> burners;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; load && i < cores; ++i)
            burners.emplace_back([&] {
                volatile double x = 1;
                while (!stop)
                    x = std::sqrt(x + 1.0);
            });
        std::vector<std::shared_ptr<AudioVoice>> voices;
        for (int i = 0; i < 10; ++i)
            voices.push_back(output->makeVoice(click(0.3)));
        const auto before = output->underruns();
        const auto end = Clock::now() + std::chrono::duration<double>(watchSeconds);
        while (Clock::now() < end) {
            for (auto& v : voices)
                v->play(0.2f);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop = true;
        std::printf("underruns in %.0f s with %u busy threads and 10 voices: %lld\n", watchSeconds, load ? cores : 0,
                    (long long)(output->underruns() - before));
    }
    return 0;
}
