#pragma once
// Opaque pictures of smooth colour fields worked out on a coarse grid. When a picture has no
// detail finer than many pixels (soft gradients, wide blurs), its costly maths runs once per grid
// cell and each pixel only interpolates. The expansion can lay black speckle pixel for pixel
// (film grain) and always dithers, so slow gradients don't show 8-bit bands.

#include "imageops/FloatPlane.h"

#include <QImage>
#include <QSize>

#include <cstdint>

namespace pal::imageops {

// Red, green and blue planes of one size, sRGB values nominally in 0...1 (clamped on expansion).
struct ColorField {
    FloatPlane red;
    FloatPlane green;
    FloatPlane blue;

    static ColorField filled(int width, int height)
    {
        return {FloatPlane::filled(width, height), FloatPlane::filled(width, height),
                FloatPlane::filled(width, height)};
    }
    int width() const { return red.width; }
    int height() const { return red.height; }
};

struct FieldExpansion {
    // Pixels per grid cell: cell (i, j) holds the colour at the point ((i + 0.5) × cellSize,
    // (j + 0.5) × cellSize) of the picture. At least 1.
    double cellSize = 1.0;
    // Black laid over each pixel with alpha speckle × the noise alpha of the pixel (0 for none).
    double speckle = 0.0;
    std::uint64_t noiseSeed = 0;
};

// The picture of the size, each pixel interpolated bilinearly between the four cells around it
// (edge cells extend past the grid). Deterministic: the same field gives the same bytes whatever
// the thread count. A null image for an empty size or an empty field.
QImage expandColorField(const ColorField& field, QSize size, const FieldExpansion& how);

} // namespace pal::imageops
