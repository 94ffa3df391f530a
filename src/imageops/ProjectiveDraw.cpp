#include "imageops/ProjectiveDraw.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/WideVectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif


namespace pal::imageops {
namespace {

// Projected corners closer to the eye plane than this are treated as behind it.
constexpr double minimumDepth = 1e-9;
// Pixels added to each end of a row's span, for the anti-aliased edge.
constexpr double spanMargin = 2.0;
// Pixels between exact evaluations of the inverse map; in between it is stepped linearly, which
// stays within a hundredth of a source pixel for any tilt the cards take.
constexpr int runLength = 8;

struct Projected {
    double x = 0;
    double y = 0;
};

// Signed distance from a point to a rounded rectangle given by its centre, the half size of its
// straight part (half size less the radius) and its radius: negative inside.
inline float roundedRectDistance(float px, float py, float cx, float cy, float sx, float sy, float r)
{
    const float qx = std::abs(px - cx) - sx;
    const float qy = std::abs(py - cy) - sy;
    if (qx > 0 && qy > 0)
        return std::sqrt(qx * qx + qy * qy) - r;
    return std::max(qx, qy) - r;
}

// Premultiplied 0xAARRGGBB pixels: a + (b - a) × t / 256, channel by channel, two at a time.
inline std::uint32_t lerp256(std::uint32_t a, std::uint32_t b, std::uint32_t t)
{
    const std::uint32_t s = 256 - t;
    const std::uint32_t redBlue = (((a & 0xff00ff) * s + (b & 0xff00ff) * t) >> 8) & 0xff00ff;
    const std::uint32_t alphaGreen = (((a >> 8) & 0xff00ff) * s + ((b >> 8) & 0xff00ff) * t) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// Every channel × f / 255, rounded.
inline std::uint32_t byteMultiply(std::uint32_t x, std::uint32_t f)
{
    std::uint32_t redBlue = (x & 0xff00ff) * f;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t alphaGreen = ((x >> 8) & 0xff00ff) * f;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// What every pixel of one draw needs.
struct Shading {
    const std::uint8_t* texels = nullptr;
    qsizetype stride = 0;
    float texLeft = 0, texRight = 0, texTop = 0, texBottom = 0;
    float cx = 0, cy = 0, straightX = 0, straightY = 0, radius = 0;
    float alphaScale = 1;
};

// One pixel: the shape's coverage at source point (u, v), the bilinear sample there, source-over.
inline void shadeOne(std::uint32_t* out, float u, float v, float perFootprint, const Shading& k)
{
    const float d = roundedRectDistance(u, v, k.cx, k.cy, k.straightX, k.straightY, k.radius);
    const float coverage = std::clamp(0.5f - d * perFootprint, 0.0f, 1.0f);
    const std::uint32_t alpha = std::uint32_t(coverage * k.alphaScale * 255.0f + 0.5f);
    if (alpha == 0)
        return;
    const float tu = std::clamp(u - 0.5f, k.texLeft, k.texRight);
    const float tv = std::clamp(v - 0.5f, k.texTop, k.texBottom);
    const int iu = int(tu);
    const int iv = int(tv);
    const int iu1 = int(std::min(float(iu + 1), k.texRight));
    const int iv1 = int(std::min(float(iv + 1), k.texBottom));
    const auto* upper = reinterpret_cast<const std::uint32_t*>(k.texels + iv * k.stride);
    const auto* lower = reinterpret_cast<const std::uint32_t*>(k.texels + iv1 * k.stride);
    const std::uint32_t fu = std::uint32_t((tu - float(iu)) * 256.0f);
    const std::uint32_t fv = std::uint32_t((tv - float(iv)) * 256.0f);
    std::uint32_t colour = lerp256(lerp256(upper[iu], upper[iu1], fu), lerp256(lower[iu], lower[iu1], fu), fv);
    if (alpha < 255)
        colour = byteMultiply(colour, alpha);
    const std::uint32_t keep = 255 - (colour >> 24);
    *out = keep == 0 ? colour : colour + byteMultiply(*out, keep);
}

#if defined(__SSE2__)
// Four neighbouring pixels at once: the same as shadeOne, with the bilinear weights, coverage and
// blend on 16-bit lanes (two pixels of four channels per register).
//
// Inside the shape (every coverage known to be 1, no opacity) the coverage is not computed, and
// where the four samples are opaque the target is not read: both give the same bytes as the full
// path, since an alpha of 255 multiplies exactly by one and an opaque colour leaves nothing of the
// target.
template <bool Inside>
inline void shadeFour(std::uint32_t* out, __m128 u, __m128 v, float perFootprint, const Shading& k)
{
    __m128i alpha = _mm_set1_epi32(255);
    if constexpr (!Inside) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 qx = _mm_sub_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(u, _mm_set1_ps(k.cx))),
                                     _mm_set1_ps(k.straightX));
        const __m128 qy = _mm_sub_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(v, _mm_set1_ps(k.cy))),
                                     _mm_set1_ps(k.straightY));
        const __m128 ox = _mm_max_ps(qx, zero);
        const __m128 oy = _mm_max_ps(qy, zero);
        const __m128 d = _mm_sub_ps(_mm_add_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy))),
                                               _mm_min_ps(_mm_max_ps(qx, qy), zero)),
                                    _mm_set1_ps(k.radius));
        const __m128 coverage = _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(0.5f), _mm_mul_ps(d, _mm_set1_ps(perFootprint))), zero),
                                           _mm_set1_ps(1.0f));
        alpha = _mm_cvtps_epi32(_mm_mul_ps(coverage, _mm_set1_ps(k.alphaScale * 255.0f)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff)
            return;
    }

    // The left texel of each pair is at most one before the last, so each pair is two neighbours
    // in memory; at the last column the right one takes the whole weight.
    const __m128 tu = _mm_min_ps(_mm_max_ps(_mm_sub_ps(u, _mm_set1_ps(0.5f)), _mm_set1_ps(k.texLeft)), _mm_set1_ps(k.texRight));
    const __m128 tv = _mm_min_ps(_mm_max_ps(_mm_sub_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(k.texTop)), _mm_set1_ps(k.texBottom));
    const __m128 lu = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(tu)), _mm_set1_ps(k.texRight - 1));
    const __m128 lv = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(tv)), _mm_set1_ps(k.texBottom - 1));
    const __m128i fu = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(tu, lu), _mm_set1_ps(256.0f)));
    const __m128i fv = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(tv, lv), _mm_set1_ps(256.0f)));
    alignas(16) std::int32_t cu[4], cv[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cu), _mm_cvttps_epi32(lu));
    _mm_store_si128(reinterpret_cast<__m128i*>(cv), _mm_cvttps_epi32(lv));
    const __m128i z = _mm_setzero_si128();
    // Texel pairs of two pixels, as [left0, left1, right0, right1].
    const auto pairs = [&](int a, int b, qsizetype below) {
        const std::uint8_t* pa = k.texels + cv[a] * k.stride + below + 4 * cu[a];
        const std::uint8_t* pb = k.texels + cv[b] * k.stride + below + 4 * cu[b];
        const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb)));
        return _mm_shuffle_epi32(both, _MM_SHUFFLE(3, 1, 2, 0));
    };
    // Per-pixel 16-bit weights, each repeated over the pixel's four channels.
    const auto spread = [](__m128i w, bool high) {
        const __m128i pairs16 = _mm_unpacklo_epi16(_mm_packs_epi32(w, w), _mm_packs_epi32(w, w)); // w0 w0 w1 w1 w2 w2 w3 w3
        return high ? _mm_unpackhi_epi32(pairs16, pairs16) : _mm_unpacklo_epi32(pairs16, pairs16);
    };
    const __m128i all256 = _mm_set1_epi16(256);
    const __m128i round = _mm_set1_epi16(128);
    const auto lerp = [&](__m128i a, __m128i b, __m128i w) { // 16-bit lanes, (a·(256 − w) + b·w) / 256
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(all256, w)), _mm_mullo_epi16(b, w)), 8);
    };
    const auto multiply = [&](__m128i c, __m128i f) { // c·f / 255, rounded
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, f), round);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    __m128i colour[2];
    for (int half = 0; half < 2; ++half) {
        const bool high = half == 1;
        const __m128i upper = pairs(2 * half, 2 * half + 1, 0);
        const __m128i lower = pairs(2 * half, 2 * half + 1, k.stride);
        const __m128i wu = spread(fu, high);
        const __m128i wv = spread(fv, high);
        const __m128i top = lerp(_mm_unpacklo_epi8(upper, z), _mm_unpackhi_epi8(upper, z), wu);
        const __m128i bottom = lerp(_mm_unpacklo_epi8(lower, z), _mm_unpackhi_epi8(lower, z), wu);
        colour[half] = lerp(top, bottom, wv);
        if constexpr (!Inside)
            colour[half] = multiply(colour[half], spread(alpha, high));
    }
    const __m128i packed = _mm_packus_epi16(colour[0], colour[1]);
    if (Inside && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(packed, 24), _mm_set1_epi32(255))) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
        return;
    }
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i dstHalves[2] = {_mm_unpacklo_epi8(dst, z), _mm_unpackhi_epi8(dst, z)};
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(colour[half], _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        result[half] = _mm_add_epi16(colour[half], multiply(dstHalves[half], _mm_sub_epi16(_mm_set1_epi16(255), a)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(result[0], result[1]));
}
#endif

#if defined(__x86_64__)
#define PAL_WIDE __attribute__((target("avx2"), always_inline)) inline

// The four-pixel helpers of shadeFour on 256-bit registers: (a·(256 − w) + b·w) / 256, c·f / 255
// rounded, and per-pixel weights over four channels (two pixels to each 128-bit half).
PAL_WIDE __m256i lerp8(__m256i a, __m256i b, __m256i w)
{
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), w)), _mm256_mullo_epi16(b, w)), 8);
}

