#pragma once
// SIGTERM and SIGINT (a session ending, a kill, Ctrl+C in a terminal) become a call on the main
// thread, so the program quits the way its Quit command does instead of dying mid-recording.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace pal {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // One watcher per process.
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pal
