#pragma once
// A one-hour pointer recording at 60 Hz: glides between random targets with rests in between,
// and a left click at the end of some glides.

#include "project/CursorEvent.h"

#include <cmath>
#include <random>
#include <vector>

namespace pal::bench {

inline std::vector<CursorEvent> oneHourPointerPath(unsigned seed = 7)
{
    constexpr int rateHz = 60;
    constexpr int sampleCount = 3600 * rateHz;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CursorEvent> events;
    events.reserve(sampleCount + sampleCount / 60);
    double x = 0.5, y = 0.5, fromX = x, fromY = y, toX = x, toY = y;
    int phaseStart = 0, phaseLength = 1;
    bool moving = false;
    for (int i = 0; i < sampleCount; ++i) {
        if (i - phaseStart >= phaseLength) {
            if (moving && unit(rng) < 0.5)
                events.push_back({double(i) / rateHz, x, y, CursorType::arrow, CursorEventKind::leftClick});
            moving = !moving;
            phaseStart = i;
            phaseLength = int(rateHz * (moving ? 0.3 + unit(rng) : 0.2 + 3 * unit(rng)));
            fromX = x;
            fromY = y;
            toX = unit(rng);
            toY = unit(rng);
        }
        if (moving) {
            const double s = double(i - phaseStart + 1) / phaseLength;
            const double e = s * s * (3 - 2 * s);
            x = fromX + (toX - fromX) * e;
            y = fromY + (toY - fromY) * e;
        }
        events.push_back({double(i) / rateHz, x, y, CursorType::arrow, CursorEventKind::move});
    }
    return events;
}

} // namespace pal::bench