PAL_WIDE __m256i multiply8(__m256i c, __m256i f)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(c, f), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

PAL_WIDE __m256i spread8(__m256i w, __m256i order)
{
    const __m256i twice = _mm256_permutevar8x32_epi32(w, order);
    return _mm256_or_si256(twice, _mm256_slli_epi32(twice, 16));
}

// Eight pixels inside the shape with the processors' wider registers: the same operations as two
// calls of shadeFour<true> (the same float steps and the same 16-bit arithmetic), so the bytes are
// the same, with fewer instructions. `u0` and `u4` are the source coordinates of the first and the
// fifth pixel as shadeFour gets them.
__attribute__((target("avx2"))) void shadeEightInside(std::uint32_t* out, float u0, float v0, float u4, float v4,
                                                      float du, float dv, const Shading& k)
{
    const __m256 steps = _mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3);
    const __m256 u = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(u0), _mm_set1_ps(u4)),
                                   _mm256_mul_ps(steps, _mm256_set1_ps(du)));
    const __m256 v = _mm256_add_ps(_mm256_setr_m128(_mm_set1_ps(v0), _mm_set1_ps(v4)),
                                   _mm256_mul_ps(steps, _mm256_set1_ps(dv)));
    const __m256 tu = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(u, _mm256_set1_ps(0.5f)), _mm256_set1_ps(k.texLeft)),
                                    _mm256_set1_ps(k.texRight));
    const __m256 tv = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(v, _mm256_set1_ps(0.5f)), _mm256_set1_ps(k.texTop)),
                                    _mm256_set1_ps(k.texBottom));
    const __m256 lu = _mm256_min_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(tu)), _mm256_set1_ps(k.texRight - 1));
    const __m256 lv = _mm256_min_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(tv)), _mm256_set1_ps(k.texBottom - 1));
    const __m256i fu = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(tu, lu), _mm256_set1_ps(256.0f)));
    const __m256i fv = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(tv, lv), _mm256_set1_ps(256.0f)));
    // Each pixel's texel pair by two plain loads: gathers are slower than that on many processors.
    alignas(32) std::int32_t cu[8], cv[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(cu), _mm256_cvttps_epi32(lu));
    _mm256_store_si256(reinterpret_cast<__m256i*>(cv), _mm256_cvttps_epi32(lv));
    // Two pixels' pairs in one 128-bit half.
    const auto twoPairs = [&](int first, qsizetype below) {
        const auto at = [&](int i) {
            return reinterpret_cast<const __m128i*>(k.texels + cv[i] * k.stride + below + 4 * cu[i]);
        };
        return _mm_unpacklo_epi64(_mm_loadl_epi64(at(first)), _mm_loadl_epi64(at(first + 1)));
    };
    const __m256i z = _mm256_setzero_si256();
    const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    __m256i colour[2];
    for (int half = 0; half < 2; ++half) {
        // [left, right] texel pairs of four pixels, as [l0 l1 r0 r1 | l2 l3 r2 r3].
        const int first = 4 * half;
        const __m256i upper = _mm256_shuffle_epi32(_mm256_setr_m128i(twoPairs(first, 0), twoPairs(first + 2, 0)),
                                                   _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i lower = _mm256_shuffle_epi32(
            _mm256_setr_m128i(twoPairs(first, k.stride), twoPairs(first + 2, k.stride)), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i order = half == 0 ? firstFour : lastFour;
        const __m256i wu = spread8(fu, order);
        const __m256i wv = spread8(fv, order);
        const __m256i top = lerp8(_mm256_unpacklo_epi8(upper, z), _mm256_unpackhi_epi8(upper, z), wu);
        const __m256i bottom = lerp8(_mm256_unpacklo_epi8(lower, z), _mm256_unpackhi_epi8(lower, z), wu);
        colour[half] = lerp8(top, bottom, wv);
    }
    // Packed, the pixels come as [0 1 4 5 | 2 3 6 7]; put back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(colour[0], colour[1]), _MM_SHUFFLE(3, 1, 2, 0));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(packed, 24), _mm256_set1_epi32(255))) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
        return;
    }
    // The target, as [0 1 | 2 3] and [4 5 | 6 7] in 16-bit lanes, like the colours.
    const __m256i dst = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out)),
                                                 _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i dstHalves[2] = {_mm256_unpacklo_epi8(dst, z), _mm256_unpackhi_epi8(dst, z)};
    __m256i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(colour[half], _MM_SHUFFLE(3, 3, 3, 3)),
                                                 _MM_SHUFFLE(3, 3, 3, 3));
        result[half] = _mm256_add_epi16(colour[half], multiply8(dstHalves[half], _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(result[0], result[1]), _MM_SHUFFLE(3, 1, 2, 0)));
}
#undef PAL_WIDE

