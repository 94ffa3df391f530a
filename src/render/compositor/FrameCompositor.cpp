#include "render/compositor/FrameCompositor.h"

#include "features/decorations/background/BackgroundRenderer.h"
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameRenderer.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "features/overlays/OverlayFonts.h"
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "features/zoomcursor/zoom/ApplyZoomMotionBlur.h"
#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"
#include "platform/image/ImageBuffer.h"
#include "project/ColorComponentsQt.h"
#include "project/DrawnSettings.h"
#include "project/PackagePath.h"
#include "project/ScreenProjection.h"
#include "project/Transform3DQt.h"
#include "render/compositor/CursorImages.h"
#include "render/compositor/SoftShadow.h"
#include "render/compositor/TextOverlayImage.h"
#include "imageops/ColorOps.h"
#include "imageops/GaussianBlur.h"
#include "imageops/ProjectiveDraw.h"
#include "ui/surfaces/Shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <variant>

namespace pal {
namespace {

// Card shadows, in points; camera bubble shadows in pixels whatever the canvas size.
constexpr double cardShadowSigmaPoints = 16;
constexpr double cardShadowOffsetPoints = 8;
constexpr double cameraShadowSigmaPixels = 12;
constexpr double cameraShadowOffsetPixels = 8;
// Cursor size 1 is 22 points high.
constexpr double cursorPointsPerSize = 22;
constexpr double blurOverlayPointsPerStrength = 32;
// A bubble at this opacity or above is drawn opaque.
constexpr double opaqueCameraOpacity = 0.999;
// Under a zoom the card's shadow is resampled anyway; a card the zoom's edge snap moves by fractions
// of a pixel reuses the shadows made at these steps, each moved onto the card by the resampling,
// instead of making a new one each frame.
constexpr double zoomedShadowPhaseStep = 0.5;
// Corners rounded by this many pixels or less are left square.
constexpr double squareCornerRadius = 0.5;
const QColor fallbackColor = QColor::fromRgbF(0.05f, 0.05f, 0.07f, 1.0f);

struct Background {
    std::optional<QColor> flat;
    QImage image;
};

double unitOpacity(double opacity)
{
    return opacity > 0 ? std::min(opacity, 1.0) : 0.0;
}

QColor fallbackBackgroundColor(const CanvasBackground& background)
{
    if (const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background.value); mesh && !mesh->mesh.colors.empty())
        return paintableQColor(mesh->mesh.colors.front());
    return fallbackColor;
}

QImage gradientImage(QSize size, const CanvasBackground::Gradient& gradient)
{
    QImage image = makeImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, paintableQColor(gradient.top));
    fill.setColorAt(1, paintableQColor(gradient.bottom));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), fill);
    return image;
}

// Calls span(y, x, width) for the runs of the frame's rows that lie outside `skipped`.
template <class Span>
void forEachRunOutside(QSize frame, const QRect& skipped, Span&& span)
{
    const QRect skip = skipped.intersected(QRect(QPoint(), frame));
    for (int y = 0; y < frame.height(); ++y) {
        if (skip.isEmpty() || y < skip.top() || y > skip.bottom()) {
            span(y, 0, frame.width());
            continue;
        }
        if (skip.left() > 0)
            span(y, 0, skip.left());
        if (skip.right() + 1 < frame.width())
            span(y, skip.right() + 1, frame.width() - skip.right() - 1);
    }
}

// Copies a picture of the frame's size and format into the frame's own memory, but for `skipped`
// (drawn over later).
void copyPixels(const QImage& from, QImage& to, const QRect& skipped)
{
    const ConstPixelView source = pixelView(from);
    const PixelView target = pixelView(to);
    forEachRunOutside(to.size(), skipped, [&](int y, int x, int width) {
        std::memcpy(target.row(y) + std::size_t(x) * 4, source.row(y) + std::size_t(x) * 4, std::size_t(width) * 4);
    });
}

// The pixels of a frame outside `skipped`, row by row, packed: what copyPixels() would copy.
std::vector<std::uint32_t> pixelsOutside(const QImage& from, const QRect& skipped)
{
    std::vector<std::uint32_t> packed;
    const ConstPixelView source = pixelView(from);
    forEachRunOutside(from.size(), skipped, [&](int y, int x, int width) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(source.row(y)) + x;
        packed.insert(packed.end(), row, row + width);
    });
    return packed;
}

