#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/background/BackgroundRenderer.h"
#include "features/decorations/background/MeshBackground.h"
#include "imageops/ParallelRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

const ProceduralBackground& violetBloom()
{
    return std::get<CanvasBackground::Mesh>(BackgroundPreset::meshPresets()[0].background.value).mesh;
}

ColorComponents rgb(double r, double g, double b)
{
    return {r, g, b, 1.0};
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

// Per channel, over every pixel of two pictures of one size.
Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const std::uint8_t*>(b.constScanLine(y));
        for (int x = 0; x < 4 * a.width(); ++x) {
            const int delta = std::abs(int(p[x]) - int(q[x]));
            d.largest = std::max(d.largest, delta);
            sum += delta;
        }
    }
    d.mean = sum / (4.0 * a.width() * a.height());
    return d;
}

// 2×2 box average, the plain way to halve a picture.
QImage halved(const QImage& image)
{
    QImage out(image.width() / 2, image.height() / 2, image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const auto* p = image.constScanLine(2 * y + dy) + 4 * (2 * x + dx);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            auto* o = out.scanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                o[c] = std::uint8_t((sum[c] + 2) / 4);
        }
    return out;
}

double meanLevel(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
    return sum / (3.0 * image.width() * image.height());
}

TEST(MeshBackground, GeneratorAndClosedRangeDrawsAreExact)
{
    // The published SplitMix64 sequence from state 0.
    imageops::SplitMix64Generator zero;
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(zero.next(), 0x06C45D188009454Full);

    auto generator = meshGenerator(1001);
    const double expected[2][3] = {{-0.189298, -0.190160, 0.995196}, {0.004900, 0.132252, 0.905985}};
    for (const auto& blob : expected) {
        EXPECT_NEAR(drawClosed(generator, -0.35, 0.35), blob[0], 5e-7);
        EXPECT_NEAR(drawClosed(generator, -0.35, 0.35), blob[1], 5e-7);
        EXPECT_NEAR(drawClosed(generator, 0.85, 1.15), blob[2], 5e-7);
    }
}

TEST(MeshBackground, PaletteGivesTheBaseAndTheBlobColours)
{
    const ColorComponents red = rgb(1, 0, 0), green = rgb(0, 1, 0), blue = rgb(0, 0, 1);
    const ColorComponents white = rgb(1, 1, 1), black = rgb(0, 0, 0), grey = rgb(0.5, 0.5, 0.5);
    // Equal Rec. 709 luma: 0.2126 = 0.7152 × g.
    const ColorComponents dimGreen = rgb(0, 0.2126 / 0.7152, 0);
    struct Case {
        const char* what;
        std::vector<ColorComponents> colors;
        ColorComponents base;
        std::vector<ColorComponents> blobs; // in drawing order
    };
    const Case cases[] = {
        {"no colours", {}, fallbackMeshColor, std::vector(4, fallbackMeshColor)},
        {"five colours", {white, red, black, green, blue}, black, {white, red, green, blue, white, red}},
        {"all equal", {grey, grey, grey}, grey, {grey, grey, grey, grey}},
        {"equal luma, the first is the base", {red, dimGreen, white}, red, {dimGreen, white, dimGreen, white}},
        {"one colour", {red}, red, {red, red, red, red}},
    };
    for (const Case& c : cases) {
        ProceduralBackground mesh;
        mesh.colors = c.colors;
        EXPECT_EQ(meshBaseColor(meshPalette(mesh)), c.base) << c.what;
        std::vector<ColorComponents> drawn;
        for (const MeshBlob& blob : meshBlobs(mesh, QSizeF(1920, 1080)))
            drawn.push_back(blob.color);
        EXPECT_EQ(drawn, c.blobs) << c.what;
    }
}

TEST(MeshBackground, BlobsSitInTheirCellsFromTheBottomRowUpAndScaleWithTheCanvas)
{
    ProceduralBackground five = violetBloom();
    five.colors.push_back(rgb(0.2, 0.9, 0.3));
    for (const ProceduralBackground& mesh : {violetBloom(), five}) {
        const auto full = meshBlobs(mesh, QSizeF(1920, 1080));
        const int rows = int(full.size()) / 2;
        const double cellWidth = 960, cellHeight = 1080.0 / rows;
        for (std::size_t i = 0; i < full.size(); ++i) {
            const double column = double(i % 2), rowFromBottom = double(i / 2);
            EXPECT_NEAR(full[i].centre.x(), cellWidth * (column + 0.5), 0.35 * cellWidth) << i;
            EXPECT_NEAR(1080 - full[i].centre.y(), cellHeight * (rowFromBottom + 0.5), 0.35 * cellHeight) << i;
            EXPECT_GE(full[i].radius, 0.85 * std::hypot(cellWidth, cellHeight)) << i;
            EXPECT_LE(full[i].radius, 1.15 * std::hypot(cellWidth, cellHeight)) << i;
        }
        const auto half = meshBlobs(mesh, QSizeF(960, 540));
        ASSERT_EQ(half.size(), full.size());
        for (std::size_t i = 0; i < full.size(); ++i) {
            EXPECT_NEAR(half[i].centre.x(), full[i].centre.x() / 2, 1e-9);
            EXPECT_NEAR(half[i].centre.y(), full[i].centre.y() / 2, 1e-9);
            EXPECT_NEAR(half[i].radius, full[i].radius / 2, 1e-9);
        }
    }
}

