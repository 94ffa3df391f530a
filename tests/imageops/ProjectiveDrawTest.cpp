#include "imageops/ProjectiveDraw.h"
#include "imageops/WideVectors.h"

#include "platform/image/ImageBuffer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pal::imageops {
namespace {

// A picture with detail in both directions and an opaque colour everywhere.
QImage checker(QSize size, QImage::Format format)
{
    QImage image(size, format);
    QPainter p(&image);
    for (int y = 0; y < size.height(); y += 16)
        for (int x = 0; x < size.width(); x += 16)
            p.fillRect(x, y, 16, 16, ((x + y) / 16) % 2 ? QColor(230, 90, 40) : QColor(30, 120, 200));
    return image;
}

QTransform tilt(const QRectF& from)
{
    QPolygonF source(from);
    source.removeLast();
    QPolygonF target;
    target << QPointF(60, 40) << QPointF(420, 20) << QPointF(400, 300) << QPointF(50, 270);
    QTransform map;
    QTransform::quadToQuad(source, target, map);
    return map;
}

// Share of pixels whose channels differ by more than the step.
double differingShare(const QImage& a, const QImage& b, int step)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            differing += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                   std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))})
                         > step;
        }
    return double(differing) / (double(a.width()) * a.height());
}

TEST(ProjectiveDraw, MatchesThePaintersPerspectiveDrawing)
{
    for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage source = checker({320, 200}, format);
        const QTransform map = tilt(QRectF(source.rect()));
        QImage ours = makeImage({480, 320});
        ours.fill(QColor(255, 255, 255));
        QImage painted = ours.copy();
        drawProjected(ours, source, map, {QRectF(source.rect()), 0}, source.rect());
        {
            QPainter p(&painted);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.setTransform(map);
            p.drawImage(0, 0, source);
        }
        // Inside the picture the two agree but for sampling detail; a wrong map would differ almost
        // everywhere.
        EXPECT_LT(differingShare(ours, painted, 48), 0.02) << format;
        EXPECT_EQ(ours.pixel(5, 5), QColor(255, 255, 255).rgba());
    }
}

TEST(ProjectiveDraw, RoundedShapeOpacityAndClip)
{
    const QImage source = checker({200, 200}, QImage::Format_RGB32);
    const QTransform identity;
    struct Case {
        ProjectedShape shape;
        double opacity;
        QRect clip;
        QPoint probe;
        int alpha;
    };
    const Case cases[] = {
        {{QRectF(0, 0, 200, 200), 0}, 1, {}, {1, 1}, 255},      // a square corner is drawn
        {{QRectF(0, 0, 200, 200), 40}, 1, {}, {3, 3}, 0},       // a rounded one is cut
        {{QRectF(0, 0, 200, 200), 40}, 1, {}, {100, 2}, 255},   // along the edge it is whole
        {{QRectF(0, 0, 200, 200), 0}, 0.5, {}, {100, 100}, 128},
        {{QRectF(50, 50, 100, 100), 0}, 1, {}, {20, 20}, 0},    // outside the shape
        {{QRectF(0, 0, 200, 200), 0}, 1, QRect(0, 0, 50, 50), {100, 100}, 0},
    };
    for (const Case& c : cases) {
        QImage target = makeImage({200, 200});
        drawProjected(target, source, identity, c.shape, source.rect(), c.opacity, c.clip);
        EXPECT_NEAR(qAlpha(target.pixel(c.probe)), c.alpha, 1) << c.probe.x() << "," << c.probe.y();
    }
}

