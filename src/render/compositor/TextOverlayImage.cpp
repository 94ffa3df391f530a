#include "render/compositor/TextOverlayImage.h"

#include "features/overlays/OverlayFonts.h"
#include "features/overlays/OverlayText.h"
#include "features/overlays/OverlayTextLayout.h"
#include "project/ColorComponentsQt.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double paddingPoints = 12;
// The sizes the font size control offers; a stored size beyond them is drawn at the nearest.
constexpr double smallestFontPoints = 12;
constexpr double largestFontPoints = 120;
// Boxes larger than this are not drawn: no canvas is that big.
constexpr double maxPictureSide = 16384;

} // namespace

std::optional<TextOverlayPicture> textOverlayImage(const OverlayTextStyle& style, const OverlayRenderState& state,
                                                   const QRectF& box, double scale)
{
    if (!std::isfinite(box.x()) || !std::isfinite(box.y()) || !(box.width() < maxPictureSide)
        || !(box.height() < maxPictureSide))
        return std::nullopt;
    const QPoint corner(int(std::floor(box.x())), int(std::floor(box.y())));
    const QSize size(std::max(int(std::ceil(box.right())) - corner.x(), 1),
                     std::max(int(std::ceil(box.bottom())) - corner.y(), 1));
    QImage image = overlayTextImage(size);
    if (image.isNull())
        return std::nullopt;

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (style.backgroundColor.opacity > 0)
        painter.fillRect(image.rect(), paintableQColor(style.backgroundColor));

    const std::vector<OverlayTextSegment> segments = overlayTextSegments(style, state);
    std::string joined;
    for (const OverlayTextSegment& segment : segments)
        joined += segment.text;
    const double padding = paddingPoints * scale;
    const double boxWidth = std::max(box.width() - 2 * padding, 0.0);
    const double boxHeight = std::max(box.height() - 2 * padding, 0.0);
    const OverlayFontChoice choice{style.fontName, style.weight};
    const double points = std::isfinite(style.fontSize) ? std::clamp(style.fontSize, smallestFontPoints, largestFontPoints)
                                                         : smallestFontPoints;
    const double fontSize = fittedFontSize(joined, choice, points * scale, boxWidth, boxHeight);
    const QFont font = choice.font(fontSize);
    const double textHeight = std::min(boxHeight, textBlockHeight(joined, font, boxWidth));
    const double top = std::max(padding, (box.height() - textHeight) / 2);
    const QPointF inside = box.topLeft() - QPointF(corner);
    drawTextRuns(painter, QRectF(inside + QPointF(padding, top), QSizeF(boxWidth, textHeight)), segments, font,
                 style.alignment, paintableQColor(style.textColor));
    painter.end();
    return TextOverlayPicture{std::move(image), corner};
}

} // namespace pal