TEST(MeshBackground, RendersTheSameBytesEveryTimeOnAnyNumberOfThreads)
{
    const QImage first = renderMeshBackground(violetBloom(), {1920, 1080});
    ASSERT_EQ(first.size(), QSize(1920, 1080));
    EXPECT_EQ(renderMeshBackground(violetBloom(), {1920, 1080}), first);
    const int threads = imageops::threadLimit();
    imageops::setThreadLimit(1);
    const QImage single = renderMeshBackground(violetBloom(), {1920, 1080});
    imageops::setThreadLimit(threads);
    EXPECT_EQ(single, first);
}

TEST(MeshBackground, AHalfSizeRenderIsTheFullRenderAtHalfScale)
{
    for (const BackgroundPreset& preset : BackgroundPreset::meshPresets()) {
        ProceduralBackground mesh = std::get<CanvasBackground::Mesh>(preset.background.value).mesh;
        mesh.grain = 0; // laid pixel for pixel, so not part of the scaled pattern
        const QImage full = renderMeshBackground(mesh, {1920, 1080});
        const QImage half = renderMeshBackground(mesh, {960, 540});
        // Both carry ±1 of dither; what is left is interpolation on a grid of smooth colour.
        const Difference d = difference(halved(full), half);
        EXPECT_LE(d.largest, 3) << preset.id;
        EXPECT_LE(d.mean, 0.6) << preset.id;
    }
}

TEST(MeshBackground, FinishingStepsRunOnlyAboveATenthOfAPercent)
{
    ProceduralBackground none = violetBloom();
    none.intensity = none.blur = none.grain = none.vignette = 0;
    const QImage plain = renderMeshBackground(none, {320, 180});
    for (double ProceduralBackground::*field : {&ProceduralBackground::intensity, &ProceduralBackground::blur,
                                                &ProceduralBackground::grain, &ProceduralBackground::vignette}) {
        ProceduralBackground at = none;
        at.*field = 0.001;
        EXPECT_EQ(renderMeshBackground(at, {320, 180}), plain);
        at.*field = 0.0011;
        EXPECT_NE(renderMeshBackground(at, {320, 180}), plain);
    }
}

TEST(MeshBackground, GrainOnlyDarkensAndVignetteLeavesTheMiddleAlone)
{
    ProceduralBackground clean = violetBloom();
    clean.grain = clean.vignette = 0;
    const QImage plain = renderMeshBackground(clean, {480, 270});

    ProceduralBackground grained = clean;
    grained.grain = 1;
    const QImage grain = renderMeshBackground(grained, {480, 270});
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y), b = grain.pixel(x, y);
            ASSERT_TRUE(qRed(b) <= qRed(a) && qGreen(b) <= qGreen(a) && qBlue(b) <= qBlue(a)) << x << "," << y;
        }
    // Black speckle of alpha 0.12 × uniform noise takes 6 % off on average.
    EXPECT_NEAR(meanLevel(grain) / meanLevel(plain), 0.94, 0.01);

    ProceduralBackground vignetted = clean;
    vignetted.vignette = 1;
    const QImage vignette = renderMeshBackground(vignetted, {480, 270});
    const QRect middle(200, 100, 80, 70);
    EXPECT_EQ(vignette.copy(middle), plain.copy(middle));
    EXPECT_LT(qGray(vignette.pixel(0, 0)), qGray(plain.pixel(0, 0)) / 3);
}

TEST(MeshBackground, RenderedOnceThenServedFromTheCacheAtExactlyTheRequestedSize)
{
    BackgroundRenderer renderer;
    const auto first = renderer.meshBackgroundImage(violetBloom(), {1920, 1080});
    const auto second = renderer.meshBackgroundImage(violetBloom(), {1920, 1080});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(renderer.renderCount(), 1);
    EXPECT_EQ(second->cacheKey(), first->cacheKey()); // the cached pixels, not a copy

    // A slightly different canvas gets a picture of its own size, never a neighbour's.
    const auto nearby = renderer.meshBackgroundImage(violetBloom(), {1925, 1085});
    ASSERT_TRUE(nearby);
    EXPECT_EQ(nearby->size(), QSize(1925, 1085));

    ProceduralBackground other = violetBloom();
    other.seed += 1;
    EXPECT_NE(renderer.meshBackgroundImage(other, {1920, 1080}), first);
    EXPECT_EQ(renderer.renderCount(), 3);
}

TEST(MeshBackground, AnEmptyOrAbsurdSizeGivesNothingAndTouchesNoCache)
{
    BackgroundRenderer renderer;
    for (const QSize size : {QSize(0, 1080), QSize(1920, 0), QSize(-5, 10), QSize(2'000'000'000, 100)})
        EXPECT_FALSE(renderer.meshBackgroundImage(violetBloom(), size)) << size.width() << "x" << size.height();
    EXPECT_EQ(renderer.renderCount(), 0);
    EXPECT_EQ(renderer.renderedCache().count(), 0);
}

} // namespace
} // namespace pal
