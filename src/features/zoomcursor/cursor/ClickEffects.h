#pragma once
// How a recorded click looks: the cursor briefly shrinks and springs back, and white rings expand
// at the click. Both are functions of the seconds elapsed since the click.

#include "project/CursorSettings.h"

#include <vector>

namespace pal {

// Seconds a click reaction lasts; 0 for off.
double clickReactionLifetimeSeconds(CursorClickReactionLevel level);
// Factor for the drawn cursor's size; 1 outside the reaction (and for a click still to come).
double clickReactionScale(CursorClickReactionLevel level, double elapsedSeconds);

// One ring to stroke in white, centred on the click; sizes in points.
struct ClickEffectRing {
    double diameter = 0;
    double opacity = 0;
    double lineWidth = 0;

    // Seconds the rings of an effect stay visible; 0 for none.
    static double lifetimeSeconds(ClickVisualEffect effect);
    // The rings to draw, in ring order; empty when nothing is drawn.
    static std::vector<ClickEffectRing> rings(ClickVisualEffect effect, double elapsedSeconds);

    bool operator==(const ClickEffectRing&) const = default;
};

} // namespace pal
