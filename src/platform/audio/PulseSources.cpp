#include "platform/audio/PulseSources.h"

#include "platform/audio/detail/PulseConnection.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <cstdlib>

namespace pal {

namespace {

using pulse::PulseConnection;

struct Query {
    const PulseConnection* connection = nullptr;
    PulseSourceList list;
};

std::string property(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : "";
}

} // namespace

std::expected<PulseSourceList, std::string> queryPulseSources(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    };
    auto connection = PulseConnection::open("Pallastrome", timeout);
    if (!connection)
        return std::unexpected(connection.error());

    const PulseConnection::Lock lock(**connection);
    Query query{connection->get(), {}};
    const bool answered = (*connection)->await(pa_context_get_server_info(
                                                   (*connection)->context(),
                                                   [](pa_context*, const pa_server_info* info, void* user) {
                                                       auto& q = *static_cast<Query*>(user);
                                                       if (info && info->default_source_name)
                                                           q.list.defaultSourceName = info->default_source_name;
                                                       q.connection->signal();
                                                   },
                                                   &query),
                                               left())
        && (*connection)->await(pa_context_get_source_info_list(
                                    (*connection)->context(),
                                    [](pa_context*, const pa_source_info* info, int eol, void* user) {
                                        auto& q = *static_cast<Query*>(user);
                                        if (eol == 0 && info)
                                            q.list.sources.push_back({info->name ? info->name : "",
                                                                      info->description ? info->description : "",
                                                                      info->monitor_of_sink != PA_INVALID_INDEX});
                                        else
                                            q.connection->signal();
                                    },
                                    &query),
                                left());
    if (!answered)
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(query.list);
}

std::expected<std::vector<PulseAudioClient>, std::string> queryPulsePlayingClients(std::chrono::milliseconds timeout)
{
    auto connection = PulseConnection::open("Pallastrome", timeout);
    if (!connection)
        return std::unexpected(connection.error());
    struct Listing {
        const PulseConnection* connection = nullptr;
        std::vector<PulseAudioClient> clients;
    } listing{connection->get(), {}};
    const PulseConnection::Lock lock(**connection);
    const bool answered = (*connection)->await(
        pa_context_get_sink_input_info_list(
            (*connection)->context(),
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                auto& l = *static_cast<Listing*>(user);
                if (eol != 0 || !info) {
                    if (eol != 0)
                        l.connection->signal();
                    return;
                }
                PulseAudioClient client;
                client.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                client.name = property(info->proplist, PA_PROP_APPLICATION_NAME);
                const std::string pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
                if (!pid.empty())
                    client.processID = std::strtoll(pid.c_str(), nullptr, 10);
                l.clients.push_back(std::move(client));
            },
            &listing),
        timeout);
    if (!answered)
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(listing.clients);
}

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
