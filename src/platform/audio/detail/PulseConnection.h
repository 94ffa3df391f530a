#pragma once
// One connection to the sound server with its own event thread (libpulse's threaded main loop).
// Everything that touches the context or its streams holds the loop's lock; the loop's callbacks
// already hold it. Only the audio layer includes this header.

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace pal::pulse {

// How long a connection or a question to the server may take before we give up on it.
inline constexpr std::chrono::milliseconds serverTimeout{3000};

class PulseConnection {
public:
    // Connects within the timeout, or says why it can't. Never starts a server.
    static std::expected<std::unique_ptr<PulseConnection>, std::string> open(const std::string& clientName,
                                                                             std::chrono::milliseconds timeout);
    // Ends the event thread first, so no callback runs once the destructor has begun; streams must be
    // released (under the lock) before.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* loop() const { return m_loop; }
    bool isEventThread() const { return pa_threaded_mainloop_in_thread(m_loop) != 0; }

    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : m_loop(connection.m_loop) { pa_threaded_mainloop_lock(m_loop); }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    // Wakes every waitUntil(); callbacks that change what a waiter looks at call it.
    void signal() const { pa_threaded_mainloop_signal(m_loop, 0); }
    // With the lock held: waits until done() holds or the timeout passes; false on time-out.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;
    // With the lock held: runs an operation to its end; false when it couldn't be sent or timed out.
    // The operation's callback must call signal().
    bool await(pa_operation* operation, std::chrono::milliseconds timeout) const;

    // Called on the event thread, once, when the server goes away. Set before anything can fail.
    void setOnLost(std::function<void()> handler) { m_onLost = std::move(handler); }
    bool isLost() const { return m_lost; }

private:
    PulseConnection() = default;

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::function<void()> m_onLost;
    bool m_lost = false; // event thread, or with the lock
};

// Text of the context's last error.
std::string lastError(pa_context* context);

} // namespace pal::pulse
