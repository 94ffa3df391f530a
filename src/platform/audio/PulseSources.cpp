#include "platform/audio/PulseSources.h"

#include "platform/audio/detail/PulseConnection.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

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
                    l.connection->signal();
                    return;
                }
                PulseAudioClient client;
                client.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
                client.name = property(info->proplist, PA_PROP_APPLICATION_NAME);
                if (const std::string pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID); !pid.empty())
                    client.processID = std::strtoll(pid.c_str(), nullptr, 10);
                l.clients.push_back(std::move(client));
            },
            &listing),
        timeout);
    if (!answered)
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(listing.clients);
}

struct PulseSourceWatch::State {
    std::function<void()> onChange;
    std::unique_ptr<PulseConnection> connection;
    bool watching = false;
};

PulseSourceWatch::PulseSourceWatch(std::function<void()> onChange) : m_state(std::make_unique<State>())
{
    m_state->onChange = std::move(onChange);
    auto connection = PulseConnection::open("Pallastrome device watch", pulse::serverTimeout);
    if (!connection)
        return;
    m_state->connection = std::move(*connection);
    const PulseConnection::Lock lock(*m_state->connection);
    pa_context* context = m_state->connection->context();
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* user) {
            const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE &&
                (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE))
                static_cast<State*>(user)->onChange();
        },
        m_state.get());
    struct Subscribed {
        const PulseConnection* connection;
        bool ok = false;
    } subscribed{m_state->connection.get()};
    const bool answered = m_state->connection->await(
        pa_context_subscribe(
            context, PA_SUBSCRIPTION_MASK_SOURCE,
            [](pa_context*, int success, void* user) {
                auto& s = *static_cast<Subscribed*>(user);
                s.ok = success != 0;
                s.connection->signal();
            },
            &subscribed),
        pulse::serverTimeout);
    m_state->watching = answered && subscribed.ok;
}

// The connection's destructor ends its event thread first, so no change is reported once this runs.
PulseSourceWatch::~PulseSourceWatch() = default;

bool PulseSourceWatch::isWatching() const
{
    if (!m_state->connection)
        return false;
    const PulseConnection::Lock lock(*m_state->connection);
    return m_state->watching;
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
