#include "platform/audio/PulseSources.h"

#include "platform/audio/detail/PulseConnection.h"

#include <pulse/introspect.h>

namespace pal {

namespace {

using pulse::PulseConnection;

struct Query {
    const PulseConnection* connection = nullptr;
    PulseSourceList list;
};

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
