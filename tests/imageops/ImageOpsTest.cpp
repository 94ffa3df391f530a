#include "platform/image/ImageBuffer.h"
#include "imageops/ColorOps.h"
#include "imageops/Compose.h"
#include "imageops/Generators.h"
#include "imageops/Morphology.h"
#include "imageops/ParallelRows.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace pal::imageops::image_ops_test {
namespace {

QImage filled(QSize size, QRgb unpremultiplied)
{
    QImage image = makeImage(size);
    image.fill(qPremultiply(unpremultiplied));
    return image;
}

void expectPixelNear(QRgb actual, QRgb expected, int tolerance = 1)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance);
    EXPECT_NEAR(qAlpha(actual), qAlpha(expected), tolerance);
}

TEST(ColorMatrix, AppliesToTheUnpremultipliedColourInsideTheRegionOnly)
{
    ColorMatrix half; // alpha × 0.5, colour kept
    half.alpha = {0.0f, 0.0f, 0.0f, 0.5f};
    ColorMatrix silhouette; // black, alpha × 0.4
    silhouette.red = silhouette.green = silhouette.blue = {0.0f, 0.0f, 0.0f, 0.0f};
    silhouette.alpha = {0.0f, 0.0f, 0.0f, 0.4f};
    ColorMatrix swapAndLift; // red from blue, plus a bias on green
    swapAndLift.red = {0.0f, 0.0f, 1.0f, 0.0f};
    swapAndLift.bias = {0.0f, 0.25f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        ColorMatrix matrix;
        QRgb expected; // premultiplied, for the source (200, 100, 50, 255 × 0.8)
    };
    const QRgb source = qRgba(200, 100, 50, 204);
    for (const Case& c : {Case{"identity", ColorMatrix{}, qPremultiply(source)},
                          Case{"half alpha", half, qPremultiply(qRgba(200, 100, 50, 102))},
                          Case{"silhouette", silhouette, qPremultiply(qRgba(0, 0, 0, 82))},
                          Case{"swap and lift", swapAndLift, qPremultiply(qRgba(50, 164, 50, 204))}}) {
        SCOPED_TRACE(c.name);
        QImage image = filled(QSize(8, 6), source);
        const QRect region(2, 1, 4, 3);
        applyColorMatrix(image, c.matrix, region);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                expectPixelNear(image.pixel(x, y), region.contains(x, y) ? c.expected : qPremultiply(source));
    }
}

TEST(ColorMatrix, AlphaMultiplyScalesEveryStoredChannel)
{
    QImage image = filled(QSize(4, 4), qRgba(240, 120, 60, 200));
    const QRgb before = image.pixel(0, 0);
    multiplyAlpha(image, 0.25);
    const QRgb after = image.pixel(0, 0);
    EXPECT_NEAR(qAlpha(after), qAlpha(before) * 0.25, 1);
    EXPECT_NEAR(qRed(after), qRed(before) * 0.25, 1);
    EXPECT_NEAR(qBlue(after), qBlue(before) * 0.25, 1);
}

