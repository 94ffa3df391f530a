// A microphone on the sound server: one recording stream on a source that is not a monitor.
#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/detail/PulseConnection.h"
#include "platform/audio/detail/PulseRecordStream.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

#include <cstdlib>
#include <utility>

namespace pal {

namespace {

using pulse::PulseConnection;
using pulse::PulseRecordStream;
using pulse::serverTimeout;
using Kind = AudioCaptureError::Kind;

// How long a stop waits for sound already heard; a device that hands over larger blocks is cut short.
constexpr std::chrono::milliseconds tailTimeout{250};

struct SourceLookup {
    bool found = false;
    bool isMonitor = false;
    std::string description;
};

class PulseMicrophoneCapture final : public AudioCaptureSource {
public:
    PulseMicrophoneCapture(std::unique_ptr<PulseConnection> connection, AudioCaptureFormat format, std::string description)
        : m_connection(std::move(connection))
        , m_format(format)
        , m_description(std::move(description))
    {
    }

    ~PulseMicrophoneCapture() override { stop(); }

    std::expected<void, AudioCaptureError> connectStream(const std::string& sourceName, Kind missingKind)
    {
        const PulseConnection::Lock lock(*m_connection);
        PulseRecordStream::Handlers handlers;
        handlers.onFrames = [this](std::int64_t timeNs, std::span<const float> frames) { deliver(timeNs, frames); };
        handlers.onEnded = [this](const std::string& reason) { fail("The microphone went away: " + reason); };
        m_connection->setOnLost([this] { fail("The sound server went away: " + pulse::lastError(m_connection->context())); });
        auto stream = PulseRecordStream::connect(*m_connection, {"Pallastrome microphone", sourceName, std::nullopt, true}, m_format,
                                                 std::move(handlers));
        if (!stream)
            return std::unexpected(AudioCaptureError{Kind::streamRefused, stream.error()});
        m_stream = std::move(*stream);
        const bool settled = m_connection->waitUntil([&] { return m_stream->state() != PA_STREAM_CREATING; }, serverTimeout);
        if (settled && m_stream->state() == PA_STREAM_READY)
            return {};
        const int error = pa_context_errno(m_connection->context());
        const std::string reason = settled ? pulse::lastError(m_connection->context()) : std::string("no answer");
        m_stream.reset();
        return std::unexpected(AudioCaptureError{error == PA_ERR_NOENTITY ? missingKind : Kind::streamRefused, reason});
    }

    void start(AudioCaptureHandlers handlers) override
    {
        const PulseConnection::Lock lock(*m_connection);
        if (m_started || m_stopped)
            return;
        m_started = true;
        m_handlers = std::move(handlers);
        if (m_failure) {
            if (m_handlers.onFailure)
                m_handlers.onFailure(*m_failure);
            return;
        }
        if (m_stream)
            m_stream->uncork();
    }

    void stop() override
    {
        if (!m_connection)
            return;
        {
            const PulseConnection::Lock lock(*m_connection);
            if (m_started && !m_stopped && !m_failure) {
                // What was heard up to now is still on its way: wait for it, so the recording ends
                // at the stop rather than a buffer's length before.
                const std::int64_t stopAt = pulse::monotonicNanoseconds();
                m_connection->waitUntil([&] { return m_heardUntilNs >= stopAt || m_failure.has_value(); }, tailTimeout);
                flush();
            }
            m_stopped = true;
            m_stream.reset();
        }
        m_connection.reset(); // ends the event thread: no handler runs after this
    }

