#include "app/shell/QuitSignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace pal {

namespace {

int signalSockets[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; a full socket already holds a pending wake-up.
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, std::function<void()> onOverdue, std::chrono::milliseconds graceTime,
                         QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)), m_onOverdue(std::move(onOverdue)), m_grace(new QTimer(this))
{
    m_grace->setSingleShot(true);
    m_grace->setInterval(graceTime);
    connect(m_grace, &QTimer::timeout, this, [this] {
        if (m_onOverdue)
            m_onOverdue();
    });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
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
    for (int& socket : signalSockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

} // namespace pal