// Puts back what pixelsOutside() took from a frame of this size with the same `skipped`.
void restorePixelsOutside(const std::vector<std::uint32_t>& packed, QImage& to, const QRect& skipped)
{
    const PixelView target = pixelView(to);
    std::size_t at = 0;
    forEachRunOutside(to.size(), skipped, [&](int y, int x, int width) {
        std::memcpy(target.row(y) + std::size_t(x) * 4, packed.data() + at, std::size_t(width) * 4);
        at += std::size_t(width);
    });
}

// Fills the frame with a colour as QImage::fill does, but for `skipped` (drawn over later).
void fillPixels(QImage& frame, const QColor& color, const QRect& skipped)
{
    if (skipped.isEmpty()) {
        frame.fill(color);
        return;
    }
    QImage one(1, 1, frame.format());
    one.fill(color);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(one.constBits())[0];
    const PixelView target = pixelView(frame);
    forEachRunOutside(frame.size(), skipped, [&](int y, int x, int width) {
        std::fill_n(reinterpret_cast<std::uint32_t*>(target.row(y)) + x, width, pixel);
    });
}

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    if (radius > squareCornerRadius)
        return Shapes::roundedRect(rect, radius);
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// Draws a picture at a position, exactly when the position is whole and smoothly otherwise.
void drawAt(QPainter& painter, QPointF position, const QImage& image)
{
    const QPointF whole(std::round(position.x()), std::round(position.y()));
    if (std::abs(position.x() - whole.x()) < 1e-6 && std::abs(position.y() - whole.y()) < 1e-6) {
        painter.drawImage(whole.toPoint(), image);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(position, image);
    painter.restore();
}

// The rect of a picture scaled to cover `box`, centred on it.
QRectF aspectFillRect(QSizeF picture, const QRectF& box)
{
    const double f = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * f;
    return QRectF(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

bool hasArea(const QImage& image)
{
    return !image.isNull() && image.width() > 0 && image.height() > 0;
}

// The whole pixels a card covers when its picture is drawn pixel for pixel: its rect, rounded.
QRect cardPixels(const QRectF& card)
{
    return QRect(qRound(card.x()), qRound(card.y()), qRound(card.width()), qRound(card.height()));
}

// Whether the picture shows the whole recording at the card's size in whole pixels, as a reader
// delivers it when asked for that size: it is then copied onto those pixels instead of resampled,
// the card snapped to whole pixels by less than one.
bool madeForCard(const QImage& screen, const CropRegion& crop, const QRectF& card)
{
    return crop.clamped() == CropRegion::fullFrame() && screen.size() == cardPixels(card).size();
}

// The screen recording cut to the crop, scaled to the card's width with its bottom on the card's
// bottom, inside the card's rounded rect.
void paintFlatCard(QPainter& painter, const QImage& screen, const CropRegion& crop, const QRectF& card, double radius)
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
        painter.drawImage(pixels.topLeft(), screen);
        painter.restore();
        return;
    }
    const CropRegion k = crop.clamped();
    const QRectF source(k.x * screen.width(), k.y * screen.height(), k.width * screen.width(),
                        k.height * screen.height());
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

// Whether the flat card of this picture covers its whole rect: the picture has no alpha and the
// crop, scaled to the card's width, is at least as tall as the card (a card fitted to the crop's
// own aspect ratio counts, whatever the rounding of its size).
bool cropFillsCard(const QImage& screen, const CropRegion& crop, const QRectF& card)
{
    constexpr double roundingShare = 1e-9;
    if (madeForCard(screen, crop, card))
        return true;
    const CropRegion k = crop.clamped();
    return k.height * screen.height() * card.width() >= card.height() * k.width * screen.width() * (1 - roundingShare);
}

// Whether a picture is opaque without a look at its pixels: its format has no alpha, or its reader
// says its movie has none.
bool knownOpaque(const QImage& screen, bool saidOpaque)
{
    return saidOpaque || !screen.hasAlphaChannel();
}

bool coversCard(const QImage& screen, bool saidOpaque, const CropRegion& crop, const QRectF& card)
{
    return knownOpaque(screen, saidOpaque) && cropFillsCard(screen, crop, card);
}

// A zoom magnifies or does nothing: a scale of 1 or less (0 would leave no frame at all) is no zoom.
ZoomState drawableZoom(ZoomState zoom)
{
    if (!(zoom.scale > 1) || !std::isfinite(zoom.scale))
        zoom.scale = 1;
    if (!std::isfinite(zoom.center.x()) || !std::isfinite(zoom.center.y()))
        zoom.center = QPointF(0.5, 0.5);
    return zoom;
}

} // namespace

struct FrameCompositor::Impl {
    CanvasSettings canvas;
    CursorSettings cursor;
    std::filesystem::path package;
    std::unique_ptr<PosedDeviceModel> deviceModel;
    Sources sources;
    std::optional<Background> background;
    RenderQuality quality = RenderQuality::full;
    // Memory for the zoom's motion blur, so that blurred frames don't each take a fresh picture.
    QImage zoomBlurSpare;
    // The background with the card's shadow on it, as the last unzoomed flat card had them drawn:
    // while the card stays where it is (most frames of a screen recording), a frame copies them
    // instead of drawing them again. Only the pixels outside `covered` are kept, packed.
    struct LowerLayers {
        QSize frame;
        QRectF card;
        QRect covered;
        std::vector<std::uint32_t> pixels;
    };
    bool keepsLayers = true;
    std::optional<LowerLayers> lowerLayers;

    BackgroundRenderer& backgrounds()
    {
        return sources.backgrounds ? *sources.backgrounds : BackgroundRenderer::shared();
    }
    const SystemWallpaperLibrary& wallpapers()
    {
        return sources.wallpapers ? *sources.wallpapers : SystemWallpaperLibrary::shared();
    }
    const DeviceFrameCatalog& deviceFrames()
    {
        return sources.deviceFrames ? *sources.deviceFrames : DeviceFrameCatalog::shared();
    }
    DeviceFrameImages& deviceFrameImages()
    {
        return sources.deviceFrameImages ? *sources.deviceFrameImages : DeviceFrameImages::shared();
    }
    const CursorGlyphLibrary& cursorGlyphs()
    {
        return sources.cursorGlyphs ? *sources.cursorGlyphs : CursorGlyphLibrary::shared();
    }

    const Background& canvasBackground(QSize size);
    std::optional<QImage> backgroundPicture(QSize size);
};

const Background& FrameCompositor::Impl::canvasBackground(QSize size)
{
    if (background)
        return *background;
    if (const auto* solid = std::get_if<CanvasBackground::Solid>(&canvas.background.value))
        background = Background{paintableQColor(solid->color), {}};
    else if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&canvas.background.value))
        background = Background{std::nullopt, gradientImage(size, *gradient)};
    else if (auto picture = backgroundPicture(size))
        background = Background{std::nullopt, std::move(*picture)};
    else
        background = Background{fallbackBackgroundColor(canvas.background), {}};
    return *background;
}