TEST(Opacity, OnePixelWithLessThanFullAlphaInTheRegionMakesItNotOpaque)
{
    QImage picture = makeImage(QSize(40, 30));
    picture.fill(qRgba(10, 20, 30, 255));
    QImage oneSeeThrough = picture.copy();
    oneSeeThrough.setPixel(33, 21, qPremultiply(qRgba(10, 20, 30, 254)));
    struct Case {
        const char* name;
        QImage image;
        QRect region;
        bool opaque;
    };
    const Case cases[] = {
        {"all opaque", picture, {}, true},
        {"one pixel not", oneSeeThrough, {}, false},
        {"that pixel outside the region", oneSeeThrough, QRect(0, 0, 33, 30), true},
        {"that pixel at the region's corner", oneSeeThrough, QRect(33, 21, 7, 9), false},
        {"a format without alpha", QImage(QSize(8, 8), QImage::Format_RGB32), {}, true},
        {"straight alpha", oneSeeThrough.convertToFormat(QImage::Format_ARGB32), {}, false},
        {"another format with alpha", oneSeeThrough.convertToFormat(QImage::Format_RGBA8888), {}, false},
        {"another format, opaque", picture.convertToFormat(QImage::Format_RGBA8888), {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpaque(c.image, c.region), c.opaque) << c.name;
}

TEST(ColorControls, SaturationAndContrast)
{
    const QRgb source = qRgba(200, 80, 40, 255);
    const int luma = int(std::lround(0.2126 * 200 + 0.7152 * 80 + 0.0722 * 40));
    struct Case {
        double saturation;
        double contrast;
        QRgb expected;
    };
    for (const Case c : {Case{1.0, 1.0, source}, Case{0.0, 1.0, qRgba(luma, luma, luma, 255)},
                         Case{1.0, 0.0, qRgba(128, 128, 128, 255)},
                         Case{2.0, 1.0, qRgba(255, 57, 0, 255)}, // 2·c - luma, clamped
                         Case{1.0, 1.5, qRgba(236, 56, 0, 255)}}) {
        SCOPED_TRACE(::testing::Message() << c.saturation << " " << c.contrast);
        QImage image = filled(QSize(3, 3), source);
        adjustSaturationContrast(image, c.saturation, c.contrast);
        expectPixelNear(image.pixel(1, 1), c.expected);
    }
}

TEST(Vignette, LeavesTheCentreAndDarkensTheCornersByTheIntensity)
{
    QImage image = filled(QSize(200, 100), qRgba(200, 200, 200, 255));
    applyVignette(image, QPointF(100, 50), 0.65 * 100, 0.3, 0.6);
    expectPixelNear(image.pixel(100, 50), qRgba(200, 200, 200, 255));
    expectPixelNear(image.pixel(0, 0), qRgba(140, 140, 140, 255));   // fully outside: × 0.7
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    EXPECT_LT(qRed(image.pixel(150, 50)), 200);                       // part way
    EXPECT_GT(qRed(image.pixel(150, 50)), 140);
}

TEST(MaskToAlpha, BrightnessBecomesCoverage)
{
    QImage mask = makeImage(QSize(3, 1));
    mask.setPixel(0, 0, qRgba(255, 255, 255, 255));
    mask.setPixel(1, 0, qRgba(0, 0, 0, 255));
    mask.setPixel(2, 0, qRgba(128, 128, 128, 255));
    const QImage alpha = maskToAlpha(mask);
    EXPECT_EQ(alpha.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(alpha.pixel(1, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(qAlpha(alpha.pixel(2, 0)), 128);
    EXPECT_EQ(qUnpremultiply(alpha.pixel(2, 0)), qRgba(255, 255, 255, 128));
}

TEST(MorphologyMaximum, GrowsShapesByADiscOfTheRadiusAndPastTheSource)
{
    QImage source = makeImage(QSize(21, 21));
    source.setPixel(10, 10, qRgba(255, 255, 255, 255));
    source.setPixel(0, 0, qPremultiply(qRgba(255, 0, 0, 128)));
    const double radius = 4.0;
    const QRect region = source.rect().adjusted(-5, -5, 5, 5);
    const QImage grown = morphologyMaximum(source, radius, region);
    ASSERT_EQ(grown.size(), region.size());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = grown.pixel(x - region.left(), y - region.top());
            const bool nearCentre = std::hypot(x - 10, y - 10) <= radius;
            const bool nearCorner = std::hypot(x, y) <= radius;
            if (nearCentre)
                EXPECT_EQ(p, qRgba(255, 255, 255, 255)) << x << "," << y;
            else if (nearCorner)
                EXPECT_EQ(p, qPremultiply(qRgba(255, 0, 0, 128))) << x << "," << y;
            else
                EXPECT_EQ(p, 0u) << x << "," << y;
        }
}

// The fast search against a plain look at every pixel of the disc, on a noisy picture taller than
// the bands the work is cut into, and a region that reaches past it.
TEST(MorphologyMaximum, MatchesAPlainDiscSearch)
{
    QImage source = makeImage(QSize(37, 150));
    std::uint32_t state = 12345;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int a = int(state >> 24);
            source.setPixel(x, y, qPremultiply(qRgba(int(state >> 8) & 255, int(state >> 16) & 255, a, a)));
        }
    const QRect region = source.rect().adjusted(-6, -3, 9, 4);
    for (const double radius : {0.0, 0.5, 1.0, 2.5, 4.0, 7.3, 16.0, 20.0}) {
        const QImage grown = morphologyMaximum(source, radius, region);
        const int reach = int(radius);
        int wrong = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                int best[4] = {0, 0, 0, 0};
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        if (dx * dx + dy * dy > radius * radius || !source.rect().contains(x + dx, y + dy))
                            continue;
                        const QRgb p = source.pixel(x + dx, y + dy);
                        best[0] = std::max(best[0], qRed(p));
                        best[1] = std::max(best[1], qGreen(p));
                        best[2] = std::max(best[2], qBlue(p));
                        best[3] = std::max(best[3], qAlpha(p));
                    }
                wrong += grown.pixel(x - region.left(), y - region.top()) != qRgba(best[0], best[1], best[2], best[3]);
            }
        EXPECT_EQ(wrong, 0) << "radius " << radius;
    }
}

TEST(Noise, DependsOnlyOnSeedAndPosition)
{
    const QImage whole = noiseImage(QRect(-50, 20, 300, 200), 7);
    const QImage tile = noiseImage(QRect(30, 90, 64, 48), 7);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            ASSERT_EQ(tile.pixel(x, y), whole.pixel(x + 80, y + 70));
    EXPECT_NE(noiseImage(QRect(30, 90, 64, 48), 8), tile);
    // Uniform and independent enough for grain: mean near the middle, premultiplied valid.
    double alphaSum = 0.0, redSum = 0.0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb p = whole.pixel(x, y);
            ASSERT_LE(qRed(p), qAlpha(p));
            alphaSum += qAlpha(p);
            redSum += qAlpha(p) > 0 ? 255.0 * qRed(p) / qAlpha(p) : 127.5;
        }
    const double count = double(whole.width()) * whole.height();
    EXPECT_NEAR(alphaSum / count, 127.5, 2.0);
    EXPECT_NEAR(redSum / count, 127.5, 3.0);
}

