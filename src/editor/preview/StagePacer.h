#pragma once
// The stage's pace while the editor plays: a call at a steady rate, on slots counted from the start,
// so that timer rounding and a late call neither speed the pace up nor slow it down on average. A
// slot that passed while a call ran is skipped, never made up for.
//
// Main thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

namespace pal {

class StagePacer : public QObject {
public:
    StagePacer(std::function<void()> call, QObject* parent = nullptr);

    // Calls per second; takes effect from the next call.
    void setRate(double callsPerSecond);
    double rate() const { return m_rate; }
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // The wait from `elapsed` (since the start) to the next slot of a `period`, in whole milliseconds
    // rounded up, and that slot's number.
    struct Next {
        std::chrono::milliseconds wait;
        std::int64_t slot;
    };
    static Next nextSlot(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds period, std::int64_t lastSlot);

private:
    void arm();
    void fire();

    std::function<void()> m_call;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_rate = 60;
    std::int64_t m_slot = 0;
    bool m_running = false;
};

} // namespace pal