std::optional<QImage> FrameCompositor::Impl::backgroundPicture(QSize size)
{
    return std::visit(
        [&](const auto& kind) -> std::optional<QImage> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, CanvasBackground::Mesh>) {
                return backgrounds().meshBackgroundImage(kind.mesh, size);
            } else if constexpr (std::is_same_v<Kind, CanvasBackground::Wallpaper>) {
                const auto file = wallpapers().fileURL(kind.identifier);
                if (!file)
                    return std::nullopt;
                return backgrounds().backgroundFileImage(*file, "wallpaper", 0, true, 0, size);
            } else if constexpr (std::is_same_v<Kind, CanvasBackground::Image>) {
                const auto file = resolvePackagePath(package, kind.path);
                if (!file)
                    return std::nullopt;
                return backgrounds().backgroundFileImage(*file, "image", 0, true, 0, size);
            } else {
                return std::nullopt;
            }
        },
        canvas.background.value);
}

FrameCompositor::FrameCompositor(QSize canvasSize, CanvasSettings canvas, CursorSettings cursor,
                                 std::filesystem::path package, std::unique_ptr<PosedDeviceModel> deviceModel,
                                 Sources sources)
    : m_canvasSize(canvasSize)
    , m_impl(std::make_unique<Impl>(Impl{drawnCanvas(canvas), drawnCursor(cursor), std::move(package),
                                         std::move(deviceModel), sources, std::nullopt}))
{
}

FrameCompositor::~FrameCompositor() = default;
FrameCompositor::FrameCompositor(FrameCompositor&&) noexcept = default;
FrameCompositor& FrameCompositor::operator=(FrameCompositor&&) noexcept = default;

RenderQuality FrameCompositor::quality() const
{
    return m_impl->quality;
}

void FrameCompositor::setQuality(RenderQuality quality)
{
    if (quality == m_impl->quality)
        return;
    m_impl->quality = quality;
    m_impl->background.reset();
    m_impl->lowerLayers.reset();
}

void FrameCompositor::setKeepsUnchangedLayers(bool keep)
{
    m_impl->keepsLayers = keep;
    if (!keep)
        m_impl->lowerLayers.reset();
}

double FrameCompositor::canvasScale() const
{
    return m_canvasSize.height() / referenceCanvasHeight;
}

