#pragma once
// The caption the drawing benchmarks put on their frames: large semibold white text on a dark,
// rounded, translucent plate.

#include "project/MediaOverlay.h"

#include <string>

namespace pal::bench {

inline MediaOverlay captionOverlay(std::string text, NormalizedRect frame, double duration)
{
    OverlayTextStyle style;
    style.text = std::move(text);
    style.fontSize = 44;
    style.weight = OverlayTextWeight::semibold;
    style.alignment = OverlayTextAlignment::center;
    style.textColor = {1, 1, 1, 1};
    style.backgroundColor = {0.08, 0.08, 0.12, 0.8};
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.frame = frame;
    overlay.cornerRadius = 14;
    overlay.duration = duration;
    overlay.effect = OverlayEffect{OverlayEffect::Text{style}};
    return overlay;
}

} // namespace pal::bench
