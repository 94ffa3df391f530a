#pragma once
// Samples the pointer at a steady rate while a screen recording runs: where it is relative to the
// recorded area, which cursor shape shows, and the moments the left button goes down. Samples are
// stamped with the recording clock, so paused stretches leave none, and are kept relative to the
// recording's origin (the first video frame) once that is known.

#include "capture/engines/CaptureTimelineClock.h"
#include "capture/sources/CaptureSource.h"
#include "platform/input/PointerSampler.h"
#include "project/CursorEvent.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pal {

// The recorded cursor type of a cursor the desktop names; an unnamed cursor is the arrow.
CursorType resolveCursorType(const std::optional<std::string>& cursorName);

class CursorTracker {
public:
    static constexpr double defaultSampleInterval = 1.0 / 60.0;

    // sourceRect: the recorded area in the global display space (points), the pointer's space.
    CursorTracker(SourceRect sourceRect, double sampleInterval, std::shared_ptr<CaptureTimelineClock> timelineClock,
                  std::unique_ptr<PointerSampler> sampler);
    ~CursorTracker();
    CursorTracker(const CursorTracker&) = delete;
    CursorTracker& operator=(const CursorTracker&) = delete;

    // Also appends the events, once timed, to a journal file that a recording which never finishes
    // keeps; flushed about once a second. Call before start(); false (and logged) when the file
    // can't be opened, and the tracker then records without it.
    bool journalTo(const std::filesystem::path& file);
    // Starts sampling on the tracker's own thread; called once.
    void start();
    // Seconds on the recording clock of the first video frame; only the first call counts.
    void setOrigin(double seconds);
    // Stops sampling and returns the events timed from the origin, in time order (none without an origin).
    std::vector<CursorEvent> stop();

    // One sample, as the thread takes it each tick; public for tests that drive it by hand.
    void sampleOnce();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace pal
