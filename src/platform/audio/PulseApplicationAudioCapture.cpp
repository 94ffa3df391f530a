// What other applications play: every playback stream of the chosen applications is heard on its own
// (a monitor stream tied to that one stream, so nothing else on the same speakers leaks in) and the
// streams are mixed on one timeline. Streams that start later join the mix; streams that end or move
// to other speakers leave it (and come back on their new speakers).
#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/SoundMixGrid.h"
#include "platform/audio/detail/PulseConnection.h"
#include "platform/audio/detail/PulseRecordStream.h"
#include "platform/system/ProcessIdentity.h"
#include "platform/log/AppLog.h"

#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>

#include <charconv>
#include <map>
#include <set>
#include <utility>

namespace pal {

namespace {

using pulse::PulseConnection;
using pulse::PulseRecordStream;
using pulse::serverTimeout;
using Kind = AudioCaptureError::Kind;

// Blocks of the mix leave once every stream has had this long to deliver them, and later while a
// stream that plays hasn't delivered them yet: on a busy machine the server's sound reaches us late,
// and what arrives for a block already out is lost. A stream that delivers nothing for longer than
// the longest wait is left behind.
constexpr std::int64_t mixDelayNs = 100'000'000;
constexpr std::int64_t longestMixDelayNs = 5'000'000'000;
constexpr pa_usec_t tickMicroseconds = 10'000;
constexpr int maxAttempts = 5;

struct PlaybackStream {
    std::uint32_t index = PA_INVALID_INDEX;
    std::optional<int> processID;
    std::optional<std::string> identity; // the owning application's executable name
};

std::optional<int> parseProcessID(const char* text)
{
    if (!text)
        return std::nullopt;
    int value = 0;
    const std::string_view view(text);
    const auto [rest, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || rest != view.data() + view.size() || value <= 0)
        return std::nullopt;
    return value;
}

PlaybackStream describe(const pa_sink_input_info& info)
{
    PlaybackStream stream;
    stream.index = info.index;
    stream.processID = parseProcessID(pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID));
    // The process's own executable where we can see it; what the client says of itself otherwise.
    if (stream.processID)
        stream.identity = executableName(*stream.processID);
    if (!stream.identity)
        if (const char* binary = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY); binary && *binary)
            stream.identity = std::string(binary);
    return stream;
}

bool isRecorded(const PlaybackStream& stream, const ApplicationAudioSelection& selection)
{
    if (stream.processID && *stream.processID == selection.excludedProcessID)
        return false;
    if (!selection.applications)
        return true;
    return stream.identity && selection.applications->contains(*stream.identity);
}

class PulseApplicationAudioCapture final : public AudioCaptureSource {
public:
    PulseApplicationAudioCapture(std::unique_ptr<PulseConnection> connection, ApplicationAudioSelection selection,
                                 AudioCaptureFormat format)
        : m_connection(std::move(connection))
        , m_selection(std::move(selection))
        , m_format(format)
    {
    }

    ~PulseApplicationAudioCapture() override { stop(); }

    void start(AudioCaptureHandlers handlers) override
    {
        const PulseConnection::Lock lock(*m_connection);
        if (m_started || m_stopped)
            return;
        m_started = true;
        m_handlers = std::move(handlers);
        m_connection->setOnLost([this] { fail("The sound server went away: " + pulse::lastError(m_connection->context())); });
        if (m_connection->isLost()) {
            fail("The sound server went away.");
            return;
        }
        m_grid.emplace(m_format.sampleRate, m_format.channelCount, pulse::monotonicNanoseconds(), m_format.sampleRate / 100);

        pa_context* context = m_connection->context();
        pa_context_set_subscribe_callback(
            context,
            [](pa_context*, pa_subscription_event_type_t event, std::uint32_t index, void* user) {
                static_cast<PulseApplicationAudioCapture*>(user)->playbackStreamChanged(event, index);
            },
            this);
        // Subscribed before listing, so a stream that starts in between is seen one way or the other.
        release(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
        release(pa_context_get_sink_input_info_list(context, &PulseApplicationAudioCapture::playbackStreamInfo, this));
        m_timer = pa_context_rttime_new(
            context, pa_rtclock_now() + tickMicroseconds,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
                static_cast<PulseApplicationAudioCapture*>(user)->tick();
            },
            this);
    }

