#include "platform/audio/PulseSources.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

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

struct Query {
    PulseSourceList list;
    int pending = 0;
};

} // namespace

std::expected<PulseSourceList, std::string> queryPulseSources(std::chrono::milliseconds timeout)
{
    const std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    if (!loop)
        return std::unexpected(std::string("Couldn't start talking to the sound server."));
    const std::unique_ptr<pa_context, ContextRelease> context(pa_context_new(pa_mainloop_get_api(loop.get()), "Pallastrome"));
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::unexpected(std::string("The sound server isn't running."));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto iterateUntil = [&](auto done) -> bool {
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (pa_mainloop_prepare(loop.get(), 50'000) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
                pa_mainloop_dispatch(loop.get()) < 0)
                return false;
        }
        return true;
    };

    const bool ready = iterateUntil([&] {
        const auto state = pa_context_get_state(context.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!ready || pa_context_get_state(context.get()) != PA_CONTEXT_READY)
        return std::unexpected(std::string("The sound server isn't running."));

    Query query;
    query.pending = 2;
    const std::unique_ptr<pa_operation, OperationRelease> server(pa_context_get_server_info(
        context.get(),
        [](pa_context*, const pa_server_info* info, void* user) {
            auto& q = *static_cast<Query*>(user);
            if (info && info->default_source_name)
                q.list.defaultSourceName = info->default_source_name;
            --q.pending;
        },
        &query));
    const std::unique_ptr<pa_operation, OperationRelease> sources(pa_context_get_source_info_list(
        context.get(),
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
    if (!server || !sources || !iterateUntil([&] { return query.pending <= 0; }))
        return std::unexpected(std::string("The sound server didn't answer."));
    return std::move(query.list);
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
