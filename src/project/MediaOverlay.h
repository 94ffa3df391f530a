#pragma once
// One timed layer drawn above the recording: a media file, a highlight, a blur or a text box.

#include "project/Json.h"
#include "project/NormalizedRect.h"
#include "project/OverlayAnimation.h"
#include "project/OverlayEffect.h"
#include "project/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pal {

struct MediaOverlay {
    Uuid id;
    std::string mediaPath; // "media/<file>" for a media overlay, empty for the other kinds
    double startTime = 0;  // timeline seconds
    double duration = 0;   // on screen for startTime <= t < startTime + duration
    NormalizedRect frame;
    double opacity = 1;
    double cornerRadius = 0; // reference points
    std::int64_t zIndex = 0; // higher draws above lower
    std::optional<double> sourceDuration; // length of a video file
    std::optional<OverlayAnimation> animation;
    std::optional<OverlayEffect> effect; // absent: a media overlay

    bool operator==(const MediaOverlay&) const = default;
};

void readJson(const Json& j, MediaOverlay& out);
Json writeJson(const MediaOverlay& overlay);

} // namespace pal