QRectF FrameCompositor::contentRect(const FrameInputs& inputs) const
{
    const QSizeF canvas(m_canvasSize);
    const QRectF r = CanvasSettings::contentRect(canvas, m_impl->canvas.padding * canvasScale(),
                                                 inputs.contentAspectRatio);
    return r.translated(drawableZoom(inputs.zoom).edgeSnappedCenter(r, canvas, inputs.crop));
}

QSize FrameCompositor::cardPictureSize(QSize canvasSize, const CanvasSettings& canvas, const FrameInputs& inputs,
                                       bool showsDeviceModel)
{
    const bool device = showsDeviceModel || (inputs.deviceFrame && inputs.deviceFrame->settings.enabled);
    if (device || drawableZoom(inputs.zoom).scale != 1 || !inputs.screenPose.isNeutral()
        || inputs.crop.clamped() != CropRegion::fullFrame())
        return {};
    const double s = canvasSize.height() / referenceCanvasHeight;
    return cardPixels(CanvasSettings::contentRect(QSizeF(canvasSize), drawnCanvas(canvas).padding * s,
                                                  inputs.contentAspectRatio))
        .size();
}

QImage FrameCompositor::compose(const FrameInputs& inputs)
{
    QImage frame;
    composeInto(frame, inputs);
    return frame;
}

namespace {

// The frame being drawn and the painter on it. Steps that work on the pixels themselves pause the
// painter, so that nothing it holds back is lost or drawn twice.
class FrameCanvas {
public:
    explicit FrameCanvas(QImage& frame)
        : m_frame(frame)
    {
        begin();
    }
    ~FrameCanvas() { m_painter.end(); }
    FrameCanvas(const FrameCanvas&) = delete;
    FrameCanvas& operator=(const FrameCanvas&) = delete;

    QPainter& painter() { return m_painter; }
    QImage& frame() { return m_frame; }

    template <class Work>
    void withPixels(Work&& work)
    {
        m_painter.end();
        work(m_frame);
        setOverlayTextResolution(m_frame);
        begin();
    }

private:
    void begin()
    {
        m_painter.begin(&m_frame);
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                                 | QPainter::TextAntialiasing);
    }

    QImage& m_frame;
    QPainter m_painter;
};

QTransform zoomAbout(QPointF centre, double scale)
{
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale)
           * QTransform::fromTranslate(centre.x(), centre.y());
}

// Whether a point lies inside a convex quadrilateral (corners in order, either winding).
bool insideConvex(const std::array<QPointF, 4>& quad, QPointF p)
{
    int sign = 0;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        const QPointF a = quad[i];
        const QPointF b = quad[(i + 1) % quad.size()];
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
    }
    return true;
}

// The largest upright rect of whole pixels that the rect, inset by its rounding and mapped, is
// sure to cover; empty when the mapped shape is turned too far to tell.
QRect coveredByMappedRect(const QRectF& rect, double radius, const QTransform& map)
{
    const double inset = std::max(radius, 0.0) + 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty())
        return {};
    const std::array<QPointF, 4> quad{map.map(inner.topLeft()), map.map(inner.topRight()),
                                      map.map(inner.bottomRight()), map.map(inner.bottomLeft())};
    const double left = std::max(quad[0].x(), quad[3].x());
    const double right = std::min(quad[1].x(), quad[2].x());
    const double top = std::max(quad[0].y(), quad[1].y());
    const double bottom = std::min(quad[2].y(), quad[3].y());
    const QRect box(QPoint(int(std::ceil(left)), int(std::ceil(top))),
                    QPoint(int(std::floor(right)) - 1, int(std::floor(bottom)) - 1));
    if (box.isEmpty())
        return {};
    for (const QPointF corner : {QPointF(box.topLeft()), QPointF(box.topRight() + QPoint(1, 0)),
                                 QPointF(box.bottomRight() + QPoint(1, 1)), QPointF(box.bottomLeft() + QPoint(0, 1))})
        if (!insideConvex(quad, corner))
            return {};
    return box;
}

// Whether every corner of the rect maps in front of the eye.
bool inFront(const QRectF& rect, const QTransform& map)
{
    for (const QPointF c : {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()})
        if (!(map.m13() * c.x() + map.m23() * c.y() + map.m33() > 0))
            return false;
    return true;
}

} // namespace

