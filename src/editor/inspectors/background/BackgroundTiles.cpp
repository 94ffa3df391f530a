#include "editor/inspectors/background/BackgroundTiles.h"

#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "features/decorations/background/AsyncImageViews.h"
#include "project/ColorComponentsQt.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

constexpr qreal chipRadius = 18;
constexpr qreal swatchRadius = 11;
constexpr int starSide = 14;

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The small round star of a wallpaper tile.
class StarButton : public QAbstractButton {
public:
    explicit StarButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(starSide + 4, starSide + 4);
    }
    bool favorite = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(2, 2, starSide, starSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.55)));
        painter.drawEllipse(circle);
        const QColor ink = favorite ? Theme::accentSoft() : QColor::fromRgbF(0.96f, 0.96f, 0.96f);
        const qreal glyph = 9;
        painter.drawPixmap(QPointF(circle.center().x() - glyph / 2, circle.center().y() - glyph / 2),
                           tintedSymbol(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"), glyph, ink,
                                        devicePixelRatioF()));
    }
};

} // namespace

SymbolChoiceTile* makeCategoryTile(const QString& title, const QString& symbol, QWidget* parent)
{
    SymbolChoiceTile::Look look;
    look.radius = chipRadius;
    look.inset = 8;
    look.symbolBox = 13;
    look.symbolSize = 13;
    look.titlePoints = 10;
    look.titleLine = 14;
    look.preferredWidth = 60;
    look.chosenInk = Theme::textPrimary();
    look.idleInk = Theme::textSecondary();
    return new SymbolChoiceTile(title, symbol, look, parent);
}

SwatchTile::SwatchTile(const CanvasBackground& background, const QString& name, EditorImageCache& images,
                       const std::optional<std::filesystem::path>& file, QWidget* parent)
    : QAbstractButton(parent), m_background(background)
{
    announceAs(*this, AnnouncedRole::choice);
    setCheckable(true);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), swatchRadius}; });
    setToolTip(name);
    setAccessibleName(name);
    const bool drawnHere = std::holds_alternative<CanvasBackground::Solid>(background.value) ||
                           std::holds_alternative<CanvasBackground::Gradient>(background.value);
    if (!drawnHere) {
        // The thumbnail view does the loading; the swatch paints its picture with the rings.
        m_thumbnail = new AsyncBackgroundThumbnail(images, this);
        m_thumbnail->hide();
        connect(m_thumbnail, &AsyncImageView::imageChanged, this, qOverload<>(&QWidget::update));
        m_thumbnail->setBackground(background, file);
    }
}

void SwatchTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    update();
}

QImage SwatchTile::thumbnail() const { return m_thumbnail ? m_thumbnail->image() : QImage(); }

void SwatchTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QPainterPath shape = roundedPath(box, swatchRadius);
    if (m_selected) {
        // The accent glow around a selected swatch.
        for (int i = 3; i >= 1; --i) {
            painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.4 / (i + 1)), i * 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(roundedPath(box.adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), swatchRadius + i * 0.5));
        }
    }
    painter.save();
    painter.setClipPath(shape);
    if (const auto* solid = std::get_if<CanvasBackground::Solid>(&m_background.value)) {
        painter.fillRect(box, paintableQColor(solid->color));
    } else if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&m_background.value)) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        if (layoutDirection() == Qt::RightToLeft)
            fill = QLinearGradient(box.topRight(), box.bottomLeft());
        fill.setColorAt(0, paintableQColor(gradient->top));
        fill.setColorAt(1, paintableQColor(gradient->bottom));
        painter.fillRect(box, fill);
    } else if (const QImage picture = thumbnail(); !picture.isNull()) {
        const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), picture);
    } else {
        painter.fillRect(box, Theme::surfaceRaised());
    }
    paintOverlay(painter, box);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (m_selected) {
        painter.setPen(QPen(Theme::accentSoft(), 2));
        painter.drawPath(roundedPath(box.adjusted(1, 1, -1, -1), swatchRadius - 1));
    } else {
        painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.08)), 1));
        painter.drawPath(roundedPath(box.adjusted(0.5, 0.5, -0.5, -0.5), swatchRadius - 0.5));
    }
}

WallpaperTile::WallpaperTile(const std::string& identifier, const QString& name, EditorImageCache& images, QWidget* parent)
    : SwatchTile(CanvasBackground{CanvasBackground::Wallpaper{identifier}}, name, images, std::nullopt, parent)
    , m_identifier(identifier)
    , m_star(new StarButton(nullptr))
{
    // The star is the tile's sibling, laid over its corner: it stays usable while the tile is
    // disabled during a download.
    m_star->hide();
    m_star->setToolTip(tr("Add to Favorites"));
    m_star->setAccessibleName(m_star->toolTip());
    connect(m_star, &QAbstractButton::clicked, this, &WallpaperTile::starClicked);
}

WallpaperTile::~WallpaperTile() { delete m_star.data(); }

bool WallpaperTile::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        m_star->setParent(parentWidget());
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        m_star->move(geometry().topRight() + QPoint(1 - m_star->width(), 0));
        m_star->setVisible(isVisible() || (event->type() == QEvent::Show));
        m_star->raise();
        break;
    case QEvent::Hide:
        m_star->hide();
        break;
    default:
        break;
    }
    return SwatchTile::event(event);
}

void WallpaperTile::setMark(Mark mark)
{
    if (mark == m_mark)
        return;
    m_mark = mark;
    if (mark == Mark::downloading && !m_spinTimer)
        m_spinTimer = startTimer(80);
    else if (mark != Mark::downloading && m_spinTimer) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    setSelected(mark == Mark::selected);
    update();
}

