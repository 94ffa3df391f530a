#pragma once
// Collects pointer samples during a recording. Samples that arrive before the first screen frame
// wait until that frame's time is known; then every sample is timed from it. Not thread-safe: the
// pointer tracker uses it from one queue.

#include "project/CursorEvent.h"

#include <optional>
#include <vector>

namespace pal {

struct CursorEventBuffer {
    struct PendingSample {
        double raw = 0; // seconds on the recording clock
        CursorEvent event;

        bool operator==(const PendingSample&) const = default;
    };

    std::optional<double> origin;
    std::vector<PendingSample> pending;
    std::vector<CursorEvent> finalized; // timed from origin, in arrival order

    // The event's own timestamp is ignored; rawTime is the sample's time on the recording clock.
    void append(const CursorEvent& event, double rawTime);
    // Only the first call counts.
    void setOrigin(double time);
};

} // namespace pal
