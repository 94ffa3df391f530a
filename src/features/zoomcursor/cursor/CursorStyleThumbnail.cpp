#include "features/zoomcursor/cursor/CursorStyleThumbnail.h"

#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

constexpr double tileCornerRadius = 11;
constexpr double glyphShareOfTile = 0.62;

} // namespace

void CursorStyleThumbnail::paint(QPainter& painter, const CursorGlyphLibrary& library) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath tile = Shapes::roundedRect(QRectF(0, 0, size, size), tileCornerRadius);
    painter.setClipPath(tile, Qt::IntersectClip);
    painter.fillPath(tile, Theme::surfaceRaised());
    if (const CursorGlyph* glyph = library.glyph(style, CursorType::arrow)) {
        QRectF bounds = glyph->bounds();
        if (bounds.isNull())
            bounds = QRectF(0, 0, 32, 32);
        const CursorGlyphView view{
            .glyph = *glyph,
            .scale = glyphShareOfTile * size / std::max({bounds.width(), bounds.height(), 1.0}),
            .tintColor = Qt::black,
            .borderColor = Qt::white,
            .borderWidthMultiplier = 1,
            .rotationDegrees = 0,
            .anchor = bounds.center(),
            .frameExtent = size,
        };
        view.paint(painter);
    }
    painter.restore();
}

void CursorStyleThumbnail::paint(QPainter& painter) const
{
    paint(painter, CursorGlyphLibrary::shared());
}

QImage CursorStyleThumbnail::image(double devicePixelRatio) const
{
    const int side = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

} // namespace pal
