#include "render/compositor/FrameCompositor.h"

#include "features/overlays/OverlayFonts.h"
#include "features/zoomcursor/zoom/ApplyZoomMotionBlur.h"
#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"
#include "platform/image/ImageBuffer.h"
#include "project/DrawnSettings.h"
#include "render/compositor/CardCoverage.h"
#include "render/compositor/FrameDraw.h"

#include <cmath>

namespace pal {
namespace {

// Card shadows, in points.
constexpr double cardShadowSigmaPoints = 16;
constexpr double cardShadowOffsetPoints = 8;

// A zoom magnifies or does nothing: a scale of 1 or less (0 would leave no frame at all) is no zoom.
ZoomState drawableZoom(ZoomState zoom)
{
    if (!(zoom.scale > 1) || !std::isfinite(zoom.scale))
        zoom.scale = 1;
    if (!std::isfinite(zoom.center.x()) || !std::isfinite(zoom.center.y()))
        zoom.center = QPointF(0.5, 0.5);
    return zoom;
}

QTransform zoomAbout(QPointF centre, double scale)
{
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale)
           * QTransform::fromTranslate(centre.x(), centre.y());
}

} // namespace

struct FrameCompositor::Impl : compositor_detail::CompositorState {};

FrameCompositor::FrameCompositor(QSize canvasSize, CanvasSettings canvas, CursorSettings cursor,
                                 std::filesystem::path package, std::unique_ptr<PosedDeviceModel> deviceModel,
                                 Sources sources)
    : m_canvasSize(canvasSize)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->canvas = drawnCanvas(canvas);
    m_impl->cursor = drawnCursor(cursor);
    m_impl->package = std::move(package);
    m_impl->deviceModel = std::move(deviceModel);
    m_impl->sources = sources;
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
    return compositor_detail::cardPixels(CanvasSettings::contentRect(QSizeF(canvasSize), drawnCanvas(canvas).padding * s,
                                                  inputs.contentAspectRatio))
        .size();
}

QImage FrameCompositor::compose(const FrameInputs& inputs)
{
    QImage frame;
    composeInto(frame, inputs);
    return frame;
}

void FrameCompositor::composeInto(QImage& frame, const FrameInputs& inputs)
{
    composeInto(frame, inputs, {});
}

bool FrameCompositor::composeInto(QImage& frame, const FrameInputs& inputs, std::stop_token stop)
{
    using namespace compositor_detail;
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
