#include "platform/audio/PulseAudioOutput.h"

#include "platform/audio/detail/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace pal {

namespace {

// The sound queued at the server. A loaded machine (a virtual one above all) now and then gives
// neither this process nor the server the processor for about a tenth of a second; the server then
// catches up at once with what the sink missed, so the queue must outlast such a pause or the stream
// runs dry. Everything that plays is placed by when it will be heard, so the length costs only how
// soon a change is heard, not where sound falls.
constexpr std::uint32_t targetBufferMicroseconds = 150'000;
// After an underrun the machine pauses longer than the queue covers: it grows by this much, up to the
// longest queue worth keeping.
constexpr std::uint32_t growthMicroseconds = 50'000;
constexpr std::uint32_t longestBufferMicroseconds = 400'000;
// The server asks for sound in pieces this long, as soon as the queue has room for one.
constexpr std::uint32_t requestMicroseconds = 10'000;

void unrefOperation(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

double streamLatencySeconds(pa_stream* stream)
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0)
        return -1;
    return negative ? 0.0 : double(latency) / 1e6;
}

} // namespace

struct PulseAudioOutput::Impl {
    std::unique_ptr<pulse::PulseConnection> connection;
    pa_stream* stream = nullptr;
    // The queue the server last granted, asked for again when the stream is made anew after a rest,
    // so that a queue grown after underruns stays grown.
    std::optional<pa_buffer_attr> granted;
    // Frames mixed when the stream was connected: its first moments' underruns don't count.
    std::int64_t framesAtConnect = 0;
    // The stream's release, due once the request that began the rest has returned.
    pa_defer_event* release = nullptr;
    std::vector<float> scratch;
    bool raisedPriority = false;

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(connection->loop()); }

    // Under the loop's lock.
    void releaseStream()
    {
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    ~Impl()
    {
        if (connection) {
            const pulse::PulseConnection::Lock lock(*connection);
            if (release)
                api()->defer_free(release);
            releaseStream();
        }
    }
};

PulseAudioOutput::PulseAudioOutput()
    : AudioOutput(Backend::pulseAudio)
    , m_impl(std::make_unique<Impl>())
{
}

PulseAudioOutput::~PulseAudioOutput() = default;

void PulseAudioOutput::resume()
{
    if (!m_impl->connection)
        return;
    const pulse::PulseConnection::Lock lock(*m_impl->connection);
    if (!endRest())
        return;
    // Let go of during the rest: a new stream asks for sound as soon as the server has made it.
    if (!m_impl->stream) {
        if (!connectStream())
            m_impl->releaseStream();
        return;
    }
    unrefOperation(pa_stream_cork(m_impl->stream, 0, nullptr, nullptr));
    // What the server asked for while the output rested went unanswered: answer it now.
    const std::size_t writable = pa_stream_writable_size(m_impl->stream);
    if (writable != std::size_t(-1))
        answerRequest(writable);
}

