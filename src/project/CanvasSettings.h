#pragma once
// The project-wide canvas: its shape, background, the recording's inset, corners and shadow.

#include "project/CanvasBackground.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <QRectF>
#include <QSizeF>

#include <cstdint>

namespace pal {

// Stored lengths (padding, corner radii, font sizes) are points of a canvas this high; drawing at
// height H scales them by H / referenceCanvasHeight.
inline constexpr double referenceCanvasHeight = 1080.0;

enum class CanvasAspectRatio { automatic, widescreen, vertical, square, classic, tall, portrait };

template <>
struct EnumRawValues<CanvasAspectRatio> {
    static constexpr std::array<std::string_view, 7> values{"Auto", "16:9", "9:16", "1:1", "4:3", "3:4", "4:5"};
};

// Width-to-height ratio of the canvas. `automatic` follows the source, or 16:9 when the source
// size is unknown (either side below 1).
double ratio(CanvasAspectRatio aspectRatio, std::int64_t sourceWidth, std::int64_t sourceHeight);

// Width-to-height ratio of a canvas showing content of that size: `automatic` follows the content,
// or is 16:9 when its size is unknown (a side not above 0).
double ratio(CanvasAspectRatio aspectRatio, QSizeF contentSize);

struct CanvasSettings {
    CanvasAspectRatio aspectRatio = CanvasAspectRatio::widescreen;
    CanvasBackground background;
    double padding = 0;      // reference points
    double cornerRadius = 0; // reference points
    bool shadowEnabled = false;
    double shadowOpacity = 0;

    // The canvas of a new project.
    static CanvasSettings newProjectSettings();

    // Where content of the given width-to-height ratio sits on a canvas: fitted and centred in
    // the canvas inset by `padding` (already scaled to the canvas). A ratio that is not positive
    // gives the inset rectangle itself; an inset larger than the canvas has zero size at (p, p).
    static QRectF contentRect(QSizeF canvasSize, double padding, double sourceAspectRatio);

    bool operator==(const CanvasSettings&) const = default;
};

void readJson(const Json& j, CanvasSettings& out);
Json writeJson(const CanvasSettings& canvas);

} // namespace pal