TEST(RadialGradient, MixesTheUnpremultipliedColoursBetweenTheRadii)
{
    RadialGradient g;
    g.centre = QPointF(50.5, 50.5);
    g.radius0 = 10.0;
    g.radius1 = 30.0;
    g.inner = QColor(255, 128, 0, 255);
    g.outer = QColor(255, 128, 0, 0);
    const QImage image = radialGradientImage(QSize(101, 101), g);
    EXPECT_EQ(image.pixel(50, 50), qRgba(255, 128, 0, 255));
    EXPECT_EQ(image.pixel(55, 50), qRgba(255, 128, 0, 255)); // inside radius0
    EXPECT_EQ(image.pixel(50 + 20, 50), qPremultiply(qRgba(255, 128, 0, 128)));
    EXPECT_EQ(image.pixel(50 + 30, 50), 0u);
    EXPECT_EQ(image.pixel(0, 0), 0u);
}

TEST(ScreenBlend, CombinesPremultipliedValues)
{
    QImage destination = filled(QSize(4, 4), qRgba(100, 0, 200, 255));
    const QImage source = filled(QSize(2, 2), qRgba(100, 255, 0, 128));
    screenBlend(destination, source, QPoint(1, 1));
    const auto screen = [](int s, int d) { return s + d - s * d / 255; };
    const QRgb s = qPremultiply(qRgba(100, 255, 0, 128));
    const QRgb blended = destination.pixel(1, 1);
    EXPECT_NEAR(qRed(blended), screen(qRed(s), 100), 1);
    EXPECT_NEAR(qGreen(blended), screen(qGreen(s), 0), 1);
    EXPECT_NEAR(qBlue(blended), screen(qBlue(s), 200), 1);
    EXPECT_EQ(destination.pixel(0, 0), qRgba(100, 0, 200, 255));
    EXPECT_EQ(destination.pixel(3, 3), qRgba(100, 0, 200, 255));
}

TEST(AspectFill, CoversTheTargetAndCropsEqually)
{
    // A portrait picture with red bands at top and bottom and blue in the middle: on a landscape
    // target it is scaled to the width and the bands are cropped away equally.
    QImage portrait = filled(QSize(100, 200), qRgba(0, 0, 255, 255));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            portrait.setPixel(x, y, qRgba(255, 0, 0, 255));
            portrait.setPixel(x, 199 - y, qRgba(255, 0, 0, 255));
        }
    const QImage filledImage = aspectFill(portrait, QSize(200, 160));
    ASSERT_EQ(filledImage.size(), QSize(200, 160));
    // Scale 2: the picture is 200 × 400; rows 120...279 are kept; the bands end at row 100 and
    // start at row 300, so all kept rows are blue.
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(100, 80), QPoint(0, 159), QPoint(199, 159)})
        EXPECT_EQ(filledImage.pixel(p), qRgba(0, 0, 255, 255)) << p.x() << "," << p.y();
    EXPECT_EQ(aspectFill(portrait, QSize(50, 100)).size(), QSize(50, 100));
}

