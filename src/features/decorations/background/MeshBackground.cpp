#include "features/decorations/background/MeshBackground.h"

#include "platform/image/ImageDecoder.h"
#include "project/CanvasSettings.h"
#include "imageops/ColorField.h"
#include "imageops/ColorOps.h"
#include "imageops/EdgeMode.h"
#include "imageops/GaussianBlur.h"
#include "imageops/ParallelRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace pal {
namespace {

// A finishing step runs only when its amount is above this.
constexpr double finishThreshold = 0.001;
constexpr double colorBoostSaturation = 0.6;
constexpr double colorBoostContrast = 0.15;
// The grain darkens a pixel by up to this fraction at a grain of 1.
constexpr double grainStrength = 0.12;
constexpr double vignetteRadiusOfShortSide = 0.65;
constexpr double vignetteFalloff = 0.6;

// Every mesh detail is far wider than a pixel, so the blobs, blur, colour boost and vignette are
// worked out on a grid this many cells across the short side and only interpolated per pixel.
// The grid is proportional to the picture, so a half-size picture sees the same cells.
constexpr double fieldCellsOnShortSide = 180.0;
// One fixed grain pattern for every mesh.
constexpr std::uint64_t grainNoiseSeed = 0x4D65736847726169ull;

double luma(const ColorComponents& c)
{
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

struct BlobField {
    double x = 0;
    double y = 0;
    double radius = 0;
    double alpha = 0;
    std::array<double, 3> color{};
};

void appendBits(QString& key, double value)
{
    // -0 equals 0, so both name one record.
    const auto bits = std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value);
    key += QString::number(bits, 16);
    key += QLatin1Char(',');
}

} // namespace

double drawClosed(imageops::SplitMix64Generator& generator, double low, double high)
{
    // Multiply-and-reject over U = 2^53 + 1 outcomes: the low half of r × U falls below the
    // remainder of 2^64 / U for exactly the draws that would bias the high half.
    constexpr unsigned __int128 outcomes = (unsigned __int128)(1) << 53 | 1u;
    constexpr std::uint64_t rejectBelow = 0x1FFFFFFFFFF801ull;
    unsigned __int128 product = (unsigned __int128)(generator.next()) * outcomes;
    while (std::uint64_t(product) < rejectBelow)
        product = (unsigned __int128)(generator.next()) * outcomes;
    const auto k = std::uint64_t(product >> 64);
    if (k == std::uint64_t(1) << 53)
        return high;
    const double span = high - low;
    const double unit = double(k) * 0x1p-53;
    const double scaled = unit * span;
    return scaled + low;
}

imageops::SplitMix64Generator meshGenerator(std::int64_t seed)
{
    return {std::bit_cast<std::uint64_t>(seed) + 0x9E3779B97F4A7C15ull};
}

std::vector<ColorComponents> meshPalette(const ProceduralBackground& mesh)
{
    if (mesh.colors.empty())
        return {fallbackMeshColor};
    return mesh.colors;
}

ColorComponents meshBaseColor(std::span<const ColorComponents> palette)
{
    if (palette.empty())
        return fallbackMeshColor;
    const ColorComponents* darkest = &palette.front();
    for (const ColorComponents& c : palette)
        if (luma(c) < luma(*darkest))
            darkest = &c;
    return *darkest;
}

std::vector<ColorComponents> meshBlobColors(std::span<const ColorComponents> palette)
{
    std::vector<ColorComponents> all(palette.begin(), palette.end());
    if (all.size() < 2)
        return all;
    const ColorComponents base = meshBaseColor(palette);
    std::vector<ColorComponents> others;
    std::copy_if(all.begin(), all.end(), std::back_inserter(others), [&](const ColorComponents& c) { return !(c == base); });
    return others.empty() ? all : others;
}

std::vector<MeshBlob> meshBlobs(const ProceduralBackground& mesh, QSizeF size)
{
    const std::vector<ColorComponents> palette = meshPalette(mesh);
    const std::vector<ColorComponents> colors = meshBlobColors(palette);
    const std::size_t n = colors.size();
    const int rows = n > 3 ? 3 : 2;
    const int count = 2 * rows;
    const double w = size.width();
    const double h = size.height();
    const double cellWidth = w * 0.5;
    const double cellHeight = h / rows;
    const double diagonal = std::hypot(cellWidth, cellHeight);

    imageops::SplitMix64Generator generator = meshGenerator(mesh.seed);
    std::vector<MeshBlob> blobs;
    blobs.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double jx = drawClosed(generator, -0.35, 0.35);
        const double jy = drawClosed(generator, -0.35, 0.35);
        const double f = drawClosed(generator, 0.85, 1.15);
        const int column = i & 1;
        const int row = i / 2;
        const double x = cellWidth * (column + 0.5) + cellWidth * jx;
        // Rows count upwards from the bottom edge.
        const double yUp = cellHeight * (row + 0.5) + cellHeight * jy;
        blobs.push_back({QPointF(x, h - yUp), diagonal * f, colors[std::size_t(i) % n]});
    }
    return blobs;
}

