#include "editor/inspectors/look/CursorStyleGrid.h"

#include "editor/inspectors/look/LookThumbnails.h"
#include "features/decorations/background/AsyncImageViews.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QPainter>

#include <algorithm>

namespace pal {

namespace {

constexpr int tileSide = int(lookthumbnails::cursorTileSide);
constexpr int tileSpacing = 8;
constexpr qreal tileCornerRadius = 11;
constexpr qreal badgeSize = 16;
constexpr qreal glowRadius = 6;
constexpr qreal glowOpacity = 0.4;

QString tileName(const std::optional<CursorStyleID>& style)
{
    return style ? QString::fromLatin1(rawValue(*style)) : QStringLiteral("System");
}

} // namespace

CursorStyleTile::CursorStyleTile(std::optional<CursorStyleID> style, EditorImageCache& cache, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_cache(cache), m_picture(new AsyncPicture(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(tileSide, tileSide);
    setToolTip(tileName(style));
    setAccessibleName(tileName(style));
    connect(m_picture, &AsyncPicture::changed, this, qOverload<>(&QWidget::update));
    if (style) {
        const double ratio = devicePixelRatioF();
        m_picture->request(lookthumbnails::cursorStyleTileKey(*style, ratio), [this, ratio] {
            return lookthumbnails::loadCursorStyleTile(m_cache, *m_style, ratio);
        });
    }
}

void CursorStyleTile::showSystemCursor(const ColorComponents& tint, const ColorComponents& border, double borderWidth)
{
    const double ratio = devicePixelRatioF();
    m_picture->request(lookthumbnails::systemCursorTileKey(tint, border, borderWidth, ratio), [=, this] {
        return lookthumbnails::loadSystemCursorTile(m_cache, tint, border, borderWidth, ratio);
    });
}

const QImage& CursorStyleTile::picture() const { return m_picture->image(); }

QSize CursorStyleTile::sizeHint() const { return {tileSide, tileSide}; }

void CursorStyleTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, tileSide, tileSide);
    const QPainterPath shape = Shapes::roundedRect(tile, tileCornerRadius);
    painter.save();
    painter.setClipPath(shape);
    if (picture().isNull())
        painter.fillPath(shape, m_style ? Theme::surfaceRaised() : Theme::surface());
    else
        painter.drawImage(tile, picture());
    painter.restore();
    if (isSelected())
        Shapes::strokeInside(painter, tile, tileCornerRadius, Theme::accentSoft(), 2);
    else
        Shapes::strokeInside(painter, tile, tileCornerRadius, Theme::hairline(), 1);
    if (hasFocus())
        Shapes::strokeInside(painter, tile.adjusted(2, 2, -2, -2), tileCornerRadius - 2, Theme::accent(), 1);
    if (isSelected())
        paintSelectionBadge(painter, tile.center(), badgeSize);
}

CursorStyleGrid::CursorStyleGrid(EditorImageCache& cache, QWidget* parent) : QWidget(parent)
{
    std::vector<std::optional<CursorStyleID>> styles{std::nullopt};
    for (const CursorStyleID style : allCases<CursorStyleID>())
        styles.emplace_back(style);
    for (const auto& style : styles) {
        auto* tile = new CursorStyleTile(style, cache, this);
        connect(tile, &QAbstractButton::clicked, this, [this, tile] {
            setSelection(tile->style());
            emit selectionEdited(tile->style());
        });
        m_tiles.push_back(tile);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSelection(std::nullopt);
}

void CursorStyleGrid::setSelection(const std::optional<CursorStyleID>& style)
{
    m_selection = style;
    for (CursorStyleTile* tile : m_tiles)
        tile->setSelected(tile->style() == style);
    update();
}

int CursorStyleGrid::columnCount() const { return std::max(1, (width() + tileSpacing) / (tileSide + tileSpacing)); }

int CursorStyleGrid::heightForWidth(int width) const
{
    const int columns = std::max(1, (width + tileSpacing) / (tileSide + tileSpacing));
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    return rows * tileSide + (rows - 1) * tileSpacing;
}

QSize CursorStyleGrid::sizeHint() const
{
    // The height is the one of the rows at the width given; a layout caps a fixed-height widget
    // at its hint, even when it asks the height for the width.
    const int count = int(m_tiles.size());
    const int oneRow = count * tileSide + (count - 1) * tileSpacing;
    return {oneRow, heightForWidth(width() > 0 ? width() : oneRow)};
}

QSize CursorStyleGrid::minimumSizeHint() const { return {tileSide, tileSide}; }

void CursorStyleGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTiles();
    if (height() != heightForWidth(width()))
        updateGeometry();
}

void CursorStyleGrid::placeTiles()
{
    const int columns = columnCount();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i) / columns, column = int(i) % columns;
        QPoint at(column * (tileSide + tileSpacing), row * (tileSide + tileSpacing));
        if (layoutDirection() == Qt::RightToLeft)
            at.setX(width() - at.x() - tileSide);
        m_tiles[i]->move(at);
    }
}

void CursorStyleGrid::paintEvent(QPaintEvent*)
{
    // The chosen tile glows in the accent colour; drawn here, under the tiles, so it may spill
    // into the space between them.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const CursorStyleTile* tile : m_tiles)
        if (tile->isSelected())
            paintShadow(painter, Shapes::roundedRect(QRectF(tile->geometry()), tileCornerRadius),
                        Theme::withOpacity(Theme::accent(), glowOpacity), glowRadius);
}

} // namespace pal
