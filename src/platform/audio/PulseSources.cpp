#include "platform/audio/PulseSources.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <cstdlib>
#include <memory>

namespace pal {

namespace {

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextRelease {
    void operator()(pa_context* context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct OperationRelease {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

// One short-lived connection to the sound server, driven by hand until each question is answered
// or the deadline passes.
class PulseSession {
public:
    explicit PulseSession(std::chrono::milliseconds timeout) : m_deadline(std::chrono::steady_clock::now() + timeout) {}

    std::expected<void, std::string> connect()
    {
        m_loop.reset(pa_mainloop_new());
        if (!m_loop)
            return std::unexpected(std::string("Couldn't start talking to the sound server."));
        m_context.reset(pa_context_new(pa_mainloop_get_api(m_loop.get()), "Pallastrome"));
        if (!m_context || pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return std::unexpected(std::string("The sound server isn't running."));
        const bool ready = iterateUntil([&] {
            const auto state = pa_context_get_state(m_context.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!ready || pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
            return std::unexpected(std::string("The sound server isn't running."));
        return {};
    }

    pa_context* context() const { return m_context.get(); }

    template <class Done>
    bool iterateUntil(Done done)
    {
        while (!done()) {
            if (std::chrono::steady_clock::now() >= m_deadline)
                return false;
            if (pa_mainloop_prepare(m_loop.get(), 50'000) < 0 || pa_mainloop_poll(m_loop.get()) < 0 ||
                pa_mainloop_dispatch(m_loop.get()) < 0)
                return false;
        }
        return true;
    }

private:
    std::chrono::steady_clock::time_point m_deadline;
    // The context goes before its loop.
    std::unique_ptr<pa_mainloop, MainloopFree> m_loop;
    std::unique_ptr<pa_context, ContextRelease> m_context;
};

struct Query {
    PulseSourceList list;
    int pending = 0;
};

std::string property(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : "";
}

} // namespace

std::expected<PulseSourceList, std::string> queryPulseSources(std::chrono::milliseconds timeout)
{
    PulseSession session(timeout);
    if (auto connected = session.connect(); !connected)
        return std::unexpected(connected.error());

    Query query;
    query.pending = 2;
    const std::unique_ptr<pa_operation, OperationRelease> server(pa_context_get_server_info(
        session.context(),
        [](pa_context*, const pa_server_info* info, void* user) {
            auto& q = *static_cast<Query*>(user);
            if (info && info->default_source_name)
                q.list.defaultSourceName = info->default_source_name;
            --q.pending;
        },
        &query));
    const std::unique_ptr<pa_operation, OperationRelease> sources(pa_context_get_source_info_list(
        session.context(),
        [](pa_context*, const pa_source_info* info, int eol, void* user) {
            auto& q = *static_cast<Query*>(user);
            if (eol != 0) {
                --q.pending;
                return;
            }
            if (info)
                q.list.sources.push_back({info->name ? info->name : "", info->description ? info->description : "",
                                          info->monitor_of_sink != PA_INVALID_INDEX});
        },
        &query));
    if (!server || !sources || !session.iterateUntil([&] { return query.pending <= 0; }))
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(query.list);
}

std::expected<std::vector<PulseAudioClient>, std::string> queryPulsePlayingClients(std::chrono::milliseconds timeout)
{
    PulseSession session(timeout);
    if (auto connected = session.connect(); !connected)
        return std::unexpected(connected.error());

    struct Listing {
        std::vector<PulseAudioClient> clients;
        bool done = false;
    } listing;
    const std::unique_ptr<pa_operation, OperationRelease> inputs(pa_context_get_sink_input_info_list(
        session.context(),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
            auto& l = *static_cast<Listing*>(user);
            if (eol != 0) {
                l.done = true;
                return;
            }
            if (!info)
                return;
            PulseAudioClient client;
            client.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
            client.name = property(info->proplist, PA_PROP_APPLICATION_NAME);
            const std::string pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            if (!pid.empty())
                client.processID = std::strtoll(pid.c_str(), nullptr, 10);
            l.clients.push_back(std::move(client));
        },
        &listing));
    if (!inputs || !session.iterateUntil([&] { return listing.done; }))
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(listing.clients);
}

} // namespace pal

namespace pal {

std::expected<void, std::string> probeMicrophone()
{
    const auto list = queryPulseSources();
    if (!list)
        return std::unexpected(list.error());
    for (const auto& source : list->sources)
        if (!source.isMonitor)
            return {};
    return std::unexpected(std::string("No microphone is connected."));
}

} // namespace pal

namespace pal {

struct PulseSourceWatch::State {
    std::function<void()> onChange;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool watching = false;
};

PulseSourceWatch::PulseSourceWatch(std::function<void()> onChange) : m_state(std::make_unique<State>())
{
    State& state = *m_state;
    state.onChange = std::move(onChange);
    state.loop = pa_threaded_mainloop_new();
    if (!state.loop)
        return;
    state.context = pa_context_new(pa_threaded_mainloop_get_api(state.loop), "Pallastrome device watch");
    if (!state.context)
        return;
    pa_context_set_subscribe_callback(
        state.context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* user) {
            const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
                (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE))
                static_cast<State*>(user)->onChange();
        },
        &state);
    pa_context_set_state_callback(
        state.context,
        [](pa_context* context, void* user) {
            auto& s = *static_cast<State*>(user);
            if (pa_context_get_state(context) == PA_CONTEXT_READY) {
                if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
                    pa_operation_unref(op);
                s.watching = true;
            }
            pa_threaded_mainloop_signal(s.loop, 0);
        },
        &state);
    if (pa_context_connect(state.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    pa_threaded_mainloop_start(state.loop);
}

PulseSourceWatch::~PulseSourceWatch()
{
    State& state = *m_state;
    if (state.loop)
        pa_threaded_mainloop_stop(state.loop); // no callback runs after this
    if (state.context) {
        pa_context_disconnect(state.context);
        pa_context_unref(state.context);
    }
    if (state.loop)
        pa_threaded_mainloop_free(state.loop);
}

bool PulseSourceWatch::isWatching() const
{
    if (!m_state->loop)
        return false;
    pa_threaded_mainloop_lock(m_state->loop);
    const bool watching = m_state->watching;
    pa_threaded_mainloop_unlock(m_state->loop);
    return watching;
}

} // namespace pal