QImage renderMeshBackground(const ProceduralBackground& mesh, QSize size)
{
    // Far past any canvas; a size like that is a mistake, not worth gigabytes of grid.
    if (size.isEmpty() || qint64(size.width()) * size.height() > maxImagePixels)
        return {};
    const double w = size.width();
    const double h = size.height();
    const double cell = std::max(1.0, std::min(w, h) / fieldCellsOnShortSide);
    const int cellsWide = int(std::ceil(w / cell));
    const int cellsHigh = int(std::ceil(h / cell));

    const ColorComponents base = meshBaseColor(meshPalette(mesh));
    const auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    std::vector<BlobField> blobs;
    for (const MeshBlob& b : meshBlobs(mesh, QSizeF(w, h))) {
        if (!(b.radius > 0.0))
            continue;
        blobs.push_back({b.centre.x(), b.centre.y(), b.radius, unit(b.color.opacity),
                         {unit(b.color.red), unit(b.color.green), unit(b.color.blue)}});
    }

    // Base, then each blob laid over with a screen blend: its colour fades out linearly in alpha
    // from the centre to the radius.
    imageops::ColorField field = imageops::ColorField::filled(cellsWide, cellsHigh);
    imageops::parallelFor(cellsHigh, cellsWide * double(blobs.size() + 1), [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            const double y = (j + 0.5) * cell;
            for (int i = 0; i < cellsWide; ++i) {
                const double x = (i + 0.5) * cell;
                std::array<double, 3> c{unit(base.red), unit(base.green), unit(base.blue)};
                for (const BlobField& b : blobs) {
                    const double dx = x - b.x;
                    const double dy = y - b.y;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    if (d >= b.radius)
                        continue;
                    const double a = b.alpha * (1.0 - d / b.radius);
                    for (std::size_t k = 0; k < 3; ++k) {
                        const double s = b.color[k] * a;
                        c[k] = s + c[k] - s * c[k];
                    }
                }
                field.red.at(i, j) = float(c[0]);
                field.green.at(i, j) = float(c[1]);
                field.blue.at(i, j) = float(c[2]);
            }
        }
    });

    const double scale = h / referenceCanvasHeight;
    if (mesh.blur > finishThreshold) {
        const double sigmaCells = mesh.blur * blurSigmaPerUnit * scale / cell;
        for (imageops::FloatPlane* plane : {&field.red, &field.green, &field.blue})
            *plane = imageops::gaussianBlur(*plane, sigmaCells, imageops::EdgeMode::clamp);
    }

    const bool boost = mesh.intensity > finishThreshold;
    const float saturation = float(1.0 + colorBoostSaturation * mesh.intensity);
    const float contrast = float(1.0 + colorBoostContrast * mesh.intensity);
    const bool vignette = mesh.vignette > finishThreshold;
    const double vignetteRadius = vignetteRadiusOfShortSide * std::min(w, h);
    imageops::parallelFor(cellsHigh, cellsWide * 8.0, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            const double y = (j + 0.5) * cell;
            for (int i = 0; i < cellsWide; ++i) {
                imageops::RgbF c{field.red.at(i, j), field.green.at(i, j), field.blue.at(i, j)};
                if (boost)
                    c = imageops::saturationContrast(c, saturation, contrast);
                if (vignette) {
                    const double dx = (i + 0.5) * cell - w * 0.5;
                    const double dy = y - h * 0.5;
                    const double d = std::sqrt(dx * dx + dy * dy);
                    const auto k = float(imageops::vignetteScale(d, vignetteRadius, mesh.vignette, vignetteFalloff));
                    c = {c.red * k, c.green * k, c.blue * k};
                }
                field.red.at(i, j) = c.red;
                field.green.at(i, j) = c.green;
                field.blue.at(i, j) = c.blue;
            }
        }
    });

    const double speckle = mesh.grain > finishThreshold ? grainStrength * mesh.grain : 0.0;
    return imageops::expandColorField(field, size, {cell, speckle, grainNoiseSeed});
}

QString meshCacheKey(const ProceduralBackground& mesh, QSize size)
{
    QString key = QStringLiteral("mesh_") + QString::number(mesh.seed) + QLatin1Char('_');
    for (const ColorComponents& c : mesh.colors)
        for (double v : {c.red, c.green, c.blue, c.opacity})
            appendBits(key, v);
    key += QLatin1Char('_');
    for (double v : {mesh.intensity, mesh.blur, mesh.grain, mesh.vignette})
        appendBits(key, v);
    key += QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    return key;
}

} // namespace pal
