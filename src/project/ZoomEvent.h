#pragma once
// A zoom region: the view zooms in from the full frame to `scale` and back, between `start` and
// `end` on the recording's source time line. Optional fields stay absent as read; the
// effective*() accessors give how the zoom engine reads them.

#include "project/EnumRawValue.h"
#include "project/Json.h"
#include "project/Uuid.h"

#include <optional>
#include <vector>

namespace pal {

enum class ZoomCenterSpace { source, canvas };
enum class ZoomTrackingMode { cursor, region, followLine, threshold };

template <>
struct EnumRawValues<ZoomCenterSpace> {
    static constexpr std::array<std::string_view, 2> values{"source", "canvas"};
};
template <>
struct EnumRawValues<ZoomTrackingMode> {
    static constexpr std::array<std::string_view, 4> values{"cursor", "region", "followLine", "threshold"};
};

// A point of a drawn zoom path, in fractions of the region's centre space.
struct ZoomLinePoint {
    double x = 0;
    double y = 0;
    double progress = 0; // share of the path's length, 0 at the first point

    bool operator==(const ZoomLinePoint&) const = default;
};

struct ZoomEvent {
    Uuid id;
    double start = 0; // seconds of source time
    double peak = 0;  // full zoom, the middle of the hold
    double end = 0;
    double scale = 1; // magnification at full zoom
    double centerX = 0.5;
    double centerY = 0.5;
    bool isAutomatic = false; // generated from recorded clicks
    std::optional<ZoomTrackingMode> trackingMode;
    std::optional<ZoomCenterSpace> centerSpace;
    std::optional<double> holdDuration;
    std::optional<std::vector<ZoomLinePoint>> linePoints; // an empty list is not an absent one
    std::optional<double> motionBlurIntensity;
    std::optional<double> edgeSnap; // share of the zoomed frame the view may reach past the edge

    static constexpr double defaultEdgeSnap = 0.25;
    static constexpr double maximumEdgeSnap = 0.45;

    ZoomTrackingMode effectiveTrackingMode() const { return trackingMode.value_or(ZoomTrackingMode::region); }
    // Pointer-following modes always work on the recorded screen.
    ZoomCenterSpace effectiveCenterSpace() const;
    double effectiveHoldDuration() const;        // 0...
    double effectiveMotionBlurIntensity() const; // 0...1
    double effectiveEdgeSnap() const;            // 0...0.45

    bool operator==(const ZoomEvent&) const = default;
};

void readJson(const Json& j, ZoomLinePoint& out);
Json writeJson(const ZoomLinePoint& point);
void readJson(const Json& j, ZoomEvent& out);
Json writeJson(const ZoomEvent& zoom);

} // namespace pal