    void stop() override
    {
        if (!m_connection)
            return;
        {
            const PulseConnection::Lock lock(*m_connection);
            if (m_started && !m_stopped && m_grid) {
                // What was heard up to now is still on its way: wait for it, then hand all of it over.
                const std::int64_t stopAt = pulse::monotonicNanoseconds();
                m_connection->waitUntil([&] { return m_failed || mixedUntil(pulse::monotonicNanoseconds()) >= stopAt; },
                                        std::chrono::milliseconds(longestMixDelayNs / 1'000'000 + 100));
                deliver(m_grid->take(stopAt));
                if (m_grid->lateFrames() > 0)
                    AppLog::info(LogCategory::audio, "System audio: %{public}s frames arrived too late for the recording",
                                 {std::to_string(m_grid->lateFrames())});
            }
            m_stopped = true;
            if (m_timer) {
                pa_threaded_mainloop_get_api(m_connection->loop())->time_free(m_timer);
                m_timer = nullptr;
            }
            pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
            m_streams.clear();
        }
        m_connection.reset(); // ends the event thread: no handler runs after this
    }

    std::string description() const override { return "system audio"; }

private:
    static void release(pa_operation* operation)
    {
        if (operation)
            pa_operation_unref(operation);
    }

    // The callbacks below run on the event thread.

    static void playbackStreamInfo(pa_context*, const pa_sink_input_info* info, int eol, void* user)
    {
        if (eol == 0 && info)
            static_cast<PulseApplicationAudioCapture*>(user)->consider(*info);
    }

