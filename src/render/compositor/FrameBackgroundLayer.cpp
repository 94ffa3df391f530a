#include "render/compositor/FrameDraw.h"

#include "platform/image/ImageBuffer.h"
#include "project/ColorComponentsQt.h"
#include "project/PackagePath.h"
#include "render/compositor/FramePixelRuns.h"

#include <QLinearGradient>

#include <type_traits>
#include <variant>

namespace pal::compositor_detail {
namespace {

const QColor fallbackColor = QColor::fromRgbF(0.05f, 0.05f, 0.07f, 1.0f);

QColor fallbackBackgroundColor(const CanvasBackground& background)
{
    if (const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background.value); mesh && !mesh->mesh.colors.empty())
        return paintableQColor(mesh->mesh.colors.front());
    return fallbackColor;
}

// A vertical gradient has one colour per row: it is kept as a column one pixel wide (4 KB instead of
// 8 MB at 1080p), filled row by row into an unzoomed frame and stretched across a zoomed one, which
// gives the pixels a picture of the canvas's width would.
QImage gradientColumn(int height, const CanvasBackground::Gradient& gradient)
{
    QImage image = makeImage(QSize(1, height));
    if (image.isNull())
        return image;
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, paintableQColor(gradient.top));
    fill.setColorAt(1, paintableQColor(gradient.bottom));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), fill);
    return image;
}

} // namespace

const Background& CompositorState::canvasBackground(QSize size)
{
    if (background)
        return *background;
    if (const auto* solid = std::get_if<CanvasBackground::Solid>(&canvas.background.value))
        background = Background{paintableQColor(solid->color), {}};
    else if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&canvas.background.value))
        background = Background{std::nullopt, gradientColumn(size.height(), *gradient), true};
    else if (auto picture = backgroundPicture(size))
        background = Background{std::nullopt, std::move(*picture)};
    else
        background = Background{fallbackBackgroundColor(canvas.background), {}};
    return *background;
}

std::optional<QImage> CompositorState::backgroundPicture(QSize size)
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

// The background, and under a flat unzoomed card its shadow, leaving alone what the opaque card
// covers. Those two are the same from frame to frame while the card stays put, so they are kept
// and copied; the pixels are exactly those drawn afresh.
void FrameDraw::lowerLayers(FrameCanvas& target)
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
    // Kept with the background from here on, the shadow's own picture isn't needed again.
    flatCardShadow(target.painter(), covered, ShadowReuse::once);
    cardShadowDrawn = true;
    target.withPixels([&](QImage& pixels) { kept = CompositorState::LowerLayers{size, card, covered, pixelsOutside(pixels, covered)}; });
}

// `covered` (canvas pixels) is left as it is: the opaque card is drawn over all of it.
void FrameDraw::background(QImage& frame, FrameCanvas& target, const QRect& covered)
{
    const bool halfSize = d.quality == RenderQuality::performance;
    const Background& picture = d.canvasBackground(halfSize ? (frame.size() + QSize(1, 1)) / 2 : frame.size());
    const bool zoomed = zoom.scale != 1;
    const bool fitsFrame = !picture.flat && picture.image.format() == imageFormat
                           && (picture.rowsOnly ? picture.image.height() == frame.height()
                                                : picture.image.size() == frame.size());
    if (!zoomed && (picture.flat || fitsFrame)) {
        target.withPixels([&](QImage& pixels) {
            if (picture.flat)
                fillPixels(pixels, *picture.flat, covered);
            else if (picture.rowsOnly)
                fillRowsFromColumn(picture.image, pixels, covered);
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

} // namespace pal::compositor_detail
