#pragma once
// The one time base of a recording. Paused stretches are left out: a time inside a pause, open or
// closed, maps to nothing (the sample or event is dropped), and a later time moves back by the
// length of the pauses before it, so the recorded files and event lists have no gaps. The pauses are
// kept, not just their sum: a writer may handle a sample only after the pause that follows it, or
// the one it fell into, has closed.
//
// Shared by the writers' threads, the trackers and the main thread; every operation holds the lock
// for its whole read and write and calls nothing else while holding it.

#include "capture/engines/HostTime.h"

#include <mutex>
#include <optional>
#include <vector>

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

    // A host time on the recording's timeline, or nothing when it falls into a pause.
    std::optional<HostTime> mapped(HostTime time) const;
    // For what was taken at some moment between `earliest` and `latest` (a picture asked for at one
    // time and handed over at the other): `latest` on the timeline, or nothing when a pause touches
    // that stretch, since the content may then come from inside the pause.
    std::optional<HostTime> mappedSpan(HostTime earliest, HostTime latest) const;
    // Where a recording that ends at `time` ends on its timeline: a time inside a pause (a stop pauses
    // the clock first) ends it where the pause began.
    HostTime mappedEnd(HostTime time) const;

    // Recorded seconds since the origin (a mapped time); holds still while paused, never negative.
    double elapsed(HostTime origin, HostTime now) const;
    double elapsed(HostTime origin) const { return elapsed(origin, now()); }

private:
    struct Pause {
        HostTime start;
        HostTime end;
    };
    // Under the lock: the length of the closed pauses that ended by `time`, and whether a pause, open
    // or closed, touches the stretch from `earliest` to `latest`.
    HostTime pausedBefore(HostTime time) const;
    bool inPause(HostTime earliest, HostTime latest) const;

    HostTimeSource m_timeSource;
    mutable std::mutex m_lock;
    std::optional<HostTime> m_pauseStart;
    std::vector<Pause> m_pauses; // closed, in order; a few per recording
    HostTime m_accumulated;      // their total length
};

} // namespace pal
