#pragma once
// SIGTERM and SIGINT (a session ending, a kill, Ctrl+C in a terminal) become a call on the main
// thread, so the program quits the way its Quit command does instead of dying mid-recording. A quit
// that hasn't ended the program once the grace time has passed, or a second signal, is overdue: the
// program must end now, whatever still runs (a recording's package is recovered at the next launch).
#include <QObject>

#include <chrono>
#include <functional>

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
    std::function<void()> m_onSignal;
    std::function<void()> m_onOverdue;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_grace = nullptr;
};

} // namespace pal