#endif

// Pictures whose bytes read as imageFormat: RGB32 is the same layout with every alpha at 255.
QImage readable(const QImage& source)
{
    return source.format() == QImage::Format_RGB32 ? source : toImageFormat(source);
}

} // namespace

void drawProjected(QImage& target, const QImage& source, const QTransform& sourceToTarget,
                   const ProjectedShape& shape, const QRect& sampled, double opacity, QRect clip)
{
    if (target.isNull() || source.isNull() || shape.rect.isEmpty() || !(opacity > 0))
        return;
    if (target.format() != imageFormat)
        target = toImageFormat(std::move(target));
    const QImage input = readable(source);
    const QRect texels = sampled.intersected(input.rect());
    if (texels.isEmpty())
        return;
    bool invertible = false;
    const QTransform toSource = sourceToTarget.inverted(&invertible);
    if (!invertible)
        return;

    // The shape's outline on the target, which must lie wholly in front of the eye.
    const QRectF& r = shape.rect;
    const std::array<QPointF, 4> corners{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    std::array<Projected, 4> outline{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const QPointF c = corners[i];
        const double w = sourceToTarget.m13() * c.x() + sourceToTarget.m23() * c.y() + sourceToTarget.m33();
        if (!(w > minimumDepth))
            return;
        const QPointF p = sourceToTarget.map(c);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        outline[i] = {p.x(), p.y()};
    }
    double top = outline[0].y, bottom = outline[0].y;
    for (const Projected& p : outline) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (clip.isNull())
        clip = target.rect();
    clip = clip.intersected(target.rect());
    const int firstRow = std::max(clip.top(), int(std::floor(top)) - 1);
    const int lastRow = std::min(clip.bottom(), int(std::ceil(bottom)) + 1);
    if (firstRow > lastRow)
        return;

    const double hx = r.width() / 2;
    const double hy = r.height() / 2;
    const double radius = std::clamp(shape.cornerRadius, 0.0, std::min(hx, hy));
    Shading shading;
    shading.texels = input.constBits();
    shading.stride = input.bytesPerLine();
    shading.texLeft = float(texels.left());
    shading.texRight = float(texels.right());
    shading.texTop = float(texels.top());
    shading.texBottom = float(texels.bottom());
    shading.cx = float(r.center().x());
    shading.cy = float(r.center().y());
    shading.straightX = float(hx - radius);
    shading.straightY = float(hy - radius);
    shading.radius = float(radius);
    shading.alphaScale = float(std::min(opacity, 1.0));
    const PixelView to = pixelView(target);
    // Four at a time needs two texels each way.
    const bool pairedTexels = texels.width() >= 2 && texels.height() >= 2;
    const bool opaqueDraw = shading.alphaScale == 1.0f;
#if defined(__x86_64__)
    const bool wide = wideVectorsAvailable();
#endif
    const double m11 = toSource.m11(), m12 = toSource.m12(), m13 = toSource.m13();
    const double m21 = toSource.m21(), m22 = toSource.m22(), m23 = toSource.m23();
    const double m31 = toSource.m31(), m32 = toSource.m32(), m33 = toSource.m33();

    parallelFor(lastRow - firstRow + 1, std::max(1.0, double(clip.width())), [&](int begin, int end) {
        for (int row = firstRow + begin; row < firstRow + end; ++row) {
            // Where the row's centre line crosses the outline: the span to fill.
            const double yc = row + 0.5;
            double left = 1e300;
            double right = -1e300;
            for (std::size_t i = 0; i < outline.size(); ++i) {
                const Projected& a = outline[i];
                const Projected& b = outline[(i + 1) % outline.size()];
                const double lo = std::min(a.y, b.y) - 1;
                const double hi = std::max(a.y, b.y) + 1;
                if (yc < lo || yc > hi)
                    continue;
                const double dy = b.y - a.y;
                const double t = std::abs(dy) < 1e-12 ? 0.5 : std::clamp((yc - a.y) / dy, 0.0, 1.0);
                const double x = a.x + (b.x - a.x) * t;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (left > right)
                continue;
            const int x0 = std::max(clip.left(), int(std::floor(left - spanMargin)));
            const int x1 = std::min(clip.right(), int(std::ceil(right + spanMargin)));
            if (x0 > x1)
                continue;

            // Source pixels per target pixel here, for the width of the anti-aliased edge.
            const double xm = (left + right) / 2;
            const double wm = m13 * xm + m23 * yc + m33;
            const double um = (m11 * xm + m21 * yc + m31) / wm;
            const double vm = (m12 * xm + m22 * yc + m32) / wm;
            const double wx = wm + m13;
            const double wy = wm + m23;
            const double footprintX = std::hypot((m11 * (xm + 1) + m21 * yc + m31) / wx - um,
                                                 (m12 * (xm + 1) + m22 * yc + m32) / wx - vm);
            const double footprintY = std::hypot((m11 * xm + m21 * (yc + 1) + m31) / wy - um,
                                                 (m12 * xm + m22 * (yc + 1) + m32) / wy - vm);
            const float perFootprint = float(1.0 / std::max((footprintX + footprintY) / 2, 1e-9));

            // The inverse map is exact at the ends of short runs and linear in between: across a
            // few pixels the perspective divide hardly bends.
            const auto sourceAt = [&](double x) {
                const double w = m13 * x + m23 * yc + m33;
                return std::pair{(m11 * x + m21 * yc + m31) / w, (m12 * x + m22 * yc + m32) / w};
            };
            // Points at least this far inside (negative) have coverage 1; a hundredth of a source
            // pixel more keeps the float steps along a run on the safe side.
            const float insideDistance = -0.5f / perFootprint - 0.01f;
            const auto distanceAt = [&](float pu, float pv) {
                return roundedRectDistance(pu, pv, shading.cx, shading.cy, shading.straightX, shading.straightY,
                                           shading.radius);
            };
            auto* out = reinterpret_cast<std::uint32_t*>(to.row(row)) + x0;
            auto [u, v] = sourceAt(x0 + 0.5);
            for (int runStart = x0; runStart <= x1; runStart += runLength) {
                const int count = std::min(runLength, x1 + 1 - runStart);
                const auto [uNext, vNext] = sourceAt(runStart + count + 0.5);
                const float du = float((uNext - u) / count);
                const float dv = float((vNext - v) / count);
                int i = 0;
#if defined(__SSE2__)
                const __m128 steps = _mm_set_ps(3, 2, 1, 0);
                // The distance to a convex shape is convex, so along the run it is largest at an
                // end: both ends well inside put every pixel between them fully inside.
                const bool inside = opaqueDraw
                                    && std::max(distanceAt(float(u), float(v)), distanceAt(float(uNext), float(vNext)))
                                           < insideDistance;
#if defined(__x86_64__)
                if (inside && wide)
                    for (; pairedTexels && i + 8 <= count; i += 8, out += 8)
                        shadeEightInside(out, float(u) + du * float(i), float(v) + dv * float(i),
                                         float(u) + du * float(i + 4), float(v) + dv * float(i + 4), du, dv, shading);
#endif
                if (inside)
                    for (; pairedTexels && i + 4 <= count; i += 4, out += 4)
                        shadeFour<true>(out, _mm_add_ps(_mm_set1_ps(float(u) + du * float(i)), _mm_mul_ps(steps, _mm_set1_ps(du))),
                                        _mm_add_ps(_mm_set1_ps(float(v) + dv * float(i)), _mm_mul_ps(steps, _mm_set1_ps(dv))),
                                        perFootprint, shading);
                for (; pairedTexels && i + 4 <= count; i += 4, out += 4)
                    shadeFour<false>(out, _mm_add_ps(_mm_set1_ps(float(u) + du * float(i)), _mm_mul_ps(steps, _mm_set1_ps(du))),
                                     _mm_add_ps(_mm_set1_ps(float(v) + dv * float(i)), _mm_mul_ps(steps, _mm_set1_ps(dv))),
                                     perFootprint, shading);
#endif
                for (; i < count; ++i, ++out)
                    shadeOne(out, float(u) + du * float(i), float(v) + dv * float(i), perFootprint, shading);
                u = uNext;
                v = vNext;
            }
        }
    });
}

} // namespace pal::imageops
