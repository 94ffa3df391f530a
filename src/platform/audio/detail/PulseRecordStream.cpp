#include "platform/audio/detail/PulseRecordStream.h"

#include <pulse/error.h>

#include <ctime>

namespace pal::pulse {

namespace {

// Sound is handed over about this often: short enough that a chunk never straddles much of the
// recording's first frame, long enough to keep the event thread mostly idle.
constexpr pa_usec_t fragmentMicroseconds = 10'000;

} // namespace

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

PulseRecordStream::PulseRecordStream(PulseConnection& connection, AudioCaptureFormat format, Handlers handlers)
    : m_connection(connection)
    , m_format(format)
    , m_handlers(std::move(handlers))
    , m_clock(format.sampleRate)
{
}

std::expected<std::unique_ptr<PulseRecordStream>, std::string> PulseRecordStream::connect(PulseConnection& connection,
                                                                                        const Options& options,
                                                                                        AudioCaptureFormat format, Handlers handlers)
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, std::uint32_t(format.sampleRate), std::uint8_t(format.channelCount)};
    if (!pa_sample_spec_valid(&sampleFormat))
        return std::unexpected(std::string("The sound format can't be recorded."));
    std::unique_ptr<PulseRecordStream> stream(new PulseRecordStream(connection, format, std::move(handlers)));
    stream->m_stream = pa_stream_new(connection.context(), options.streamName.c_str(), &sampleFormat, nullptr);
    if (!stream->m_stream)
        return std::unexpected(lastError(connection.context()));
    auto* self = stream.get();
    pa_stream_set_state_callback(
        self->m_stream,
        [](pa_stream* raw, void* user) {
            auto* me = static_cast<PulseRecordStream*>(user);
            const auto state = pa_stream_get_state(raw);
            if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !me->m_ended) {
                me->m_ended = true;
                if (me->m_handlers.onEnded)
                    me->m_handlers.onEnded(lastError(me->m_connection.context()));
            }
            me->m_connection.signal();
        },
        self);
    pa_stream_set_read_callback(
        self->m_stream, [](pa_stream*, std::size_t, void* user) { static_cast<PulseRecordStream*>(user)->readAvailable(); }, self);
    if (options.monitoredInput && pa_stream_set_monitor_stream(self->m_stream, *options.monitoredInput) < 0)
        return std::unexpected(lastError(connection.context()));

    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(-1);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(pa_usec_to_bytes(fragmentMicroseconds, &sampleFormat));
    // Never moved to another device: when the device goes, the stream ends and the recording says so.
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                   | PA_STREAM_DONT_MOVE);
    if (options.startCorked)
        flags = pa_stream_flags_t(flags | PA_STREAM_START_CORKED);
    const char* device = options.device.empty() ? nullptr : options.device.c_str();
    if (pa_stream_connect_record(self->m_stream, device, &attributes, flags) < 0)
        return std::unexpected(lastError(connection.context()));
    return stream;
}

PulseRecordStream::~PulseRecordStream()
{
    if (m_timingRequest) {
        pa_operation_cancel(m_timingRequest);
        pa_operation_unref(m_timingRequest);
    }
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
}

void PulseRecordStream::uncork()
{
    if (pa_operation* operation = pa_stream_cork(m_stream, 0, nullptr, nullptr))
        pa_operation_unref(operation);
}

std::int64_t PulseRecordStream::measuredTimeOfNextFrame() const
{
    const std::int64_t now = monotonicNanoseconds();
    pa_usec_t latency = 0;
    int negative = 0;
    // The latency of a recording stream is how long ago its next unread frame was heard; a monitor
    // hears what its sink renders ahead of playing it, so that time can lie ahead.
    if (pa_stream_get_latency(m_stream, &latency, &negative) == 0)
        return negative ? now + std::int64_t(latency) * 1000 : now - std::int64_t(latency) * 1000;
    // No timing from the server yet: at least the unread frames lie behind us.
    const auto frames = std::int64_t(pa_stream_readable_size(m_stream) / (sizeof(float) * std::size_t(m_format.channelCount)));
    return now - frames * 1'000'000'000 / m_format.sampleRate;
}

void PulseRecordStream::readAvailable()
{
    // Every call into the library costs a system call (it checks for a fork), so the server's
    // measure is asked once per wake-up and the fragments after the first are timed from it.
    const std::size_t frameBytes = sizeof(float) * std::size_t(m_format.channelCount);
    std::optional<std::int64_t> firstMeasured;
    std::int64_t framesRead = 0;
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (!m_timed) {
            // Held (a hole as silence) until timing from after its arrival comes.
            const auto* first = static_cast<const float*>(data);
            const std::size_t samples = bytes / sizeof(float);
            if (first)
                m_untimed.insert(m_untimed.end(), first, first + samples);
            else
                m_untimed.insert(m_untimed.end(), samples, 0.0f);
            pa_stream_drop(m_stream);
            if (!m_timingRequest)
                m_timingRequest = pa_stream_update_timing_info(
                    m_stream, [](pa_stream*, int, void* user) { static_cast<PulseRecordStream*>(user)->firstTimingArrived(); },
                    this);
            if (!m_timingRequest)
                firstTimingArrived();
            continue;
        }
        if (!firstMeasured)
            firstMeasured = measuredTimeOfNextFrame();
        const auto frames = std::int64_t(bytes / frameBytes);
        if (!data) {
            m_clock.skip(frames); // a hole: those frames were lost
        } else if (frames > 0) {
            const std::int64_t measured = *firstMeasured + framesRead * 1'000'000'000 / m_format.sampleRate;
            const std::int64_t time = m_clock.stamp(measured, frames);
            if (m_handlers.onFrames)
                m_handlers.onFrames(time, std::span(static_cast<const float*>(data), std::size_t(frames) * std::size_t(m_format.channelCount)));
        }
        framesRead += frames;
        pa_stream_drop(m_stream);
    }
}

void PulseRecordStream::firstTimingArrived()
{
    if (m_timingRequest) {
        pa_operation_unref(m_timingRequest);
        m_timingRequest = nullptr;
    }
    m_timed = true;
    const auto channels = std::size_t(m_format.channelCount);
    const auto frames = std::int64_t(m_untimed.size() / channels);
    // A stream the server has ended has no time to give; its sound goes with it.
    if (frames > 0 && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        // Everything read so far lies just before the next unread frame.
        const std::int64_t measured = measuredTimeOfNextFrame() - frames * 1'000'000'000 / m_format.sampleRate;
        const std::int64_t time = m_clock.stamp(measured, frames);
        if (m_handlers.onFrames)
            m_handlers.onFrames(time, std::span<const float>(m_untimed.data(), std::size_t(frames) * channels));
    }
    std::vector<float>().swap(m_untimed);
}

} // namespace pal::pulse
