#include "render/compositor/FrameDraw.h"

#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"
#include "imageops/GaussianBlur.h"
#include "render/compositor/CursorImages.h"
#include "render/compositor/TextOverlayImage.h"

#include <cmath>
#include <functional>
#include <type_traits>
#include <variant>

namespace pal::compositor_detail {
namespace {

// Camera bubble shadows, in pixels whatever the canvas size.
constexpr double cameraShadowSigmaPixels = 12;
constexpr double cameraShadowOffsetPixels = 8;
// Cursor size 1 is 22 points high.
constexpr double cursorPointsPerSize = 22;
constexpr double blurOverlayPointsPerStrength = 32;
// A bubble at this opacity or above is drawn opaque.
constexpr double opaqueCameraOpacity = 0.999;

double unitOpacity(double opacity)
{
    return opacity > 0 ? std::min(opacity, 1.0) : 0.0;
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

} // namespace

void FrameDraw::overlays(FrameCanvas& frame)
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

void FrameDraw::pointer(QPainter& painter)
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
    if (blurSample && s > 0) {
        // The blur's rules are in points of the 1080-high canvas, as the rest of the frame is: the
        // stage and every export size smear the cursor by the same share of the canvas.
        motion = CursorSmoother::motionBlurEffect(at / s, placement.place(blurSample->position) / s,
                                                  blurSample->motionIntensity, blurSample->opacity, d.cursor.size);
        motion.radius *= s;
        motion.echoOffset *= s;
    }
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

void FrameDraw::camera(QPainter& painter)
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
        // From its coarse grid, resampled as it is drawn: a bubble that grows and shrinks with a
        // zoom is a new size nearly every frame, and shadows of its own size for each took memory.
        if (const auto shadow = coarseRoundedRectShadow(bubble, radius, look)) {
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

void FrameDraw::badge(QPainter& painter)
{
    if (!in.keyboardLabel)
        return;
    if (const auto badge = KeyboardBadge::layout(QString::fromStdString(*in.keyboardLabel), in.keyboardSettings, s, canvas))
        badge->draw(painter);
}

} // namespace pal::compositor_detail