// One frame on its way: what every step shares.
struct FrameCompositor::FrameDraw {
    Impl& d;
    const FrameInputs& in;
    QSizeF canvas;
    QRectF canvasRect;
    double s = 1;
    ZoomState zoom;
    QRectF card;
    std::optional<QImage> deviceModelImage;
    CanvasPlacement placement;
    QTransform zoomTransform;
    ShadowLook cardShadow;
    // The opaque card hides the whole canvas: nothing under it needs drawing.
    bool cardHidesCanvas = false;
    // Of cardPictureOpaque(), worked out at its first use in the frame.
    std::optional<bool> cardOpaque = std::nullopt;
    // The flat card's shadow is already on the frame (drawn with the background, or kept with it).
    bool cardShadowDrawn = false;

    bool cardCoversCanvas();
    QRect coveredByCard();
    void lowerLayers(FrameCanvas& canvasPainter);
    void background(QImage& frame, FrameCanvas& canvasPainter, const QRect& covered);
    void screenCard(FrameCanvas& frame);
    void overlays(FrameCanvas& frame);
    void pointer(QPainter& painter);
    void camera(QPainter& painter);
    void badge(QPainter& painter);

private:
    const DeviceFrameDefinition* deviceFrameDefinition();
    QRect cardInside(double inset);
    bool cardPictureOpaque();
    bool showsFlatUnzoomedCard();
    void flatCardShadow(QPainter& painter, const QRect& covered);
    void drawShadow(QPainter& painter, const std::optional<SoftShadow>& shadow, const QRect& covered = {});
};

// The background, and under a flat unzoomed card its shadow, leaving alone what the opaque card
// covers. Those two are the same from frame to frame while the card stays put, so they are kept
// and copied; the pixels are exactly those drawn afresh.
void FrameCompositor::FrameDraw::lowerLayers(FrameCanvas& target)
{
    if (cardHidesCanvas)
        return;
    const QRect covered = coveredByCard();
    if (!d.keepsLayers || !showsFlatUnzoomedCard()) {
        background(target.frame(), target, covered);
        return;
    }
    auto& kept = d.lowerLayers;
    const QSize size = target.frame().size();
    if (kept && kept->frame == size && kept->card == card && kept->covered == covered) {
        target.withPixels([&](QImage& pixels) { restorePixelsOutside(kept->pixels, pixels, covered); });
        cardShadowDrawn = true;
        return;
    }
    background(target.frame(), target, covered);
    flatCardShadow(target.painter(), covered);
    cardShadowDrawn = true;
    target.withPixels([&](QImage& pixels) { kept = Impl::LowerLayers{size, card, covered, pixelsOutside(pixels, covered)}; });
}

