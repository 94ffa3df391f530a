#pragma once
// One piece of a track: a stretch of source placed on the output timeline at a speed, with
// optional per-piece looks. The Clip, Camera and Key Sound tracks are lists of these.

#include "project/CameraStyle.h"
#include "project/CropRegion.h"
#include "project/Json.h"
#include "project/ScreenMotion.h"
#include "project/Uuid.h"

#include <optional>

namespace pal {

// Two instants closer than this touch: pieces meet, a cut is shared, a change is too small to count.
constexpr double touchToleranceSeconds = 0.001;

struct ClipSegment {
    Uuid id;
    double sourceStart = 0;
    double sourceEnd = 0;
    std::optional<double> timelineStart; // absent: laid out sequentially by source position
    double speed = 1;                    // source seconds per timeline second
    std::optional<CameraStyle> cameraStyle;
    std::optional<bool> cameraStyleIsAutomatic;
    std::optional<CropRegion> cropRegion;
    std::optional<ScreenMotion3D> screenMotion3D;
    std::optional<bool> hidesCursor;
    std::optional<double> systemAudioVolume;
    std::optional<double> deviceAudioVolume;
    std::optional<double> microphoneVolume;
    std::optional<bool> linksStartToPrevious;
    std::optional<double> keySoundVolume;
    std::optional<bool> keySoundIsMuted;

    bool operator==(const ClipSegment&) const = default;
};

void readJson(const Json& j, ClipSegment& out);
Json writeJson(const ClipSegment& segment);

} // namespace pal
