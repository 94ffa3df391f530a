#include "platform/audio/PulseAudioOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace pal {

namespace {

// About 20 ms queued at the server: short enough that a click lands on time, long enough for a
// busy machine to keep it fed.
constexpr std::uint32_t targetBufferMicroseconds = 40'000;
constexpr std::uint32_t requestMicroseconds = 10'000;

} // namespace

struct PulseAudioOutput::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::vector<float> scratch;
    bool raisedPriority = false;

    ~Impl()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }
};

PulseAudioOutput::PulseAudioOutput()
    : AudioOutput(Backend::pulseAudio)
    , m_impl(std::make_unique<Impl>())
{
}

PulseAudioOutput::~PulseAudioOutput() = default;

std::expected<std::unique_ptr<PulseAudioOutput>, std::string> PulseAudioOutput::open()
{
    std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput);
    auto& impl = *output->m_impl;
    impl.loop = pa_threaded_mainloop_new();
    if (!impl.loop)
        return std::unexpected(std::string("Couldn't start talking to the sound server."));
    impl.context = pa_context_new(pa_threaded_mainloop_get_api(impl.loop), "Pallastrome");
    if (!impl.context || pa_context_connect(impl.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(impl.loop) < 0)
        return std::unexpected(std::string("The sound server isn't running."));

    // Wait for the connection without holding the loop's lock for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true) {
        pa_threaded_mainloop_lock(impl.loop);
        const auto state = pa_context_get_state(impl.context);
        pa_threaded_mainloop_unlock(impl.loop);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline)
            return std::unexpected(std::string("The sound server isn't running."));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    pa_threaded_mainloop_lock(impl.loop);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, audioOutputChannels};
    impl.stream = pa_stream_new(impl.context, "Pallastrome sounds", &spec, nullptr);
    if (!impl.stream) {
        pa_threaded_mainloop_unlock(impl.loop);
        return std::unexpected(std::string("The sound server refused a playback stream."));
    }
    auto* self = output.get();
    pa_stream_set_write_callback(
        impl.stream,
        [](pa_stream* stream, std::size_t bytes, void* user) {
            auto* out = static_cast<PulseAudioOutput*>(user);
            if (!out->m_impl->raisedPriority) {
                // The mix must never wait behind an encoder: ask for a real-time slot where allowed.
                out->m_impl->raisedPriority = true;
                sched_param priority{};
                priority.sched_priority = 2;
                pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
            }
            const std::size_t frames = bytes / (sizeof(float) * audioOutputChannels);
            if (frames == 0)
                return;
            auto& scratch = out->m_impl->scratch;
            scratch.resize(frames * audioOutputChannels);
            out->pull(scratch.data(), frames);
            pa_stream_write(stream, scratch.data(), frames * sizeof(float) * audioOutputChannels, nullptr, 0, PA_SEEK_RELATIVE);
        },
        self);
    pa_stream_set_underflow_callback(
        impl.stream, [](pa_stream*, void* user) { ++static_cast<PulseAudioOutput*>(user)->m_underruns; }, self);
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(pa_usec_to_bytes(targetBufferMicroseconds, &spec));
    attributes.prebuf = 0; // start at the first data: the mix is always written, silence included
    attributes.minreq = std::uint32_t(pa_usec_to_bytes(requestMicroseconds, &spec));
    attributes.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const int connected = pa_stream_connect_playback(impl.stream, nullptr, &attributes, flags, nullptr, nullptr);
    pa_threaded_mainloop_unlock(impl.loop);
    if (connected < 0)
        return std::unexpected(std::string("The sound server refused a playback stream."));
    return output;
}

double PulseAudioOutput::latencySeconds() const
{
    pa_threaded_mainloop_lock(m_impl->loop);
    pa_usec_t latency = 0;
    int negative = 0;
    const bool known = pa_stream_get_latency(m_impl->stream, &latency, &negative) == 0;
    pa_threaded_mainloop_unlock(m_impl->loop);
    return known && !negative ? double(latency) / 1e6 : 0.0;
}

} // namespace pal
