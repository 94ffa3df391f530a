#pragma once
// Camera pieces that put the camera full screen wherever the speaker talks for a while without
// touching the pointer. Inputs are the recorded pointer events and the microphone's loudness per
// 0.05 s window; every function here is pure (only the pieces' ids are new random ones).

#include "project/CameraStyle.h"
#include "project/ClipSegment.h"
#include "project/CursorEvent.h"

#include <span>
#include <vector>

namespace pal {

struct TimeInterval {
    double start = 0; // source seconds
    double end = 0;
    bool operator==(const TimeInterval&) const = default;
};

namespace idle_stretch {
inline constexpr double windowSeconds = 0.05;
// Pauses of at most this many windows (1.5 s) between voiced windows count as speech.
inline constexpr std::size_t maximumBridgedWindows = 30;
// The pointer counts as idle from this long after each activity.
inline constexpr double idleDelaySeconds = 1.25;
// A move at least this far (in source fractions) from the last reference point is activity.
inline constexpr double activityDistance = 0.003;
// Talking-idle stretches shorter than this are dropped.
inline constexpr double minimumStretchSeconds = 5.0;
inline constexpr double pieceTolerance = 1e-6;
} // namespace idle_stretch

// Runs of voiced windows, short pauses bridged, clipped to the trim range, in order.
std::vector<TimeInterval> speechIntervals(std::span<const float> rms, double noiseFloor, double speechReference,
                                          double trimStart, double trimEnd);

// Times of clicks and of moves that left the last reference point, within [trimStart, trimEnd).
std::vector<double> activityTimes(std::span<const CursorEvent> cursorEvents, double trimStart, double trimEnd);

// Stretches without pointer activity, each starting 1.25 s after an activity (or after trimStart).
std::vector<TimeInterval> idleIntervals(std::span<const double> activityTimes, double trimStart, double trimEnd);

// The overlaps of the two lists that last at least `minimumLength`, in order of `a` then `b`.
std::vector<TimeInterval> intersectIntervals(std::span<const TimeInterval> a, std::span<const TimeInterval> b,
                                             double minimumLength);

// Speech while the pointer is idle, in stretches of at least 5 s; empty when the recording has no
// moves, no loudness data or an empty trim range.
std::vector<TimeInterval> talkingIdleStretches(std::span<const CursorEvent> cursorEvents, std::span<const float> rms,
                                               double noiseFloor, double speechReference, double trimStart,
                                               double trimEnd);

// One camera piece over [a, b): full screen when its middle lies in a stretch. None for a piece of
// no length.
std::optional<ClipSegment> makeCameraPiece(double a, double b, double trimStart, std::span<const TimeInterval> stretches,
                                           const CameraStyle& baseStyle);

// Pieces that tile the trim range, plain and full screen in turn; empty when there is no stretch.
std::vector<ClipSegment> segmentIdleStretches(std::span<const CursorEvent> cursorEvents, std::span<const float> rms,
                                              double noiseFloor, double speechReference, const CameraStyle& baseStyle,
                                              double trimStart, double trimEnd);

} // namespace pal
