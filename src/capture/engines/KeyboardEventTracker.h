#pragma once
// Records the key presses of the session while a screen recording runs, when the user asked for it.
// Each press gets its time on the recording clock, its key code and label and the modifiers held.
// Presses while paused or before the first video frame are dropped (and logged), never kept for later.

#include "capture/engines/CaptureTimelineClock.h"
#include "platform/input/KeyMonitor.h"
#include "project/KeyboardEvent.h"

#include <functional>
#include <memory>
#include <vector>

namespace pal {

class KeyboardEventTracker {
public:
    using MonitorFactory = std::function<std::expected<std::unique_ptr<KeyMonitor>, std::string>(
        std::function<void(const KeyPress&)>)>;

    explicit KeyboardEventTracker(std::shared_ptr<CaptureTimelineClock> timelineClock, MonitorFactory monitorFactory = {});
    ~KeyboardEventTracker();
    KeyboardEventTracker(const KeyboardEventTracker&) = delete;
    KeyboardEventTracker& operator=(const KeyboardEventTracker&) = delete;

    // Starts observing; a failure is only logged and the tracker then records nothing.
    void start();
    // Seconds on the recording clock of the first video frame; a later call replaces it.
    void setOrigin(double seconds);
    // Stops observing and returns the presses in the order they were recorded.
    std::vector<KeyboardEvent> stop();
    // The presses recorded so far from the `first`-th on: what a journal has not written yet.
    std::vector<KeyboardEvent> eventsSince(std::size_t first) const;

    // One press as the monitor reports it; public for tests that drive the tracker by hand.
    void handleKeyDown(const KeyPress& press);
    // Presses handled so far, recorded or dropped.
    std::size_t handledPresses() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    MonitorFactory m_monitorFactory;
    std::unique_ptr<KeyMonitor> m_monitor;
};

} // namespace pal
