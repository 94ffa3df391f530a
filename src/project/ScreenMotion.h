#pragma once
// The 3-D pose of the screen card and its motion over one piece.

#include "project/Json.h"

#include <optional>

namespace pal {

struct ScreenMotionPose {
    double tiltX = 0;         // degrees about the horizontal axis, -60...60
    double tiltY = 0;         // degrees about the vertical axis, -60...60
    double spinZ = 0;         // degrees in the canvas plane, -360...360
    double perspective = 0.5; // 0 = eye at 4x the larger canvas side, 1 = at 1.5x
    double scale = 1;         // 0.5...2 about the card's centre
    double offsetX = 0;       // fraction of the canvas width, -0.5...0.5
    double offsetY = 0;       // fraction of the canvas height, -0.5...0.5

    static constexpr ScreenMotionPose identity() { return {}; }

    // Every field limited to its range; a non-finite field takes its lower bound.
    ScreenMotionPose clamped() const;
    // Whether the clamped pose leaves the card where it is (perspective alone does not move it).
    bool isNeutral() const;
    bool isApproximatelyEqual(const ScreenMotionPose& other, double tolerance) const;
    // Linear blend with progress limited to 0...1 (a NaN progress counts as 0); the result is clamped.
    static ScreenMotionPose interpolated(const ScreenMotionPose& from, const ScreenMotionPose& to, double progress);

    bool operator==(const ScreenMotionPose&) const = default;
};

struct ScreenMotion3D {
    ScreenMotionPose startPose;
    ScreenMotionPose endPose;

    static constexpr double joinTolerance = 0.0001;

    // Whether the cut between two neighbouring pieces with these motions can be removed.
    static bool canJoin(const std::optional<ScreenMotion3D>& first, const std::optional<ScreenMotion3D>& second);
    // The motion of the piece left after removing that cut.
    static std::optional<ScreenMotion3D> joined(const std::optional<ScreenMotion3D>& first,
                                                const std::optional<ScreenMotion3D>& second);

    bool operator==(const ScreenMotion3D&) const = default;
};

void readJson(const Json& j, ScreenMotionPose& out);
Json writeJson(const ScreenMotionPose& pose);
void readJson(const Json& j, ScreenMotion3D& out);
Json writeJson(const ScreenMotion3D& motion);

} // namespace pal
