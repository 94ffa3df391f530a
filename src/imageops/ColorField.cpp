#include "imageops/ColorField.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/Generators.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pal::imageops {
namespace {

using detail::Vec4;

// Where pixels fall between grid cells along one axis: the cell before, the cell after and the
// weight of the one after.
struct Taps {
    std::vector<int> before;
    std::vector<int> after;
    std::vector<float> weight;
};

Taps tapsFor(int pixels, int cells, double cellSize)
{
    Taps taps;
    taps.before.resize(std::size_t(pixels));
    taps.after.resize(std::size_t(pixels));
    taps.weight.resize(std::size_t(pixels));
    for (int p = 0; p < pixels; ++p) {
        const double u = (p + 0.5) / cellSize - 0.5;
        const double floorU = std::floor(u);
        int before = int(floorU);
        float weight = float(u - floorU);
        if (before < 0) {
            before = 0;
            weight = 0.0f;
        }
        if (before >= cells - 1) {
            before = cells - 1;
            weight = 0.0f;
        }
        taps.before[std::size_t(p)] = before;
        taps.after[std::size_t(p)] = std::min(before + 1, cells - 1);
        taps.weight[std::size_t(p)] = weight;
    }
    return taps;
}

bool sameSize(const FloatPlane& a, const FloatPlane& b)
{
    return a.width == b.width && a.height == b.height && a.values.size() == b.values.size();
}

} // namespace

QImage expandColorField(const ColorField& field, QSize size, const FieldExpansion& how)
{
    const int cellsWide = field.width();
    const int cellsHigh = field.height();
    if (size.isEmpty() || cellsWide <= 0 || cellsHigh <= 0 || !sameSize(field.red, field.green)
        || !sameSize(field.red, field.blue)
        || field.red.values.size() != std::size_t(cellsWide) * std::size_t(cellsHigh))
        return {};
    QImage result = makeUnclearedImage(size); // every pixel is written
    if (result.isNull())
        return result;

    const double cellSize = std::max(1.0, how.cellSize);
    const Taps columns = tapsFor(size.width(), cellsWide, cellSize);
    const Taps rows = tapsFor(size.height(), cellsHigh, cellSize);

    // Cells as stored pixels (B, G, R, A in 0...255), so the pixel loop works on one register.
    std::vector<Vec4> cells(field.red.values.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = Vec4{field.blue.values[i], field.green.values[i], field.red.values[i], 1.0f} * 255.0f;

    const float speckle = float(std::clamp(how.speckle, 0.0, 1.0)) / 255.0f;
    const NoiseField noise(how.noiseSeed);
    const PixelView view = pixelView(result);
    parallelFor(size.height(), size.width(), [&](int begin, int end) {
        std::vector<Vec4> line(static_cast<std::size_t>(cellsWide));
        for (int y = begin; y < end; ++y) {
            const Vec4* above = cells.data() + std::size_t(rows.before[std::size_t(y)]) * std::size_t(cellsWide);
            const Vec4* below = cells.data() + std::size_t(rows.after[std::size_t(y)]) * std::size_t(cellsWide);
            const float down = rows.weight[std::size_t(y)];
            for (int i = 0; i < cellsWide; ++i)
                line[std::size_t(i)] = above[i] + (below[i] - above[i]) * down;

            const std::uint64_t rowKey = noise.rowKey(y);
            std::uint8_t* p = view.row(y);
            for (int x = 0; x < size.width(); ++x, p += 4) {
                const Vec4 left = line[std::size_t(columns.before[std::size_t(x)])];
                const Vec4 right = line[std::size_t(columns.after[std::size_t(x)])];
                Vec4 c = left + (right - left) * columns.weight[std::size_t(x)];
                const std::uint64_t bits = NoiseField::bits(rowKey, x);
                if (speckle > 0.0f)
                    c *= 1.0f - speckle * float(NoiseField::alpha(bits));
                // Triangular dither of ±1 step from the spare noise bits, the same on every channel
                // so that it adds no colour noise.
                const float dither = (float((bits >> 32) & 0xFFFFu) + float(bits >> 48)) * (1.0f / 65536.0f) - 1.0f;
                c += dither;
                c[3] = 255.0f;
                detail::storePixel(p, c);
            }
        }
    });
    return result;
}

} // namespace pal::imageops
