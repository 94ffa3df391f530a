#include "appstate/NavigationRail.h"

#include "appstate/DesktopIntegration.h"

#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/AppMark.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pal {
namespace {

QString editorUnavailableTip() { return QStringLiteral("Open a project to use Editor"); }

// Dimmed, yet at 3:1 on the window: a disabled destination can still be read.
constexpr double disabledLabelOpacity = 0.75;

// The footer picture: the image filled into a rounded square with a faint inner border.
class RailThumbnail : public QWidget {
public:
    explicit RailThumbnail(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(38, 38); }
    void setImage(const QImage& image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF bounds(rect());
        QPainterPath shape;
        shape.addRoundedRect(bounds, 11, 11);
        painter.save();
        painter.setClipPath(shape);
        if (!m_image.isNull()) {
            // Fill the square, cutting what overhangs, as a resizable image filling its frame does.
            const QSizeF source = m_image.size();
            const double scale = std::max(bounds.width() / source.width(), bounds.height() / source.height());
            const QSizeF drawn = source * scale;
            painter.drawImage(QRectF(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), m_image);
        }
        painter.restore();
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    }

private:
    QImage m_image;
};

} // namespace

QString railTitle(RailDestination destination)
{
    switch (destination) {
    case RailDestination::editor: return QStringLiteral("Editor");
    case RailDestination::record: return QStringLiteral("Record");
    case RailDestination::projects: return QStringLiteral("Projects");
    case RailDestination::settings: return QStringLiteral("Settings");
    }
    return {};
}

QString railSymbol(RailDestination destination)
{
    switch (destination) {
    case RailDestination::editor: return QStringLiteral("slider.horizontal.3");
    case RailDestination::record: return QStringLiteral("record.circle");
    case RailDestination::projects: return QStringLiteral("square.grid.2x2");
    case RailDestination::settings: return QStringLiteral("gearshape");
    }
    return {};
}

RailMetrics RailMetrics::forContentSize(const QSizeF& size)
{
    const ShellMetrics shell{size};
    const bool narrow = shell.isCompactWidth();
    const bool isShort = shell.isCompactHeight();
    RailMetrics metrics;
    metrics.railWidth = narrow ? 76 : 96;
    metrics.markSize = narrow ? 36 : 44;
    metrics.markTopPadding = isShort ? 50 : 62;
    metrics.markBottomPadding = isShort ? 20 : 32;
    metrics.buttonSize = narrow || isShort ? 60 : 72;
    metrics.buttonSpacing = isShort ? 8 : 12;
    metrics.bottomPadding = 20;
    return metrics;
}

double RailMetrics::neededHeight() const
{
    return markSize + markTopPadding + markBottomPadding + 4 * buttonSize + 2 * buttonSpacing + bottomPadding;
}

RailButton::RailButton(RailDestination destination, QWidget* parent)
    : QAbstractButton(parent), m_destination(destination), m_hover(new StateAnimator(this, Theme::easeQuick()))
{
    setText(railTitle(destination));
    setAccessibleName(railTitle(destination));
    setCursor(Qt::PointingHandCursor);
    // A destination of the rail, heard as selected while it is the screen on show.
    announceAs(*this, AnnouncedRole::navigationItem);
    setCheckable(true);
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(0, 0, m_side, m_side), 18}; });
    setSide(72);
    updateToolTip();
}

void RailButton::setActive(bool active)
{
    m_active = active;
    setChecked(active);
    update();
}

void RailButton::setSide(double side)
{
    m_side = side;
    const int pixels = int(std::ceil(side));
    setFixedSize(pixels, pixels);
    update();
}

QSize RailButton::sizeHint() const
{
    const int pixels = int(std::ceil(m_side));
    return {pixels, pixels};
}

QColor RailButton::labelColor() const
{
    if (!isEnabled())
        return Theme::withOpacity(Theme::textTertiary(), disabledLabelOpacity);
    if (m_active)
        return Theme::accentSoft();
    return Theme::mixColors(Theme::textTertiary(), Theme::textSecondary(), m_hover->value());
}

void RailButton::updateToolTip()
{
    setToolTip(isEnabled() ? railTitle(m_destination) : editorUnavailableTip());
}

void RailButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, m_side, m_side);
    if (m_active) {
        QPainterPath tile;
        tile.addRoundedRect(square, 18, 18);
        painter.fillPath(tile, Theme::withOpacity(Theme::accent(), 0.18));
        painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 17.5, 17.5);
    }
    const bool small = m_side < 72;
    const double symbolSize = small ? 16 : 18;
    const double gap = small ? 4 : 6;
    const QColor color = labelColor();
    QFont titleFont = Theme::font(small ? 9 : 10, QFont::DemiBold, Theme::FontDesign::rounded);
    // One line that shrinks to 85 % before it is cut.
    QFontMetricsF metrics(titleFont);
    const double room = m_side - 8;
    if (const double wide = metrics.horizontalAdvance(text()); wide > room) {
        titleFont.setPointSizeF(titleFont.pointSizeF() * std::max(0.85, room / wide));
        metrics = QFontMetricsF(titleFont);
    }
    const double textHeight = metrics.height();
    const double top = (m_side - (symbolSize + gap + textHeight)) / 2;
    const QPixmap glyph = tintedSymbol(railSymbol(m_destination), symbolSize, color, devicePixelRatioF());
    painter.drawPixmap(QPointF((m_side - symbolSize) / 2, top), glyph);
    painter.setFont(titleFont);
    painter.setPen(color);
    const QRectF textRect(0, top + symbolSize + gap, m_side, textHeight);
    drawTextLine(painter, textRect, metrics.elidedText(text(), Qt::ElideRight, room), Qt::AlignHCenter | Qt::AlignTop,
                 layoutDirection());
}

void RailButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    m_hover->animateTo(1);
    QAbstractButton::enterEvent(event);
}

void RailButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    m_hover->animateTo(0);
    QAbstractButton::leaveEvent(event);
}

void RailButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        updateToolTip();
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool RailButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

NavigationRail::NavigationRail(RailDestination active, bool isEditorAvailable, QWidget* parent)
    : QWidget(parent), m_metrics(RailMetrics::forContentSize(ShellMetrics::defaultMetrics().size))
{
    announceAs(*this, AnnouncedRole::navigationList);
    setAccessibleName(QStringLiteral("Navigation"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_mark = new AppMark(m_metrics.markSize, this);

    m_upper = new QVBoxLayout;
    m_upper->setContentsMargins(0, 0, 0, 0);
    for (const RailDestination destination : allRailDestinations) {
        auto* button = new RailButton(destination, this);
        m_buttons[std::size_t(destination)] = button;
        connect(button, &QAbstractButton::clicked, this, [this, destination] { emit selected(destination); });
    }
    m_upper->addWidget(button(RailDestination::editor), 0, Qt::AlignHCenter);
    m_upper->addWidget(button(RailDestination::record), 0, Qt::AlignHCenter);
    m_upper->addWidget(button(RailDestination::projects), 0, Qt::AlignHCenter);
    button(RailDestination::settings)->setParent(this);
    m_thumbnail = new RailThumbnail(this);
    m_thumbnail->hide();

    setActive(active);
    setEditorAvailable(isEditorAvailable);
    applyMetrics();
}

void NavigationRail::setShellMetrics(const ShellMetrics& shellMetrics)
{
    const RailMetrics next = metrics(shellMetrics);
    if (next == m_metrics)
        return;
    m_metrics = next;
    applyMetrics();
}

void NavigationRail::setActive(RailDestination active)
{
    for (RailButton* railButton : m_buttons)
        railButton->setActive(railButton->destination() == active);
}

void NavigationRail::setEditorAvailable(bool available) { button(RailDestination::editor)->setEnabled(available); }

void NavigationRail::setFooterThumbnail(std::optional<QImage> thumbnail)
{
    m_thumbnailImage = std::move(thumbnail);
    if (m_thumbnailImage)
        static_cast<RailThumbnail*>(m_thumbnail)->setImage(*m_thumbnailImage);
    m_thumbnail->setVisible(m_thumbnailImage.has_value());
    applyMetrics();
}

void NavigationRail::applyMetrics()
{
    const auto whole = [](double points) { return int(std::lround(points)); };
    setFixedWidth(whole(m_metrics.railWidth));
    m_mark->setFixedSize(whole(m_metrics.markSize), whole(m_metrics.markSize));
    m_upper->setSpacing(whole(m_metrics.buttonSpacing));
    for (RailButton* railButton : m_buttons)
        railButton->setSide(m_metrics.buttonSize);
    // The column is laid out again from the top: mark, its space, the three buttons, a flexible space,
    // settings, and the thumbnail 12 below it when there is one.
    const bool hasThumbnail = m_thumbnailImage.has_value();
    m_column->setContentsMargins(0, whole(m_metrics.markTopPadding), 0, whole(m_metrics.bottomPadding));
    while (QLayoutItem* item = m_column->takeAt(0))
        if (item != m_upper)
            delete item; // spacers and widget items only; the widgets themselves stay
    m_column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_column->addSpacing(whole(m_metrics.markBottomPadding));
    m_column->addLayout(m_upper);
    m_column->addStretch(1);
    m_column->addWidget(button(RailDestination::settings), 0, Qt::AlignHCenter);
    if (hasThumbnail) {
        m_column->addSpacing(12);
        m_column->addWidget(m_thumbnail, 0, Qt::AlignHCenter);
    }
    setMinimumHeight(whole(m_metrics.neededHeight() + (hasThumbnail ? 12 + 38 : 0)));
}

void NavigationRail::mousePressEvent(QMouseEvent* event)
{
    // The mark takes no press itself: one on it opens the application's menu, which a desktop
    // without a tray shows nowhere else.
    if (event->button() == Qt::LeftButton && m_mark && m_mark->geometry().contains(event->position().toPoint())
        && openApplicationMenu(m_mark)) {
        m_pressedOnBackground = false;
        event->accept();
        return;
    }
    m_pressedOnBackground = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void NavigationRail::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedOnBackground && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit backgroundTapped();
    m_pressedOnBackground = false;
    QWidget::mouseReleaseEvent(event);
}

} // namespace pal