TEST(ProjectiveDraw, InsideAnOpaquePictureTheTargetIsCoveredAndElseItShowsThrough)
{
    // The same draw over a white and a black target: where an opaque picture covers a pixel
    // fully the two agree; its anti-aliased edge, a translucent picture and a lowered opacity
    // let the target show.
    QImage translucent = makeImage({320, 200});
    translucent.fill(qPremultiply(qRgba(30, 120, 200, 128)));
    struct Case {
        const char* name;
        QImage source;
        double opacity;
        bool insideShowsTarget;
    };
    const Case cases[] = {
        {"opaque", checker({320, 200}, QImage::Format_RGB32), 1, false},
        {"opaque, premultiplied format", checker({320, 200}, QImage::Format_ARGB32_Premultiplied), 1, false},
        {"translucent", translucent, 1, true},
        {"opaque at a lower opacity", checker({320, 200}, QImage::Format_RGB32), 0.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTransform map = tilt(QRectF(c.source.rect()));
        const ProjectedShape shape{QRectF(c.source.rect()), 24};
        QImage overWhite = makeImage({480, 320});
        overWhite.fill(Qt::white);
        QImage overBlack = makeImage({480, 320});
        overBlack.fill(Qt::black);
        drawProjected(overWhite, c.source, map, shape, c.source.rect(), c.opacity);
        drawProjected(overBlack, c.source, map, shape, c.source.rect(), c.opacity);
        int insideDiffering = 0;
        int edgeDiffering = 0;
        int edge = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                // Where the pixel's centre falls in the picture, and how far inside its rounded
                // rect (in source pixels; the map shrinks the picture a little).
                const QPointF p = map.inverted().map(QPointF(x + 0.5, y + 0.5));
                const double dx = std::max(std::abs(p.x() - 160) - (160 - 24), 0.0);
                const double dy = std::max(std::abs(p.y() - 100) - (100 - 24), 0.0);
                const double outside = std::hypot(dx, dy) - 24
                                       + std::min(std::max(std::abs(p.x() - 160) - 160, std::abs(p.y() - 100) - 100)
                                                      + 24,
                                                  0.0);
                const bool differ = overWhite.pixel(x, y) != overBlack.pixel(x, y);
                if (outside < -3)
                    insideDiffering += differ;
                else if (std::abs(outside) < 0.2) {
                    ++edge;
                    edgeDiffering += differ;
                }
            }
        if (c.insideShowsTarget)
            EXPECT_GT(insideDiffering, 10000);
        else
            EXPECT_EQ(insideDiffering, 0);
        ASSERT_GT(edge, 50);
        EXPECT_GT(edgeDiffering, edge * 9 / 10);
    }
}

TEST(ProjectiveDraw, EightPixelsAtATimeGiveTheSameBytesAsFour)
{
    // Processors with the wider registers shade eight pixels at once; every draw must come out as
    // the four-pixel path makes it, over opaque and translucent pictures, zoomed in and out, with
    // the target showing through or not.
    QImage translucent = checker({320, 200}, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&translucent);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(40, 30, 100, 90), QColor(200, 40, 90, 120));
    }
    const QImage opaque = checker({320, 200}, QImage::Format_RGB32);
    struct Case {
        const char* name;
        QImage source;
        QTransform extra;
        double cornerRadius;
    };
    const Case cases[] = {
        {"opaque, tilted", opaque, {}, 0},
        {"opaque, tilted and zoomed in", opaque, QTransform::fromScale(2.7, 2.7), 12},
        {"opaque, tilted and shrunk", opaque, QTransform::fromScale(0.4, 0.55), 30},
        {"translucent, tilted", translucent, {}, 8},
        {"translucent, zoomed in", translucent, QTransform::fromScale(3.1, 2.2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF rect(QPointF(), c.source.size());
        const QTransform map = tilt(rect) * c.extra;
        QImage four = checker({640, 480}, QImage::Format_ARGB32_Premultiplied);
        QImage eight = four.copy();
        setWideVectorsAllowed(false);
        drawProjected(four, c.source, map, {rect, c.cornerRadius}, c.source.rect());
        setWideVectorsAllowed(true);
        drawProjected(eight, c.source, map, {rect, c.cornerRadius}, c.source.rect());
        EXPECT_EQ(eight, four);
        EXPECT_GT(differingShare(four, checker({640, 480}, QImage::Format_ARGB32_Premultiplied), 0), 0.02);
    }
}

TEST(ProjectiveDraw, SamplesStayInsideTheirRect)
{
    // A sampled rect's edge texels extend past it: nothing from outside bleeds in.
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(QColor(255, 0, 0));
    QPainter(&source).fillRect(0, 0, 50, 50, QColor(0, 0, 255));
    QImage target = makeImage({200, 100});
    drawProjected(target, source, QTransform::fromScale(4, 2), {QRectF(0, 0, 50, 50), 0}, QRect(0, 0, 50, 50));
    for (const int x : {2, 100, 198})
        EXPECT_EQ(target.pixel(x, 50), QColor(0, 0, 255).rgba()) << x;
}

TEST(ProjectiveDraw, MapsThatCannotBeDrawnDrawNothing)
{
    const QImage source = checker({100, 100}, QImage::Format_RGB32);
    QTransform behindEye(1, 0, 0.02, 0, 1, 0, 0, 0, -0.5); // w below 0 at some corners
    QTransform flat(0, 0, 0, 0, 0, 0, 0, 0, 1);
    for (const QTransform& map : {behindEye, flat}) {
        QImage target = makeImage({100, 100});
        drawProjected(target, source, map, {QRectF(source.rect()), 0}, source.rect());
        EXPECT_EQ(target, makeImage({100, 100}));
    }
}

} // namespace
} // namespace pal::imageops
