#include "render/compositor/FrameDraw.h"

#include "imageops/ColorOps.h"
#include "imageops/ProjectiveDraw.h"
#include "imageops/ScaledDraw.h"
#include "platform/image/ImageBuffer.h"
#include "project/ScreenProjection.h"
#include "project/Transform3DQt.h"
#include "render/compositor/CardCoverage.h"
#include "render/compositor/FramePixelRuns.h"

#include <cmath>

namespace pal::compositor_detail {
namespace {

// Rows of a picture, [first, end).
struct Rows {
    int first = 0;
    int end = 0;
};

// The crop in the picture's pixels.
QRectF cropPixels(const QImage& screen, const CropRegion& crop)
{
    const CropRegion k = crop.clamped();
    return {k.x * screen.width(), k.y * screen.height(), k.width * screen.width(), k.height * screen.height()};
}

// Picture pixels to the card: the crop scaled to the card's width, its bottom on the card's.
QTransform cropToCard(const QRectF& source, const QRectF& card)
{
    const double f = card.width() / source.width();
    return QTransform::fromTranslate(-source.x(), -source.bottom()) * QTransform::fromScale(f, f)
           * QTransform::fromTranslate(card.left(), card.bottom());
}

// The screen recording cut to the crop, scaled to the card's width with its bottom on the card's
// bottom, inside the card's rounded rect. A picture made for the card leaves out `copied`, rows
// already on the frame.
void paintFlatCard(QPainter& painter, const QImage& screen, const CropRegion& crop, const QRectF& card, double radius,
                   Rows copied = {})
{
    if (!hasArea(screen) || card.isEmpty())
        return;
    if (painter.transform().isIdentity() && madeForCard(screen, crop, card)) {
        const QRect pixels = cardPixels(card);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (radius > squareCornerRadius)
            painter.setClipPath(roundedPath(QRectF(pixels), radius), Qt::IntersectClip);
        else
            painter.setClipRect(pixels, Qt::IntersectClip);
        if (copied.first >= copied.end) {
            painter.drawImage(pixels.topLeft(), screen);
        } else {
            for (const Rows band : {Rows{0, copied.first}, Rows{copied.end, screen.height()}})
                if (band.first < band.end)
                    painter.drawImage(pixels.topLeft() + QPoint(0, band.first), screen,
                                      QRect(0, band.first, screen.width(), band.end - band.first));
        }
        painter.restore();
        return;
    }
    const QRectF source = cropPixels(screen, crop);
    const double f = card.width() / source.width();
    const QRectF placed(card.left(), card.bottom() - source.height() * f, card.width(), source.height() * f);
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape = roundedPath(card, radius);
    if (!placed.contains(card))
        shape = shape.intersected(roundedPath(placed, 0));
    if (radius > squareCornerRadius || !placed.contains(card) || !painter.transform().isAffine())
        painter.setClipPath(shape, Qt::IntersectClip);
    else
        painter.setClipRect(card, Qt::IntersectClip);
    painter.drawImage(placed, screen, source);
    painter.restore();
}

} // namespace

// Only for the plain card zoomed in (the usual case with a strong zoom), and with a margin wide
// enough that every canvas pixel is fully covered by the card's inside, not by its soft edge.
bool FrameDraw::cardCoversCanvas()
{
    constexpr double edgeMargin = 6;
    return zoom.scale >= 1 && cardInside(d.canvas.cornerRadius * s + edgeMargin).contains(canvasRect.toAlignedRect())
           && cardPictureOpaque();
}

// The canvas pixels inside the plain card (no device), its rect inset by `inset` and the rounding
// of coveredByMappedRect, when the picture fills the card; empty when that can't be told.
QRect FrameDraw::cardInside(double inset)
{
    if (!in.screenImage || !hasArea(*in.screenImage) || deviceModelImage || deviceFrameDefinition()
        || !cropFillsCard(*in.screenImage, in.crop, card))
        return {};
    const ScreenMotionPose& pose = in.screenPose;
    const QTransform toCanvas =
        (pose.isNeutral() ? QTransform() : toQTransform(perspectiveTransform(pose, card, canvas))) * zoomTransform;
    if (!inFront(card, toCanvas))
        return {};
    return coveredByMappedRect(card, inset, toCanvas);
}

// Whether every pixel the card shows (the crop, with the neighbours its smoothing reads) is opaque.
// Decoded frames come in a format with alpha even when the movie has none: unless the reader says
// so, their pixels are looked at, once a frame and only when something depends on it.
bool FrameDraw::cardPictureOpaque()
{
    if (!cardOpaque) {
        const QImage& screen = *in.screenImage;
        const QRectF shown = cropPixels(screen, in.crop);
        cardOpaque = knownOpaque(screen, in.screenImageOpaque) || imageops::isOpaque(screen, shown.toAlignedRect());
    }
    return *cardOpaque;
}

// The canvas pixels the flat or tilted card is sure to paint over with opaque pixels, so that what
// lies under them needn't be drawn (the result is the same); empty when that can't be told.
QRect FrameDraw::coveredByCard()
{
    // Looking at every pixel of a picture with alpha costs about what leaving out the background and
    // shadow under a card saves when they are drawn as they are; resampled by a zoom, they cost
    // several times more.
    if (zoom.scale == 1 && in.screenImage && !knownOpaque(*in.screenImage, in.screenImageOpaque) && !cardOpaque)
        return {};
    const QRect covered = cardInside(d.canvas.cornerRadius * s);
    return !covered.isEmpty() && cardPictureOpaque() ? covered : QRect();
}

// The plain card, neither posed, zoomed nor framed as a device: its shadow lies on the background
// alone, where the last such frame left it.
bool FrameDraw::showsFlatUnzoomedCard()
{
    return in.screenImage && zoom.scale == 1 && in.screenPose.isNeutral() && !deviceModelImage
           && !deviceFrameDefinition();
}

void FrameDraw::flatCardShadow(QPainter& painter, const QRect& covered, ShadowReuse reuse)
{
    const double radius = d.canvas.cornerRadius * s;
    if (zoom.scale == 1) {
        drawShadow(painter, roundedRectShadow(card, radius, cardShadow, reuse), covered);
        return;
    }
    // The zoom resamples the shadow anyway: it is drawn from its coarse grid, kept while the card
    // and the look stay (the zoom moves the canvas, not the card, apart from the edge snap).
    auto& kept = d.zoomedCardShadow;
    if (!kept || kept->card != card || kept->radius != radius || kept->look != cardShadow)
        kept = CompositorState::KeptShadow{card, radius, cardShadow, coarseRoundedRectShadow(card, radius, cardShadow)};
    drawShadow(painter, kept->shadow, covered);
}

const DeviceFrameDefinition* FrameDraw::deviceFrameDefinition()
{
    if (!in.deviceFrame || !in.deviceFrame->settings.enabled)
        return nullptr;
    const DeviceFrameCatalog& catalog = d.deviceFrames();
    if (const DeviceFrameDefinition* definition = catalog.definition(in.deviceFrame->settings.frameID))
        return definition;
    return &catalog.defaultDefinition(in.deviceFrame->deviceClass);
}

// Draws a shadow under the zoom, leaving out what an opaque card is sure to cover (canvas pixels).
void FrameDraw::drawShadow(QPainter& painter, const std::optional<SoftShadow>& shadow,
                                            const QRect& covered)
{
    if (!shadow)
        return;
    painter.save();
    if (!covered.isEmpty())
        painter.setClipRegion(QRegion(canvasRect.toAlignedRect()) - covered);
    painter.setTransform(zoomTransform);
    shadow->draw(painter);
    painter.restore();
}

void FrameDraw::screenCard(FrameCanvas& frame)
{
    if (!in.screenImage)
        return;
    const QImage& screen = *in.screenImage;
    QPainter& painter = frame.painter();

    if (deviceModelImage) {
        const QImage& model = *deviceModelImage;
        drawShadow(painter, silhouetteShadow(canvasRect, cardShadow, [&](QPainter& p) { p.drawImage(canvasRect, model); }));
        painter.save();
        painter.setTransform(zoomTransform);
        painter.drawImage(canvasRect, model);
        painter.restore();
        return;
    }

    const ScreenMotionPose& pose = in.screenPose;
    const bool neutral = pose.isNeutral();
    const QTransform posed = neutral ? QTransform() : toQTransform(perspectiveTransform(pose, card, canvas));
    const QTransform toCanvas = posed * zoomTransform;
    const double radius = d.canvas.cornerRadius * s;

    if (const DeviceFrameDefinition* definition = deviceFrameDefinition()) {
        const DeviceFrameSettings& settings = in.deviceFrame->settings;
        const double frameScale = settings.scale;
        if (!(frameScale > 0) || !std::isfinite(frameScale))
            return;
        const QRectF frameRect = DeviceFrameRenderer::fittedRect(
            card, DeviceFrameRenderer::frameAspectRatio(*definition, settings.colorID, settings.orientationMode));
        const QPointF centre = frameRect.center();
        const QRectF drawn = frameScale == 1 ? frameRect
                                             : QRectF((frameRect.topLeft() - centre) * frameScale + centre,
                                                      frameRect.size() * frameScale)
                                                   .intersected(card);
        DeviceFrameImages& images = d.deviceFrameImages();
        const auto paintFramed = [&](QPainter& p) {
            p.save();
            if (frameScale != 1) {
                p.setClipRect(card, Qt::IntersectClip);
                p.translate(centre);
                p.scale(frameScale, frameScale);
                p.translate(-centre);
            }
            DeviceFrameRenderer::paint(
                p, frameRect, *definition, settings.colorID, settings.orientationMode,
                [&](QPainter& q, const QRectF& opening) {
                    if (!hasArea(screen))
                        return;
                    q.save();
                    q.setClipRect(opening, Qt::IntersectClip);
                    q.drawImage(aspectFillRect(QSizeF(screen.size()), opening), screen);
                    q.restore();
                },
                images);
            p.restore();
        };
        const QRectF bounds = neutral ? drawn : posed.mapRect(drawn);
        drawShadow(painter, silhouetteShadow(bounds, cardShadow, [&](QPainter& p) {
                       p.setTransform(posed, true);
                       paintFramed(p);
                   }));
        if (neutral) {
            painter.save();
            painter.setTransform(zoomTransform);
            paintFramed(painter);
            painter.restore();
            return;
        }
        // Tilted: the framed device flat in a layer as sharp as the zoom needs, then projected.
        const double layerScale = std::max(1.0, zoom.scale);
        const QRectF area = drawn.adjusted(-1, -1, 1, 1);
        QImage layer = makeImage(QSize(int(std::ceil(area.width() * layerScale)), int(std::ceil(area.height() * layerScale))));
        if (layer.isNull())
            return;
        {
            QPainter p(&layer);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.scale(layerScale, layerScale);
            p.translate(-area.topLeft());
            paintFramed(p);
        }
        const QTransform layerToCanvas =
            QTransform::fromScale(1 / layerScale, 1 / layerScale) * QTransform::fromTranslate(area.x(), area.y()) * toCanvas;
        frame.withPixels([&](QImage& pixels) {
            imageops::drawProjected(pixels, layer, layerToCanvas, {QRectF(layer.rect()), 0}, layer.rect());
        });
        return;
    }

    // The flat card: the recording cut to the crop inside the card's rounded rect.
    if (neutral) {
        if (!cardHidesCanvas && !cardShadowDrawn)
            flatCardShadow(painter, coveredByCard());
        // Unzoomed, the rows of an opaque picture that lie whole inside the rounded rect would be
        // blended over whatever is under them and come out as the picture's own pixels: they are
        // copied instead, and the painter draws only the rows the corners cut.
        Rows copied;
        if (zoom.scale == 1 && screen.format() == imageFormat && madeForCard(screen, in.crop, card)
            && (knownOpaque(screen, in.screenImageOpaque) || cardOpaque.value_or(false))) {
            const QRect onCard = cardPixels(card);
            // A row more than the radius, for the rasteriser's rounding where an arc meets its side.
            const int corner = radius > squareCornerRadius ? int(std::ceil(radius)) + 1 : 0;
            if (frame.frame().rect().contains(onCard) && 2 * corner < screen.height()) {
                copied = {corner, screen.height() - corner};
                frame.withPixels([&](QImage& pixels) {
                    copyPictureRows(screen, pixels, onCard.topLeft(), copied.first, copied.end);
                });
            }
        }
        // Zoomed so far that the card's opaque inside fills the frame: the frame is the picture
        // resampled, rows at a time, with no edge or corner in sight.
        if (cardHidesCanvas && zoom.scale != 1 && hasArea(screen)) {
            const QRectF source = cropPixels(screen, in.crop);
            bool drawn = false;
            frame.withPixels([&](QImage& pixels) {
                drawn = imageops::drawScaledOpaque(pixels, canvasRect.toAlignedRect(), screen,
                                                   source.toAlignedRect().intersected(screen.rect()),
                                                   cropToCard(source, card) * zoomTransform);
            });
            if (drawn)
                return;
        }
        painter.save();
        painter.setTransform(zoomTransform);
        paintFlatCard(painter, screen, in.crop, card, radius, copied);
        painter.restore();
        return;
    }
    const bool covers = coversCard(screen, in.screenImageOpaque, in.crop, card);
    if (!cardHidesCanvas)
        drawShadow(painter,
                   silhouetteShadow(posed.mapRect(card), cardShadow,
                                    [&](QPainter& p) {
                                        p.setTransform(posed, true);
                                        if (covers)
                                            p.fillPath(roundedPath(card, radius), Qt::black);
                                        else
                                            paintFlatCard(p, screen, in.crop, card, radius);
                                    }),
                   coveredByCard());
    if (!hasArea(screen))
        return;
    const QRectF source = cropPixels(screen, in.crop);
    const double f = card.width() / source.width();
    const QTransform toCard = cropToCard(source, card);
    const QRectF shape(source.x(), source.bottom() - card.height() / f, card.width() / f, card.height() / f);
    frame.withPixels([&](QImage& pixels) {
        imageops::drawProjected(pixels, screen, toCard * toCanvas,
                                {shape, radius > squareCornerRadius ? radius / f : 0.0},
                                source.toAlignedRect().intersected(screen.rect()));
    });
}

} // namespace pal::compositor_detail
