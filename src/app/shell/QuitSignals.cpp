#include "app/shell/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pal {

namespace {

int signalSockets[2] = {-1, -1};
// The watchdog's own line: a signal writes 1, the owner going away writes 0.
int watchdogSockets[2] = {-1, -1};
std::atomic<bool> eventLoopEnded{false};

constexpr char signalByte = 1;
constexpr char stopByte = 0;

void forwardSignal(int)
{
    // Only async-signal-safe work here; a full socket already holds a pending wake-up.
    [[maybe_unused]] auto written = ::write(signalSockets[0], &signalByte, 1);
    written = ::write(watchdogSockets[0], &signalByte, 1);
}

void closeBoth(int (&sockets)[2])
{
    for (int& socket : sockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, std::function<void()> onOverdue, std::chrono::milliseconds graceTime,
                         QObject* parent)
    : QObject(parent), m_graceTime(graceTime), m_onSignal(std::move(onSignal)), m_onOverdue(std::move(onOverdue)),
      m_grace(new QTimer(this))
{
    m_grace->setSingleShot(true);
    m_grace->setInterval(graceTime);
    connect(m_grace, &QTimer::timeout, this, [this] {
        if (m_onOverdue)
            m_onOverdue();
    });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, watchdogSockets) != 0) {
        closeBoth(signalSockets);
        return;
    }
    eventLoopEnded = false;
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [] { eventLoopEnded = true; });
    m_watchdog = std::jthread([this] { watch(); });
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        ssize_t received = 0;
        for (ssize_t n; (n = ::read(signalSockets[1], bytes, sizeof bytes)) > 0;)
            received += n;
        // Asked again while quitting: no more waiting.
        if (m_grace->isActive() || received > 1) {
            m_grace->stop();
            if (m_onOverdue)
                m_onOverdue();
            return;
        }
        m_grace->start();
        if (m_onSignal)
            m_onSignal();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    if (m_watchdog.joinable()) {
        [[maybe_unused]] const auto written = ::write(watchdogSockets[0], &stopByte, 1);
        m_watchdog.join();
    }
    closeBoth(signalSockets);
    closeBoth(watchdogSockets);
}

void QuitSignals::watch() const
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    int heard = 0;
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd line{watchdogSockets[1], POLLIN, 0};
        const int ready = ::poll(&line, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            char bytes[16];
            for (ssize_t n; (n = ::read(watchdogSockets[1], bytes, sizeof bytes)) > 0;)
                for (ssize_t i = 0; i < n; ++i) {
                    if (bytes[i] == stopByte)
                        return;
                    const Clock::time_point now = Clock::now();
                    deadline = ++heard == 1 ? now + 2 * m_graceTime
                                            : std::min(deadline.value_or(Clock::time_point::max()), now + m_graceTime);
                }
            continue;
        }
        if (deadline && Clock::now() >= *deadline) {
            // After a later signal the program ends at the deadline even when its event loop has.
            if (eventLoopEnded && heard == 1) {
                // The loop is done and the program is finishing its own way (saving an open project).
                deadline.reset();
                continue;
            }
            constexpr char message[] = "Quitting didn't finish in time: the program ends now.\n";
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(0);
        }
    }
}

} // namespace pal