TEST(QuarterTurns, TurnCounterClockwiseForPositiveTurns)
{
    // 3 × 2 picture: top-left red, top-right green, bottom-left blue.
    QImage image = filled(QSize(3, 2), qRgba(0, 0, 0, 255));
    const QRgb red = qRgba(255, 0, 0, 255), green = qRgba(0, 255, 0, 255), blue = qRgba(0, 0, 255, 255);
    image.setPixel(0, 0, red);
    image.setPixel(2, 0, green);
    image.setPixel(0, 1, blue);
    struct Case {
        int turns;
        QSize size;
        QPoint red, green, blue;
    };
    for (const Case c : {Case{1, {2, 3}, {0, 2}, {0, 0}, {1, 2}}, Case{-3, {2, 3}, {0, 2}, {0, 0}, {1, 2}},
                         Case{2, {3, 2}, {2, 1}, {0, 1}, {2, 0}}, Case{-1, {2, 3}, {1, 0}, {1, 2}, {0, 0}},
                         Case{3, {2, 3}, {1, 0}, {1, 2}, {0, 0}}, Case{4, {3, 2}, {0, 0}, {2, 0}, {0, 1}}}) {
        SCOPED_TRACE(c.turns);
        const QImage turned = rotateQuarterTurns(image, c.turns);
        ASSERT_EQ(turned.size(), c.size);
        EXPECT_EQ(turned.pixel(c.red), red);
        EXPECT_EQ(turned.pixel(c.green), green);
        EXPECT_EQ(turned.pixel(c.blue), blue);
    }
    EXPECT_EQ(rotateQuarterTurns(image, 0).cacheKey(), image.cacheKey()); // no copy
}

TEST(ParallelFor, CoversEveryItemOnceAtAnyThreadLimitAndNests)
{
    for (const int limit : {1, 2, 0}) {
        SCOPED_TRACE(limit);
        setThreadLimit(limit);
        std::vector<std::atomic<int>> seen(5000);
        parallelFor(int(seen.size()), 1'000'000, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                // A nested call from inside a worker must finish as well.
                std::atomic<int> inner{0};
                if (i % 1000 == 0)
                    parallelFor(64, 1'000'000, [&](int b, int e) { inner += e - b; });
                else
                    inner = 64;
                if (inner == 64)
                    ++seen[std::size_t(i)];
            }
        });
        for (const auto& s : seen)
            ASSERT_EQ(s.load(), 1);
    }
    setThreadLimit(0);
}

TEST(ParallelFor, AThreadMadeSerialRunsItsCallsAloneAndLeavesOtherThreadsTheirHelpers)
{
    const int everyCore = threadLimit();
    const auto threadsOfACall = [] {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        parallelFor(4000, 1'000'000, [&](int, int) {
            const std::scoped_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        return threads;
    };
    {
        const SerialOnThisThread serial;
        {
            const SerialOnThisThread nested;
        }
        EXPECT_EQ(threadLimit(), 1); // still serial after an inner scope ends
        EXPECT_EQ(threadsOfACall(), std::set{std::this_thread::get_id()});
        int elsewhere = 0;
        std::thread([&] { elsewhere = threadLimit(); }).join();
        EXPECT_EQ(elsewhere, everyCore);
    }
    EXPECT_EQ(threadLimit(), everyCore);
}

TEST(ParallelFor, APinnedProcessGetsNoHelpersBeyondTheCoresItMayRunOn)
{
    // The count of cores is taken once per process, so the pinned case runs in a fresh copy of this
    // test program, pinned to one core before it starts.
    if (std::getenv("PAL_PINNED_PARALLEL_FOR")) {
        EXPECT_EQ(threadLimit(), 1);
        setThreadLimit(6);
        EXPECT_EQ(threadLimit(), 1);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        parallelFor(4000, 1'000'000, [&](int, int) {
            const std::scoped_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
        return;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        sched_setaffinity(0, sizeof one, &one);
        setenv("PAL_PINNED_PARALLEL_FOR", "1", 1);
        const char* argv[] = {"/proc/self/exe", "--gtest_filter=ParallelFor.APinnedProcessGetsNoHelpersBeyondTheCoresItMayRunOn",
                              nullptr};
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace pal::imageops::image_ops_test
