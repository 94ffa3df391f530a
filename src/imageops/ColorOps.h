#pragma once
// Per-pixel colour operations, in place over a region of the image (the whole image for a null
// region). Colours are 8-bit sRGB values as stored; the maths runs on the unpremultiplied colour
// in 0...1 and the result is premultiplied again.

#include <QImage>
#include <QPointF>
#include <QRect>

#include <array>

namespace pal::imageops {

// Each output channel is the dot product of its vector with (red, green, blue, alpha) plus its
// bias, clamped to 0...1. The default is the identity.
struct ColorMatrix {
    std::array<float, 4> red{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 4> green{0.0f, 1.0f, 0.0f, 0.0f};
    std::array<float, 4> blue{0.0f, 0.0f, 1.0f, 0.0f};
    std::array<float, 4> alpha{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> bias{0.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(const ColorMatrix&) const = default;
};

void applyColorMatrix(QImage& image, const ColorMatrix& matrix, QRect region = {});

// Whether every pixel of the region (the whole image for a null region) has full alpha. Stops at
// the first one that has not; a format without alpha is opaque without a look.
bool isOpaque(const QImage& image, QRect region = {});

// Colour kept, alpha × factor (clamped to 0...1): the cheap special case of the matrix.
void multiplyAlpha(QImage& image, double factor, QRect region = {});

// Saturation mixes each colour with its Rec. 709 luma (0 grey, 1 unchanged, above 1 stronger);
// contrast scales the distance from mid grey 0.5 (1 unchanged).
void adjustSaturationContrast(QImage& image, double saturation, double contrast, QRect region = {});

// An unpremultiplied colour in 0...1, for filters that keep float colour between steps.
struct RgbF {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;

    bool operator==(const RgbF&) const = default;
};

// adjustSaturationContrast on one colour, without clamping the result.
RgbF saturationContrast(RgbF colour, float saturation, float contrast);

// Darkens towards the edges: colour × (1 - intensity × w), where w rises smoothly from 0 at
// radius × (1 - falloff) from the centre to 1 at radius × (1 + falloff). A negative intensity
// brightens. Alpha is kept.
void applyVignette(QImage& image, QPointF centre, double radius, double intensity, double falloff,
                   QRect region = {});
// The factor applyVignette multiplies the colour by at a distance from the centre.
double vignetteScale(double distance, double radius, double intensity, double falloff);

// A grey-scale mask turned into coverage: white where the mask is white, its alpha the mask's
// Rec. 709 luma (so black becomes transparent). The result has the mask's size; a mask handed over
// with std::move is turned in its own memory.
QImage maskToAlpha(QImage mask);

} // namespace pal::imageops