    std::string description() const override { return m_description; }

private:
    // On the event thread. The server hands over whatever it has, often a few frames at a time;
    // they are gathered into chunks of about 10 ms, each stamped with its first frame.
    void deliver(std::int64_t timeNs, std::span<const float> frames)
    {
        if (!m_started || m_stopped || !m_handlers.onChunk)
            return;
        const auto channels = std::size_t(m_format.channelCount);
        if (!m_gathered.interleaved.empty()) {
            const std::int64_t gatheredFrames = m_gathered.frameCount();
            const std::int64_t end = m_gathered.timeNs + gatheredFrames * 1'000'000'000 / m_format.sampleRate;
            if (std::llabs(timeNs - end) > 1'000'000'000 / m_format.sampleRate)
                flush(); // not a continuation: the clock moved
        }
        m_heardUntilNs = timeNs + std::int64_t(frames.size() / channels) * 1'000'000'000 / m_format.sampleRate;
        m_connection->signal();
        if (m_gathered.interleaved.empty())
            m_gathered = CapturedAudioChunk{timeNs, m_format.channelCount, m_format.sampleRate, {}};
        m_gathered.interleaved.insert(m_gathered.interleaved.end(), frames.begin(), frames.end());
        if (m_gathered.interleaved.size() >= std::size_t(m_format.sampleRate / 100) * channels)
            flush();
    }

    void flush()
    {
        if (m_gathered.interleaved.empty())
            return;
        if (m_handlers.onChunk)
            m_handlers.onChunk(std::exchange(m_gathered, {}));
        m_gathered = {};
    }

    void fail(const std::string& reason)
    {
        if (m_stopped || m_failure)
            return;
        m_failure = reason;
        if (m_started)
            flush(); // what arrived before the end is kept
        if (m_started && m_handlers.onFailure)
            m_handlers.onFailure(reason);
    }

    std::unique_ptr<PulseConnection> m_connection;
    AudioCaptureFormat m_format;
    std::string m_description;
    std::unique_ptr<PulseRecordStream> m_stream;
    AudioCaptureHandlers m_handlers;
    CapturedAudioChunk m_gathered;
    std::optional<std::string> m_failure;
    std::int64_t m_heardUntilNs = 0; // the end of the sound handed over so far
    bool m_started = false;
    bool m_stopped = false;
};

struct ServerQuery {
    const PulseConnection* connection = nullptr;
    std::optional<std::string> defaultSource;
    SourceLookup source;
};

// With the lock held.
std::optional<std::string> defaultSourceName(const PulseConnection& connection)
{
    ServerQuery query{&connection, std::nullopt, {}};
    const bool answered = connection.await(pa_context_get_server_info(
                                               connection.context(),
                                               [](pa_context*, const pa_server_info* info, void* user) {
                                                   auto& q = *static_cast<ServerQuery*>(user);
                                                   if (info && info->default_source_name && *info->default_source_name)
                                                       q.defaultSource = info->default_source_name;
                                                   q.connection->signal();
                                               },
                                               &query),
                                           serverTimeout);
    return answered ? query.defaultSource : std::nullopt;
}

// With the lock held.
SourceLookup lookUpSource(const PulseConnection& connection, const std::string& name)
{
    ServerQuery query{&connection, std::nullopt, {}};
    connection.await(pa_context_get_source_info_by_name(
                         connection.context(), name.c_str(),
                         [](pa_context*, const pa_source_info* info, int eol, void* user) {
                             auto& q = *static_cast<ServerQuery*>(user);
                             if (eol == 0 && info) {
                                 q.source.found = true;
                                 q.source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
                                 q.source.description = info->description ? info->description : info->name;
                             }
                             q.connection->signal();
                         },
                         &query),
                     serverTimeout);
    return query.source;
}

} // namespace

AudioCaptureResult openMicrophoneCapture(const std::optional<std::string>& sourceName, AudioCaptureFormat format)
{
    auto connection = PulseConnection::open("Pallastrome", serverTimeout);
    if (!connection)
        return std::unexpected(AudioCaptureError{Kind::serverUnavailable, connection.error()});
    std::string name;
    SourceLookup source;
    Kind missingKind = Kind::deviceUnavailable;
    {
        const PulseConnection::Lock lock(**connection);
        if (sourceName) {
            name = *sourceName;
            source = lookUpSource(**connection, name);
        } else {
            // A monitor as the default would record what the speakers play, not a voice.
            missingKind = Kind::noDefaultDevice;
            if (const auto fallback = defaultSourceName(**connection)) {
                name = *fallback;
                source = lookUpSource(**connection, name);
            }
        }
    }
    if (!source.found || source.isMonitor)
        return std::unexpected(AudioCaptureError{missingKind, {}});

    auto capture = std::make_unique<PulseMicrophoneCapture>(std::move(*connection), format, source.description);
    if (auto connected = capture->connectStream(name, missingKind); !connected)
        return std::unexpected(connected.error());
    return capture;
}

} // namespace pal
