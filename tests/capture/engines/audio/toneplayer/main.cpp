// Plays a sine tone on the default sound server: test_tone_player <hertz> <seconds> [<burst-at> <burst-length>]
// Without a burst the tone sounds throughout; 0 seconds plays until the program is ended. With a
// burst, the program is silent but for the burst, and prints "burst <ns>" with the CLOCK_MONOTONIC
// time at which the burst's first sample is heard.
// It prints "playing" once its stream runs.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int sampleRate = 48000;
constexpr int chunkFrames = 240; // 5 ms
constexpr float amplitude = 0.3f;

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s <hertz> <seconds> [<burst-at> <burst-length>]\n", argv[0]);
        return 2;
    }
    const double hertz = std::atof(argv[1]);
    const double seconds = std::atof(argv[2]);
    const long long totalFrames = seconds > 0 ? (long long)(seconds * sampleRate) : LLONG_MAX;
    const bool burst = argc == 5;
    const long long burstStart = burst ? (long long)(std::atof(argv[3]) * sampleRate) : 0;
    const long long burstEnd = burst ? burstStart + (long long)(std::atof(argv[4]) * sampleRate) : totalFrames;

    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, sampleRate, 2};
    // A burst: a short queue, so what is written is heard soon and the reported latency is small. A
    // tone throughout: a second queued, so that a player starved of processor time on a busy machine
    // leaves no holes in what the speaker plays.
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(pa_usec_to_bytes(burst ? 30'000 : 1'000'000, &sampleFormat));
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "tone player", PA_STREAM_PLAYBACK, nullptr, "tone", &sampleFormat, nullptr, &attributes, &error);
    if (!stream) {
        std::fprintf(stderr, "no stream: %s\n", pa_strerror(error));
        return 1;
    }
    std::vector<float> chunk(chunkFrames * 2);
    bool announced = false;
    for (long long frame = 0; frame < totalFrames; frame += chunkFrames) {
        for (int i = 0; i < chunkFrames; ++i) {
            const long long at = frame + i;
            const bool sounding = at >= burstStart && at < burstEnd;
            const float value = sounding ? amplitude * float(std::sin(2 * M_PI * hertz * double(at - burstStart) / sampleRate)) : 0.0f;
            chunk[std::size_t(i) * 2] = chunk[std::size_t(i) * 2 + 1] = value;
        }
        if (burst && burstStart >= frame && burstStart < frame + chunkFrames) {
            // Everything already written plays before this chunk does.
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            const long long heard = monotonicNanoseconds() + (long long)latency * 1000
                + (burstStart - frame) * 1000000000LL / sampleRate;
            std::printf("burst %lld\n", heard);
            std::fflush(stdout);
        }
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
            std::fprintf(stderr, "write failed: %s\n", pa_strerror(error));
            pa_simple_free(stream);
            return 1;
        }
        if (!announced) {
            announced = true;
            std::printf("playing\n");
            std::fflush(stdout);
        }
    }
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
    return 0;
}