void WallpaperTile::setFavorite(bool favorite)
{
    m_favorite = favorite;
    static_cast<StarButton*>(m_star.data())->favorite = favorite;
    m_star->setToolTip(favorite ? tr("Remove from Favorites") : tr("Add to Favorites"));
    m_star->setAccessibleName(m_star->toolTip());
    m_star->update();
}

void WallpaperTile::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_spinTimer)
        return SwatchTile::timerEvent(event);
    m_spinStep = (m_spinStep + 1) % 8;
    update();
}

void WallpaperTile::paintOverlay(QPainter& painter, const QRectF& rect)
{
    const QPointF centre = rect.center();
    switch (m_mark) {
    case Mark::none:
        return;
    case Mark::selected:
        paintSelectionBadge(painter, centre, 16);
        return;
    case Mark::needsDownload: {
        const qreal glyph = 10;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 90));
        painter.drawEllipse(centre + QPointF(0, 0.5), glyph / 2 + 1, glyph / 2 + 1);
        painter.drawPixmap(centre - QPointF(glyph / 2, glyph / 2),
                           tintedSymbol(QStringLiteral("arrow.down.circle.fill"), glyph, QColor(245, 245, 245),
                                        devicePixelRatioF()));
        return;
    }
    case Mark::downloading: {
        // A small spinner: eight spokes, the leading one brightest.
        painter.fillRect(rect, QColor(0, 0, 0, 90));
        for (int i = 0; i < 8; ++i) {
            const qreal angle = (i + m_spinStep) * M_PI / 4;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.setPen(QPen(QColor(255, 255, 255, 60 + 195 * i / 7), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre + direction * 3.0, centre + direction * 6.0);
        }
        return;
    }
    }
}

TileFlow::TileFlow(int tileSide, int spacing, QWidget* parent) : QWidget(parent), m_side(tileSide), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileFlow::addTile(QWidget* tile)
{
    tile->setParent(this);
    // The arrows move between tiles here, not the editor's playhead.
    claimArrowsBeforeShortcuts(*tile);
    tile->installEventFilter(this);
    m_tiles.push_back(tile);
    tile->show();
    place();
    updateGeometry();
}

int TileFlow::columnsFor(int width) const { return std::max(1, (width + m_spacing) / (m_side + m_spacing)); }

int TileFlow::heightForWidth(int width) const
{
    if (m_tiles.empty())
        return 0;
    const int columns = columnsFor(width);
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows * m_side + (rows - 1) * m_spacing;
}

QSize TileFlow::sizeHint() const { return {6 * m_side + 5 * m_spacing, heightForWidth(6 * m_side + 5 * m_spacing)}; }
QSize TileFlow::minimumSizeHint() const { return {m_side, m_tiles.empty() ? 0 : m_side}; }

void TileFlow::resizeEvent(QResizeEvent*) { place(); }

namespace {

// Arrow keys with no modifier but the keypad's.
bool isPlainTileKey(const QKeyEvent& key) { return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier; }

} // namespace

bool moveTileFocus(const std::vector<QWidget*>& tiles, std::size_t from, int key, int columns, bool rightToLeft)
{
    const auto count = std::ptrdiff_t(tiles.size());
    std::ptrdiff_t step = 0;
    std::ptrdiff_t start = std::ptrdiff_t(from);
    switch (key) {
    case Qt::Key_Right: step = rightToLeft ? -1 : 1; break;
    case Qt::Key_Left: step = rightToLeft ? 1 : -1; break;
    case Qt::Key_Down: step = columns; break;
    case Qt::Key_Up: step = -columns; break;
    case Qt::Key_Home: start = -1, step = 1; break;
    case Qt::Key_End: start = count, step = -1; break;
    default: return false;
    }
    for (std::ptrdiff_t i = start + step; i >= 0 && i < count; i += step) {
        if (tiles[std::size_t(i)]->isEnabled()) {
            tiles[std::size_t(i)]->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // At an edge the key does nothing, and goes nowhere else either.
    return true;
}

ArrowKeyRow::ArrowKeyRow(std::vector<QWidget*> widgets, QObject* parent)
    : QObject(parent), m_widgets(std::move(widgets))
{
    for (QWidget* widget : m_widgets) {
        claimArrowsBeforeShortcuts(*widget);
        widget->installEventFilter(this);
    }
}

bool ArrowKeyRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto found = std::ranges::find(m_widgets, watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Up and Down have no row to go to; they are left to the widget.
    if (found == m_widgets.end() || !isPlainTileKey(key) || key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)
        return false;
    const QWidget* first = m_widgets.front();
    return moveTileFocus(m_widgets, std::size_t(found - m_widgets.begin()), key.key(), int(m_widgets.size()),
                         first->layoutDirection() == Qt::RightToLeft);
}

bool TileFlow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto found = std::ranges::find(m_tiles, watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (found == m_tiles.end() || !isPlainTileKey(key))
        return false;
    return moveTileFocus(m_tiles, std::size_t(found - m_tiles.begin()), key.key(), columnsFor(width()),
                         layoutDirection() == Qt::RightToLeft);
}

void TileFlow::place()
{
    const int columns = columnsFor(width());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int column = int(i % columns), row = int(i / columns);
        int x = column * (m_side + m_spacing);
        if (rightToLeft)
            x = width() - x - m_side;
        m_tiles[i]->setGeometry(x, row * (m_side + m_spacing), m_side, m_side);
    }
}

} // namespace pal
