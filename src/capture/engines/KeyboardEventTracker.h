#pragma once
// Records the key presses of the session while a screen recording runs, when the user asked for it.
// Each press gets its time on the recording clock, its key code and label and the modifiers held.
// Presses while paused or before the first video frame are dropped (and logged), never kept for later.

#include "capture/engines/CaptureTimelineClock.h"
#include "platform/input/KeyMonitor.h"
#include "project/KeyboardEvent.h"

#include <filesystem>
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

    // Also appends each recorded press at once to a journal file (readable by its owner only) that
    // a recording which never finishes keeps. Call before start(); false (and logged) when the file
    // can't be opened, and the tracker then records without it.
    bool journalTo(const std::filesystem::path& file);
    // The program's own recording shortcuts: their presses command the recorder and are not part of
    // what is recorded. Call before start().
    void leaveOut(std::vector<KeyCombination> combinations);
    // Starts observing; a failure is only logged and the tracker then records nothing.
    void start();
    // Seconds on the recording clock of the first video frame; a later call replaces it.
    void setOrigin(double seconds);
    // Stops observing and returns the presses in the order they were recorded.
    std::vector<KeyboardEvent> stop();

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
