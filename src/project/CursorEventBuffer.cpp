#include "project/CursorEventBuffer.h"

#include <cmath>

namespace pal {

void CursorEventBuffer::append(const CursorEvent& event, double rawTime)
{
    // A sample without a usable time would later make the whole pointer file unwritable.
    if (!std::isfinite(rawTime))
        return;
    if (!origin) {
        pending.push_back({rawTime, event});
        return;
    }
    if (*origin > rawTime)
        return;
    CursorEvent timed = event;
    timed.timestamp = rawTime - *origin;
    finalized.push_back(timed);
}

void CursorEventBuffer::setOrigin(double time)
{
    if (origin || !std::isfinite(time))
        return;
    origin = time;
    for (const auto& sample : pending) {
        if (sample.raw < time)
            continue;
        CursorEvent timed = sample.event;
        timed.timestamp = sample.raw - time;
        finalized.push_back(timed);
    }
    pending.clear();
}

} // namespace pal
