#include "platform/audio/detail/PulseConnection.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>

namespace pal::pulse {

namespace {

// A waiter looks again at least this often, so its deadline holds even when nothing signals.
constexpr pa_usec_t waitSliceMicroseconds = 10'000;

} // namespace

std::string lastError(pa_context* context)
{
    return pa_strerror(pa_context_errno(context));
}

std::expected<std::unique_ptr<PulseConnection>, std::string> PulseConnection::open(const std::string& clientName,
                                                                                  std::chrono::milliseconds timeout)
{
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_loop = pa_threaded_mainloop_new();
    if (!connection->m_loop)
        return std::unexpected(std::string("Couldn't start talking to the sound server."));
    connection->m_context = pa_context_new(pa_threaded_mainloop_get_api(connection->m_loop), clientName.c_str());
    if (!connection->m_context)
        return std::unexpected(std::string("Couldn't start talking to the sound server."));

    pa_context_set_state_callback(
        connection->m_context,
        [](pa_context* context, void* user) {
            auto* self = static_cast<PulseConnection*>(user);
            const auto state = pa_context_get_state(context);
            if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && !self->m_lost) {
                self->m_lost = true;
                if (self->m_onLost)
                    self->m_onLost();
            }
            self->signal();
        },
        connection.get());
    if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(connection->m_loop) < 0)
        return std::unexpected(std::string("The sound server isn't running."));

    const Lock lock(*connection);
    const auto* context = connection->m_context;
    const bool settled = connection->waitUntil(
        [context] {
            const auto state = pa_context_get_state(const_cast<pa_context*>(context));
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeout);
    if (!settled || pa_context_get_state(connection->m_context) != PA_CONTEXT_READY)
        return std::unexpected(std::string("The sound server isn't running."));
    return connection;
}

PulseConnection::~PulseConnection()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const
{
    const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t(timeout.count()) * 1000;
    while (!done()) {
        const pa_usec_t now = pa_rtclock_now();
        if (now >= deadline)
            return false;
        pa_time_event* wakeUp = pa_context_rttime_new(
            m_context, std::min(deadline, now + waitSliceMicroseconds),
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
                static_cast<const PulseConnection*>(user)->signal();
            },
            const_cast<PulseConnection*>(this));
        pa_threaded_mainloop_wait(m_loop);
        if (wakeUp)
            pa_threaded_mainloop_get_api(m_loop)->time_free(wakeUp);
    }
    return true;
}

bool PulseConnection::await(pa_operation* operation, std::chrono::milliseconds timeout) const
{
    if (!operation)
        return false;
    const bool finished = waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

} // namespace pal::pulse