// `covered` (canvas pixels) is left as it is: the opaque card is drawn over all of it.
void FrameCompositor::FrameDraw::background(QImage& frame, FrameCanvas& target, const QRect& covered)
{
    const bool halfSize = d.quality == RenderQuality::performance;
    const Background& picture = d.canvasBackground(halfSize ? (frame.size() + QSize(1, 1)) / 2 : frame.size());
    const bool zoomed = zoom.scale != 1;
    const bool fitsFrame = !picture.flat && picture.image.size() == frame.size() && picture.image.format() == imageFormat;
    if (!zoomed && (picture.flat || fitsFrame)) {
        target.withPixels([&](QImage& pixels) {
            if (picture.flat)
                fillPixels(pixels, *picture.flat, covered);
            else
                copyPixels(picture.image, pixels, covered);
        });
        return;
    }
    // Scaled by the zoom: where it covers the whole canvas it replaces whatever was there.
    if (!zoomTransform.mapRect(canvasRect).contains(canvasRect))
        target.withPixels([](QImage& pixels) { pixels.fill(Qt::transparent); });
    QPainter& painter = target.painter();
    painter.save();
    if (!covered.isEmpty())
        painter.setClipRegion(QRegion(canvasRect.toAlignedRect()) - covered);
    painter.setTransform(zoomTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (picture.flat)
        painter.fillRect(canvasRect, *picture.flat);
    else if (!picture.image.isNull())
        painter.drawImage(canvasRect, picture.image);
    painter.restore();
}

// Only for the plain card zoomed in (the usual case with a strong zoom), and with a margin wide
// enough that every canvas pixel is fully covered by the card's inside, not by its soft edge.
bool FrameCompositor::FrameDraw::cardCoversCanvas()
{
    constexpr double edgeMargin = 6;
    return zoom.scale >= 1 && cardInside(d.canvas.cornerRadius * s + edgeMargin).contains(canvasRect.toAlignedRect())
           && cardPictureOpaque();
}

// The canvas pixels inside the plain card (no device), its rect inset by `inset` and the rounding
// of coveredByMappedRect, when the picture fills the card; empty when that can't be told.
QRect FrameCompositor::FrameDraw::cardInside(double inset)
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
bool FrameCompositor::FrameDraw::cardPictureOpaque()
{
    if (!cardOpaque) {
        const QImage& screen = *in.screenImage;
        const CropRegion k = in.crop.clamped();
        const QRectF shown(k.x * screen.width(), k.y * screen.height(), k.width * screen.width(),
                           k.height * screen.height());
        cardOpaque = knownOpaque(screen, in.screenImageOpaque) || imageops::isOpaque(screen, shown.toAlignedRect());
    }
    return *cardOpaque;
}

// The canvas pixels the flat or tilted card is sure to paint over with opaque pixels, so that what
// lies under them needn't be drawn (the result is the same); empty when that can't be told.
QRect FrameCompositor::FrameDraw::coveredByCard()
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
bool FrameCompositor::FrameDraw::showsFlatUnzoomedCard()
{
    return in.screenImage && zoom.scale == 1 && in.screenPose.isNeutral() && !deviceModelImage
           && !deviceFrameDefinition();
}

void FrameCompositor::FrameDraw::flatCardShadow(QPainter& painter, const QRect& covered)
{
    const double radius = d.canvas.cornerRadius * s;
    drawShadow(painter, roundedRectShadow(card, radius, cardShadow, zoom.scale != 1 ? zoomedShadowPhaseStep : 0.0),
               covered);
}

const DeviceFrameDefinition* FrameCompositor::FrameDraw::deviceFrameDefinition()
{
    if (!in.deviceFrame || !in.deviceFrame->settings.enabled)
        return nullptr;
    const DeviceFrameCatalog& catalog = d.deviceFrames();
    if (const DeviceFrameDefinition* definition = catalog.definition(in.deviceFrame->settings.frameID))
        return definition;
    return &catalog.defaultDefinition(in.deviceFrame->deviceClass);
}

// Draws a shadow under the zoom, leaving out what an opaque card is sure to cover (canvas pixels).
void FrameCompositor::FrameDraw::drawShadow(QPainter& painter, const std::optional<SoftShadow>& shadow,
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

void FrameCompositor::FrameDraw::screenCard(FrameCanvas& frame)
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
        painter.save();
        painter.setTransform(zoomTransform);
        paintFlatCard(painter, screen, in.crop, card, radius);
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
    const CropRegion k = in.crop.clamped();
    const QRectF source(k.x * screen.width(), k.y * screen.height(), k.width * screen.width(),
                        k.height * screen.height());
    const double f = card.width() / source.width();
    // Source pixels to the card: the crop scaled to the card's width, its bottom on the card's.
    const QTransform toCard = QTransform::fromTranslate(-source.x(), -source.bottom()) * QTransform::fromScale(f, f)
                              * QTransform::fromTranslate(card.left(), card.bottom());
    const QRectF shape(source.x(), source.bottom() - card.height() / f, card.width() / f, card.height() / f);
    frame.withPixels([&](QImage& pixels) {
        imageops::drawProjected(pixels, screen, toCard * toCanvas,
                                {shape, radius > squareCornerRadius ? radius / f : 0.0},
                                source.toAlignedRect().intersected(screen.rect()));
    });
}

void FrameCompositor::FrameDraw::overlays(FrameCanvas& frame)
{
    for (const OverlayFrame& overlay : in.overlays) {
        const MediaOverlay& record = overlay.state.overlay;
        const OverlayRenderTransform& t = overlay.state.transform;
        QRectF box(canvas.width() * (record.frame.x + t.offsetX), canvas.height() * (record.frame.y + t.offsetY),
                   canvas.width() * record.frame.width, canvas.height() * record.frame.height);
        if (t.scale != 1) {
            const QPointF c = box.center();
            box.setSize(box.size() * t.scale);
            box.moveCenter(c);
        }
        const double radius = record.cornerRadius * s;
        const double opacity = unitOpacity(overlay.state.effectiveOpacity);
        QPainter& painter = frame.painter();
        const auto withCorners = [&](const std::function<void()>& draw) {
            painter.save();
            painter.setOpacity(opacity);
            painter.setClipPath(roundedPath(box, radius), Qt::IntersectClip);
            draw();
            painter.restore();
        };
        if (!record.effect) {
            if (overlay.image && hasArea(*overlay.image))
                withCorners([&] { painter.drawImage(aspectFillRect(QSizeF(overlay.image->size()), box), *overlay.image); });
            continue;
        }
        std::visit(
            [&](const auto& effect) {
                using Effect = std::decay_t<decltype(effect)>;
                if constexpr (std::is_same_v<Effect, OverlayEffect::Text>) {
                    if (const auto picture = textOverlayImage(effect.style, overlay.state, box, s))
                        withCorners([&] { painter.drawImage(picture->topLeft, picture->image); });
                } else if constexpr (std::is_same_v<Effect, OverlayEffect::Blur>) {
                    // Everything drawn so far, blurred inside the overlay's rect.
                    const double sigma = effect.strength > 0
                                             ? std::min(effect.strength, 1.0) * blurOverlayPointsPerStrength * s
                                             : 0.0;
                    const QRect area = box.toAlignedRect();
                    const QSize limit = canvasRect.size().toSize() * 4;
                    if (area.isEmpty() || area.width() > limit.width() || area.height() > limit.height())
                        return;
                    QImage blurred;
                    frame.withPixels([&](QImage& pixels) {
                        blurred = imageops::gaussianBlur(pixels, sigma, imageops::EdgeMode::clamp, area);
                    });
                    withCorners([&] { frame.painter().drawImage(area.topLeft(), blurred); });
                } else {
                    QPainterPath dim;
                    dim.setFillRule(Qt::OddEvenFill);
                    dim.addRect(canvasRect);
                    dim.addPath(Shapes::roundedRect(box, std::max(radius, 0.0)));
                    painter.save();
                    painter.setOpacity(opacity);
                    painter.fillPath(dim, Qt::black);
                    painter.restore();
                }
            },
            record.effect->value);
    }
}

void FrameCompositor::FrameDraw::pointer(QPainter& painter)
{
    // Rings and the cursor follow the card's pose and the zoom in position only.
    const CursorFrameState& state = in.cursor;
    if (state.clickPosition) {
        const QPointF at = placement.place(*state.clickPosition);
        for (const ClickEffectRing& ring : state.clickRings)
            drawClickRing(painter, at, ring, s);
    }
    if (!d.cursor.visible || in.hidesCursor || !state.position || !(state.opacity > CursorOverlay::hiddenOpacity))
        return;
    const CursorPictures pictures(d.cursor, d.cursorGlyphs());
    const double size = d.cursor.size * cursorPointsPerSize * s;
    const double opacity = std::min(state.opacity, 1.0);
    const QPointF at = placement.place(*state.position);

    // Echoes of the unsquashed cursor where the pointer was; the first moving sample blurs instead.
    std::optional<CursorPicture> plain;
    const CursorTrailSample* blurSample = nullptr;
    for (const CursorTrailSample& sample : state.trail) {
        if (sample.motionIntensity > 0) {
            if (!blurSample)
                blurSample = &sample;
            continue;
        }
        if (!plain)
            plain = pictures.cursorImage(state.cursorType, size);
        painter.save();
        painter.setOpacity(unitOpacity(sample.opacity) * opacity);
        drawAt(painter, placement.place(sample.position) - plain->hotspot, plain->image);
        painter.restore();
    }
    const CursorPicture shown = pictures.cursorImage(state.cursorType, state.scale != 1 ? size * state.scale : size, at);
    ZoomMotionBlurEffect motion = ZoomMotionBlurEffect::none();
    if (blurSample)
        motion = CursorSmoother::motionBlurEffect(at, placement.place(blurSample->position),
                                                  blurSample->motionIntensity, blurSample->opacity, d.cursor.size);
    const MotionBlurredCursor blurred = applyCursorMotionBlur(shown, motion);
    painter.save();
    painter.setOpacity(opacity);
    const QPointF corner = at - blurred.blurred.hotspot;
    drawAt(painter, corner, blurred.blurred.image);
    if (blurred.echoOffset) {
        painter.setOpacity(opacity * blurred.echoOpacity);
        drawAt(painter, corner + *blurred.echoOffset, blurred.blurred.image);
    }
    painter.restore();
}

void FrameCompositor::FrameDraw::camera(QPainter& painter)
{
    if (!in.cameraImage || !hasArea(*in.cameraImage))
        return;
    const QImage& picture = *in.cameraImage;
    const bool shadowed = in.cameraShadowEnabled && d.canvas.shadowEnabled;
    const ShadowLook look{cameraShadowSigmaPixels, cameraShadowOffsetPixels, shadowed ? d.canvas.shadowOpacity : 0.0};
    for (const CameraStyleInterpolator::Layer& layer : in.cameraLayers) {
        QRectF bubble(QPointF(), QSizeF(canvas.width() * layer.rect.widthFraction,
                                        canvas.height() * layer.rect.heightFraction));
        bubble.moveCenter(QPointF(canvas.width() * layer.rect.centerX, canvas.height() * layer.rect.centerY));
        const double radius = layer.rect.cornerRadiusPoints * s;
        const double opacity = unitOpacity(layer.opacity);
        if (const auto shadow = roundedRectShadow(bubble, radius, look)) {
            painter.save();
            painter.setOpacity(opacity);
            shadow->draw(painter);
            painter.restore();
        }
        if (bubble.isEmpty())
            continue;
        painter.save();
        if (layer.opacity < opaqueCameraOpacity)
            painter.setOpacity(opacity);
        painter.setClipPath(roundedPath(bubble, radius), Qt::IntersectClip);
        if (in.cameraMirrored) {
            const QPointF c = bubble.center();
            painter.translate(c);
            painter.scale(-1, 1);
            painter.translate(-c);
        }
        painter.drawImage(aspectFillRect(QSizeF(picture.size()), bubble), picture);
        painter.restore();
    }
}

void FrameCompositor::FrameDraw::badge(QPainter& painter)
{
    if (!in.keyboardLabel)
        return;
    if (const auto badge = KeyboardBadge::layout(QString::fromStdString(*in.keyboardLabel), in.keyboardSettings, s, canvas))
        badge->draw(painter);
}

void FrameCompositor::composeInto(QImage& frame, const FrameInputs& inputs)
{
    composeInto(frame, inputs, {});
}

bool FrameCompositor::composeInto(QImage& frame, const FrameInputs& inputs, std::stop_token stop)
{
    const QSize size = m_canvasSize;
    if (size.isEmpty()) {
        frame = QImage();
        return true;
    }
    if (stop.stop_requested())
        return false;
    if (frame.size() != size || frame.format() != imageFormat)
        frame = makeUnclearedImage(size);
    if (frame.isNull())
        return true;
    setOverlayTextResolution(frame);
    Impl& d = *m_impl;
    const QSizeF canvas(size);
    const double s = canvasScale();
    const ZoomState zoom = drawableZoom(inputs.zoom);
    const bool full = d.quality == RenderQuality::full;

    // Where the card lies: a rendered device stays where it was drawn; a flat card moves with the
    // zoom's edge snap.
    const QRectF unsnapped = CanvasSettings::contentRect(canvas, d.canvas.padding * s, inputs.contentAspectRatio);
    std::optional<QImage> deviceModelImage;
    if (inputs.screenImage && d.deviceModel)
        deviceModelImage = d.deviceModel->render(*inputs.screenImage, inputs.screenPose, unsnapped);
    const QRectF card =
        deviceModelImage ? unsnapped : unsnapped.translated(zoom.edgeSnappedCenter(unsnapped, canvas, inputs.crop));
    const CanvasPlacement placement{card, canvas, inputs.screenPose, zoom, inputs.crop};
    FrameDraw draw{d,
                   inputs,
                   canvas,
                   QRectF(QPointF(), canvas),
                   s,
                   zoom,
                   card,
                   std::move(deviceModelImage),
                   placement,
                   zoom.scale != 1 ? zoomAbout(placement.zoomCenter(), zoom.scale) : QTransform(),
                   {cardShadowSigmaPoints * s, cardShadowOffsetPoints * s,
                    d.canvas.shadowEnabled && full ? d.canvas.shadowOpacity : 0.0}};
    const ZoomMotionBlurEffect zoomBlur =
        full ? ZoomMotionBlurEffect::forZoom(zoom, inputs.zoomBlurSample, inputs.screenPose, card, canvas, inputs.crop)
             : ZoomMotionBlurEffect::none();

    FrameCanvas target(frame);
    // The lower layers, under the zoom, then its motion blur over them.
    draw.cardHidesCanvas = draw.cardCoversCanvas();
    draw.lowerLayers(target);
    if (stop.stop_requested())
        return false;
    draw.screenCard(target);
    if (stop.stop_requested())
        return false;
    if (zoomBlur.radius > 0)
        target.withPixels([&](QImage& pixels) {
            // The blur writes into the spare picture; the frame's old memory becomes the next spare.
            QImage blurred = applyZoomMotionBlur(pixels, zoomBlur.radius, zoomBlur.angle, draw.canvasRect,
                                                 std::move(d.zoomBlurSpare));
            d.zoomBlurSpare = std::move(pixels);
            pixels = std::move(blurred);
        });
    if (stop.stop_requested())
        return false;
    // The upper layers keep their size and place whatever the zoom.
    draw.overlays(target);
    if (stop.stop_requested())
        return false;
    draw.pointer(target.painter());
    draw.camera(target.painter());
    draw.badge(target.painter());
    return true;
}

} // namespace pal
