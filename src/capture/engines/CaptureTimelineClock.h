#pragma once
// The one time base of a recording. Paused stretches are left out: a time inside an open pause maps
// to nothing (the sample or event is dropped), and a later time moves back by the length of all
// closed pauses, so the recorded files and event lists have no gaps.
//
// Shared by the writers' threads, the trackers and the main thread; every operation holds the lock
// for its whole read and write and calls nothing else while holding it.

#include "capture/engines/HostTime.h"

#include <mutex>
#include <optional>

namespace pal {

class CaptureTimelineClock {
public:
    explicit CaptureTimelineClock(HostTimeSource timeSource = monotonicNow);

    HostTime now() const { return m_timeSource(); }

    // Opens a pause; a second pause keeps the first start.
    void pause(HostTime now);
    void pause() { pause(now()); }
    // Closes the open pause, adding its length (never a negative one); without a pause nothing changes.
    void resume(HostTime now);
    void resume() { resume(now()); }

    // A host time on the recording's timeline, or nothing when it falls into the open pause.
    std::optional<HostTime> mapped(HostTime time) const;
    // Where a recording that ends at `time` ends on its timeline: a time inside the open pause (a stop
    // pauses the clock first) ends it where the pause began.
    HostTime mappedEnd(HostTime time) const;

    // Recorded seconds since the origin (a mapped time); holds still while paused, never negative.
    double elapsed(HostTime origin, HostTime now) const;
    double elapsed(HostTime origin) const { return elapsed(origin, now()); }

private:
    HostTimeSource m_timeSource;
    mutable std::mutex m_lock;
    std::optional<HostTime> m_pauseStart;
    HostTime m_accumulated;
};

} // namespace pal
