#pragma once
// From a capture source to what the screen stream captures: the rectangle of the screen or the
// window, and the size of the recorded movie. Pure functions over a snapshot of the display.

#include "capture/engines/ScreenCaptureError.h"
#include "capture/sources/CaptureSource.h"
#include "platform/capture/X11ScreenContent.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace pal {

struct OutputSize {
    int width = 0;
    int height = 0;
    bool operator==(const OutputSize&) const = default;
};

// The movie's size for a picture of w × h pixels: the longer side brought down to 2560 keeping the
// shape, then each side floored to an even number of at least 2. Encoders of 4:2:0 video need even
// sides, and 2560 keeps 5K displays within what the encoder handles in real time.
inline constexpr double maximumOutputSide = 2560.0;
OutputSize outputSizeFor(double width, double height);

// The area's rectangle relative to its display's top left corner, when it lies wholly on the display
// (edges may touch) and every number is finite with positive width and height; nothing otherwise.
std::optional<SourceRect> validatedSourceRect(const SourceRect& rect, const SourceRect& displayBounds);

struct ResolvedCaptureSource {
    // Root-window pixels of a display or area, or the client window.
    std::variant<PixelRect, std::uint32_t> target;
    OutputSize outputSize;
    // The monitor recorded (display and area sources): where the desktop-icon cover goes.
    std::optional<MonitorSnapshot> display;
};

// Finds the source in what the display shows right now. A display is found by its identifier, a
// window among the windows on screen, an area by its display and then checked against it.
std::expected<ResolvedCaptureSource, ScreenCaptureError> resolveCaptureSource(const CaptureSource& source,
                                                                              const ScreenContentSnapshot& content);

} // namespace pal
