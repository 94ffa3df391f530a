#pragma once
// The slow breathing of the recording marks: a level that swings from 0 to 1 and back with an
// ease-in-out curve, 1.15 s each way, for as long as it runs. It steps 30 times a second, which
// is smooth for so slow a change and keeps a recording's always-running marks cheap.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace pal {

class Pulse : public QObject {
public:
    // Repaints `target` on each step; not started.
    explicit Pulse(QWidget* target);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // The level now, 0…1 (0 while stopped).
    double level() const;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace pal
