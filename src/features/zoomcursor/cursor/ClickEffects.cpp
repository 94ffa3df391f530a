#include "features/zoomcursor/cursor/ClickEffects.h"

#include "project/ScreenProjection.h"

#include <algorithm>
#include <array>

namespace pal {
namespace {

// The reaction reaches its lowest scale at this share of its lifetime.
constexpr double reactionTurnShare = 0.4;

double reactionDepth(CursorClickReactionLevel level)
{
    switch (level) {
    case CursorClickReactionLevel::off:
        return 1;
    case CursorClickReactionLevel::subtle:
        return 0.90;
    case CursorClickReactionLevel::standard:
        return 0.83;
    case CursorClickReactionLevel::strong:
        return 0.72;
    }
    return 1;
}

constexpr std::array<double, 3> rippleStartSeconds{0, 0.16, 0.32};

} // namespace

double clickReactionLifetimeSeconds(CursorClickReactionLevel level)
{
    switch (level) {
    case CursorClickReactionLevel::off:
        return 0;
    case CursorClickReactionLevel::subtle:
        return 0.24;
    case CursorClickReactionLevel::standard:
        return 0.32;
    case CursorClickReactionLevel::strong:
        return 0.42;
    }
    return 0;
}

double clickReactionScale(CursorClickReactionLevel level, double elapsedSeconds)
{
    const double lifetime = clickReactionLifetimeSeconds(level);
    if (level == CursorClickReactionLevel::off || !(elapsedSeconds >= 0) || elapsedSeconds >= lifetime)
        return 1;
    const double m = reactionDepth(level);
    const double p = elapsedSeconds / lifetime;
    if (p < reactionTurnShare)
        return 1 - (1 - m) * smootherstep(p / reactionTurnShare);
    return m + (1 - m) * smootherstep((p - reactionTurnShare) / (1 - reactionTurnShare));
}

double ClickEffectRing::lifetimeSeconds(ClickVisualEffect effect)
{
    switch (effect) {
    case ClickVisualEffect::none:
        return 0;
    case ClickVisualEffect::circle:
        return 0.45;
    case ClickVisualEffect::ripple:
        return 0.7;
    case ClickVisualEffect::shockwave:
        return 0.38;
    }
    return 0;
}

std::vector<ClickEffectRing> ClickEffectRing::rings(ClickVisualEffect effect, double t)
{
    const double lifetime = lifetimeSeconds(effect);
    if (!(t >= 0) || t >= lifetime)
        return {};
    switch (effect) {
    case ClickVisualEffect::none:
        return {};
    case ClickVisualEffect::circle: {
        const double p = t / lifetime;
        return {{12 + 26 * p, 1 - p, 2}};
    }
    case ClickVisualEffect::ripple: {
        std::vector<ClickEffectRing> out;
        for (double s : rippleStartSeconds) {
            const double window = lifetime - s;
            const double q = (t - s) / (window > 0.01 ? window : 0.01);
            if (q >= 0 && q < 1)
                out.push_back({10 + 42 * q, 0.85 * (1 - q), 1.8});
        }
        return out;
    }
    case ClickVisualEffect::shockwave: {
        const double p = t / lifetime;
        return {{8 + 54 * p, (1 - p) * (1 - p), 5 - 3 * p}};
    }
    }
    return {};
}

} // namespace pal
