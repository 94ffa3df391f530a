#pragma once
// SIGTERM and SIGINT (a session ending, a kill, Ctrl+C in a terminal) become a call on the main
// thread, so the program quits the way its Quit command does instead of dying mid-recording. A quit
// that hasn't ended the program once the grace time has passed, or a second signal, is overdue: the
// program must end now, whatever still runs (a recording's package is recovered at the next launch).
// The main thread hears of both through its event loop. When that loop is stuck, a thread of its own
// ends the program: when the loop hasn't ended twice the grace time after the first signal, or when
// the program still runs the grace time after a later one.
#include <QObject>

#include <chrono>
#include <functional>
#include <thread>

class QSocketNotifier;
class QTimer;

namespace pal {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultGraceTime{1500};

    // One watcher per process.
    QuitSignals(std::function<void()> onSignal, std::function<void()> onOverdue,
                std::chrono::milliseconds graceTime = defaultGraceTime, QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    // Until the owner's stop byte: ends the program when a quit signal's deadline passes.
    void watch() const;

    std::chrono::milliseconds m_graceTime;
    std::function<void()> m_onSignal;
    std::function<void()> m_onOverdue;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_grace = nullptr;
    std::jthread m_watchdog;
};

} // namespace pal