    void playbackStreamChanged(pa_subscription_event_type_t event, std::uint32_t index)
    {
        if (m_stopped || (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            return;
        if ((event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
            m_ended.insert(index);
            m_corked.erase(index);
            return;
        }
        // New, or changed (it may have moved to other speakers, which ends our stream of it).
        release(pa_context_get_sink_input_info(m_connection->context(), index, &PulseApplicationAudioCapture::playbackStreamInfo, this));
    }

    void consider(const pa_sink_input_info& info)
    {
        if (m_stopped || m_failed)
            return;
        // A paused stream delivers nothing, and nothing is waited for from it.
        if (info.corked)
            m_corked.insert(info.index);
        else
            m_corked.erase(info.index);
        if (const auto existing = m_streams.find(info.index); existing != m_streams.end()) {
            if (PA_STREAM_IS_GOOD(existing->second->state()) && !m_ended.contains(info.index))
                return;
            dropStream(info.index);
        }
        if (!isRecorded(describe(info), m_selection) || ++m_attempts[info.index] > maxAttempts)
            return;
        PulseRecordStream::Handlers handlers;
        const std::uint32_t index = info.index;
        handlers.onFrames = [this, index](std::int64_t timeNs, std::span<const float> frames) {
            if (!m_stopped && m_grid)
                m_grid->add(int(index), timeNs, frames);
        };
        // Ended by the server: the application stopped playing or moved to other speakers. Looked at
        // again on the next tick, not here, since the stream is still inside its own callback.
        handlers.onEnded = [this, index](const std::string&) { m_ended.insert(index); };
        auto stream = PulseRecordStream::connect(*m_connection, {"Pallastrome system audio", {}, index, false}, m_format,
                                                 std::move(handlers));
        if (stream)
            m_streams[index] = std::move(*stream);
    }

    void dropStream(std::uint32_t index)
    {
        m_streams.erase(index);
        m_ended.erase(index);
        if (m_grid)
            m_grid->forget(int(index));
    }

    void tick()
    {
        if (m_stopped || !m_grid)
            return;
        for (const std::uint32_t index : std::exchange(m_ended, {})) {
            if (!m_streams.contains(index))
                continue;
            dropStream(index);
            // Still there on other speakers? Then it comes back.
            release(pa_context_get_sink_input_info(m_connection->context(), index, &PulseApplicationAudioCapture::playbackStreamInfo, this));
        }
        deliver(m_grid->take(mixedUntil(pulse::monotonicNanoseconds())));
        pa_context_rttime_restart(m_connection->context(), m_timer, pa_rtclock_now() + tickMicroseconds);
    }

    // How far the mix may leave at `now`: every playing stream has delivered up to there, or has had
    // the longest wait for it.
    std::int64_t mixedUntil(std::int64_t now) const
    {
        std::set<int> playing;
        for (const auto& [index, stream] : m_streams)
            if (!m_corked.contains(index) && !m_ended.contains(index))
                playing.insert(int(index));
        return m_grid->takeableUntil(now, playing, mixDelayNs, longestMixDelayNs);
    }

    void deliver(std::vector<SoundMixGrid::Block> blocks)
    {
        if (!m_handlers.onChunk || m_failed)
            return;
        for (auto& block : blocks)
            m_handlers.onChunk(CapturedAudioChunk{block.timeNs, m_format.channelCount, m_format.sampleRate, std::move(block.interleaved)});
    }

    void fail(const std::string& reason)
    {
        if (m_stopped || m_failed)
            return;
        m_failed = true;
        if (m_handlers.onFailure)
            m_handlers.onFailure(reason);
    }

    std::unique_ptr<PulseConnection> m_connection;
    ApplicationAudioSelection m_selection;
    AudioCaptureFormat m_format;
    AudioCaptureHandlers m_handlers;
    std::optional<SoundMixGrid> m_grid;
    std::map<std::uint32_t, std::unique_ptr<PulseRecordStream>> m_streams; // by playback stream
    std::set<std::uint32_t> m_ended;
    std::set<std::uint32_t> m_corked;
    std::map<std::uint32_t, int> m_attempts; // a stream that can't be heard isn't tried forever
    pa_time_event* m_timer = nullptr;
    bool m_started = false;
    bool m_stopped = false;
    bool m_failed = false;
};

struct StreamListing {
    const PulseConnection* connection = nullptr;
    std::vector<PlaybackStream> streams;
};

// With the lock held.
std::vector<PlaybackStream> listPlaybackStreams(const PulseConnection& connection)
{
    StreamListing listing{&connection, {}};
    connection.await(pa_context_get_sink_input_info_list(
                         connection.context(),
                         [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                             auto& l = *static_cast<StreamListing*>(user);
                             if (eol == 0 && info)
                                 l.streams.push_back(describe(*info));
                             else
                                 l.connection->signal();
                         },
                         &listing),
                     serverTimeout);
    return listing.streams;
}

} // namespace

AudioCaptureResult openApplicationAudioCapture(const ApplicationAudioSelection& selection, AudioCaptureFormat format)
{
    auto connection = PulseConnection::open("Pallastrome", serverTimeout);
    if (!connection)
        return std::unexpected(AudioCaptureError{Kind::serverUnavailable, connection.error()});
    if (selection.applications) {
        // Running means a process of that program, or a sound stream that says it is one.
        bool running = false;
        for (const auto& name : runningExecutableNames())
            running = running || selection.applications->contains(name);
        if (!running) {
            const PulseConnection::Lock lock(**connection);
            for (const auto& stream : listPlaybackStreams(**connection))
                running = running || isRecorded(stream, selection);
        }
        if (!running)
            return std::unexpected(AudioCaptureError{Kind::noMatchingApplication, {}});
    }
    return std::make_unique<PulseApplicationAudioCapture>(std::move(*connection), selection, format);
}

} // namespace pal