void PulseAudioOutput::answerRequest(std::size_t bytes)
{
    pa_stream* stream = m_impl->stream;
    if (!m_impl->raisedPriority) {
        // The mix must never wait behind an encoder: ask for a real-time slot where allowed.
        m_impl->raisedPriority = true;
        sched_param priority{};
        priority.sched_priority = 2;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    }
    // Resting, the server's requests wait for the wake.
    if (isResting())
        return;
    const std::size_t frames = bytes / (sizeof(float) * audioOutputChannels);
    if (frames == 0)
        return;
    // What is queued ahead of this write, and the server's own delay: when it will be heard.
    if (const double latency = streamLatencySeconds(stream); latency >= 0)
        m_latency.store(latency);
    auto& scratch = m_impl->scratch;
    scratch.resize(frames * audioOutputChannels);
    const std::uint64_t wakesBefore = wakes();
    const bool idle = pull(scratch.data(), frames, clockSeconds() + m_latency.load());
    // The whole request is answered at once: the server asked for what its queue misses.
    pa_stream_write(stream, scratch.data(), frames * sizeof(float) * audioOutputChannels, nullptr, 0, PA_SEEK_RELATIVE);
    // A second of nothing but idle sources: the stream stops (and lets go of the silence it holds, so
    // the next sound isn't queued behind it) until a source wakes it. Requests are answered under the
    // loop's lock, which resume() takes too.
    if (idle && restUnlessWoken(wakesBefore)) {
        unrefOperation(pa_stream_cork(stream, 1, nullptr, nullptr));
        unrefOperation(pa_stream_flush(stream, nullptr, nullptr));
        // Even corked, a stream holds the sink to its short latency, and the sink goes on waking
        // for it: the stream goes, once this request has returned, unless a wake came first.
        if (!m_impl->release)
            m_impl->release = m_impl->api()->defer_new(
                m_impl->api(),
                [](pa_mainloop_api* api, pa_defer_event* event, void* user) {
                    auto* self = static_cast<PulseAudioOutput*>(user);
                    api->defer_free(event);
                    self->m_impl->release = nullptr;
                    if (self->isResting())
                        self->m_impl->releaseStream();
                },
                this);
        return;
    }
    // The write's last frame waits behind what was queued and the write itself. (The stream can't say
    // right after a write: its write index is unsure until the server answers.)
    m_latencyAfterWrite.store(m_latency.load() + double(frames) / audioOutputSampleRate);
    if (const auto* granted = pa_stream_get_buffer_attr(stream))
        m_queue.store(double(pa_bytes_to_usec(granted->tlength, pa_stream_get_sample_spec(stream))) / 1e6);
}

std::expected<std::unique_ptr<PulseAudioOutput>, std::string> PulseAudioOutput::open()
{
    std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput);
    auto connection = pulse::PulseConnection::open("Pallastrome", std::chrono::seconds(2));
    if (!connection)
        return std::unexpected(connection.error());
    output->m_impl->connection = std::move(*connection);
    const pulse::PulseConnection::Lock lock(*output->m_impl->connection);
    if (!output->connectStream())
        return std::unexpected(std::string("The sound server refused a playback stream."));
    return output;
}

bool PulseAudioOutput::connectStream()
{
    auto& impl = *m_impl;
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, audioOutputChannels};
    impl.stream = pa_stream_new(impl.connection->context(), "Pallastrome sounds", &sampleFormat, nullptr);
    if (!impl.stream)
        return false;
    impl.framesAtConnect = framesRendered();
    pa_stream_set_write_callback(
        impl.stream,
        [](pa_stream*, std::size_t bytes, void* user) { static_cast<PulseAudioOutput*>(user)->answerRequest(bytes); },
        this);
    pa_stream_set_underflow_callback(
        impl.stream,
        [](pa_stream* stream, void* user) {
            auto* out = static_cast<PulseAudioOutput*>(user);
            ++out->m_underruns;
            // The stream's first moments don't count: an idle sink wakes on its own long block.
            if (out->framesRendered() - out->m_impl->framesAtConnect < audioOutputSampleRate)
                return;
            const auto* granted = pa_stream_get_buffer_attr(stream);
            if (!granted)
                return;
            const auto* format = pa_stream_get_sample_spec(stream);
            const auto longest = std::uint32_t(pa_usec_to_bytes(longestBufferMicroseconds, format));
            if (granted->tlength >= longest)
                return;
            pa_buffer_attr grown = *granted;
            grown.tlength = std::min(longest, granted->tlength + std::uint32_t(pa_usec_to_bytes(growthMicroseconds, format)));
            out->m_impl->granted = grown;
            unrefOperation(pa_stream_set_buffer_attr(stream, &grown, nullptr, nullptr));
        },
        this);
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(pa_usec_to_bytes(targetBufferMicroseconds, &sampleFormat));
    attributes.prebuf = 0; // start at the first data: the mix is always written, silence included
    attributes.minreq = std::uint32_t(pa_usec_to_bytes(requestMicroseconds, &sampleFormat));
    attributes.fragsize = std::uint32_t(-1);
    if (impl.granted)
        attributes.tlength = impl.granted->tlength;
    // Early requests: the sink runs one request behind and the whole target waits in the stream's
    // queue. (Adjusting the latency instead would split the target between the two, leaving the
    // queue barely more than two requests longer than the sink's block.)
    const auto flags = pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    return pa_stream_connect_playback(impl.stream, nullptr, &attributes, flags, nullptr, nullptr) >= 0;
}

} // namespace pal
