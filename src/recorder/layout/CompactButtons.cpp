#include "recorder/layout/CompactButtons.h"

#include "recorder/RecorderLook.h"

#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pal {
namespace {

QColor hoverFill() { return QColor::fromRgbF(0.18, 0.188, 0.204); }
QColor dotOutline() { return QColor::fromRgbF(0.059, 0.063, 0.075); }

} // namespace

QString compactSourceSymbol(CaptureSourceKind kind)
{
    switch (kind) {
    case CaptureSourceKind::display: return QStringLiteral("display");
    case CaptureSourceKind::window: return QStringLiteral("macwindow");
    case CaptureSourceKind::area: return QStringLiteral("crop");
    case CaptureSourceKind::iosDevice: return QStringLiteral("iphone");
    }
    return {};
}

QString compactSourceTitle(CaptureSourceKind kind)
{
    switch (kind) {
    case CaptureSourceKind::display: return QStringLiteral("Display");
    case CaptureSourceKind::window: return QStringLiteral("Window");
    case CaptureSourceKind::area: return QStringLiteral("Area");
    case CaptureSourceKind::iosDevice: return QStringLiteral("Device");
    }
    return {};
}

CompactTileButton::CompactTileButton(double side, double radius, double symbolSize, double dotInset, QWidget* parent)
    : QAbstractButton(parent), m_side(side), m_radius(radius), m_symbolSize(symbolSize), m_dotInset(dotInset)
{
    setFixedSize(int(side), int(side));
    setCursor(Qt::PointingHandCursor);
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(0, 0, m_side, m_side), m_radius}; });
}

void CompactTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const Look shown = look();
    const QRectF tile(0, 0, m_side, m_side);
    if (shown.fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(tile, m_radius, m_radius);
        painter.fillPath(shape, shown.fill);
    }
    if (shown.border.alpha() > 0) {
        painter.setPen(QPen(shown.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }
    const QPixmap glyph = tintedSymbol(symbol(), m_symbolSize, shown.symbol, devicePixelRatioF());
    const QSizeF glyphSize = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((m_side - glyphSize.width()) / 2, (m_side - glyphSize.height()) / 2), glyph);
    if (shown.dot.alpha() > 0) {
        // 6 across with a 1.5 outline centred on its edge, inset from the top and trailing edges.
        const QRectF dot(m_side - m_dotInset - 6, m_dotInset, 6, 6);
        painter.setPen(QPen(dotOutline(), 1.5));
        painter.setBrush(shown.dot);
        painter.drawEllipse(layoutDirection() == Qt::RightToLeft ? dot.translated(-(m_side - 2 * m_dotInset - 6), 0) : dot);
    }
}

void CompactTileButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CompactTileButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

CompactSourceButton::CompactSourceButton(CaptureSourceKind kind, bool isSelected, bool hasSelection, QWidget* parent)
    : CompactTileButton(42, 12, 16, 5, parent), m_kind(kind), m_selected(isSelected), m_hasSelection(hasSelection)
{
    setText(compactSourceTitle(kind));
    setToolTip(compactSourceTitle(kind));
    setAccessibleName(compactSourceTitle(kind));
    // One kind of the four is chosen: screen readers hear a group of choices.
    announceAs(*this, AnnouncedRole::choice);
    setCheckable(true);
    setChecked(isSelected);
}

void CompactSourceButton::setSelected(bool isSelected)
{
    m_selected = isSelected;
    setChecked(isSelected);
    update();
}

void CompactSourceButton::setHasSelection(bool hasSelection)
{
    m_hasSelection = hasSelection;
    update();
}

CompactTileButton::Look CompactSourceButton::look() const
{
    Look shown;
    shown.symbol = m_selected ? Theme::accentSoft() : Theme::textSecondary();
    shown.fill = m_selected ? Theme::withOpacity(Theme::accent(), 0.18) : isHovering() ? hoverFill() : QColor(Qt::transparent);
    shown.border = Qt::transparent;
    shown.dot = !m_hasSelection ? QColor(Qt::transparent) : m_selected ? Theme::accent() : Theme::textTertiary();
    return shown;
}

CompactInputButton::CompactInputButton(const QString& icon, const QString& title, bool isOn, PermissionStatus permissionStatus,
                                       QWidget* parent)
    : CompactTileButton(36, 11, 14, 4, parent), m_icon(icon), m_title(title), m_on(isOn), m_status(permissionStatus)
{
    setText(title);
    setAccessibleName(title);
    announceAs(*this, AnnouncedRole::toggle);
    setCheckable(true);
    describe();
}

void CompactInputButton::setOn(bool isOn)
{
    m_on = isOn;
    describe();
    update();
}

void CompactInputButton::setPermissionStatus(PermissionStatus status)
{
    m_status = status;
    describe();
    update();
}

void CompactInputButton::describe()
{
    setToolTip(m_status == PermissionStatus::denied ? m_title + QStringLiteral(" permission is required") : m_title);
    // The state follows the switch alone, whatever the permission; the tooltip says what is missing.
    setChecked(m_on);
    setAccessibleDescription(m_status == PermissionStatus::denied ? m_title + QStringLiteral(" permission is required")
                                                                  : QString());
}

CompactTileButton::Look CompactInputButton::look() const
{
    Look shown;
    shown.symbol = m_on ? Theme::accentSoft() : Theme::textSecondary();
    shown.fill = m_on ? Theme::withOpacity(Theme::accent(), 0.18) : isHovering() ? hoverFill() : QColor(Qt::transparent);
    shown.border = m_on ? Theme::withOpacity(Theme::accent(), 0.45) : QColor(Qt::transparent);
    shown.dot = m_status == PermissionStatus::denied ? RecorderLook::warningRed() : QColor(Qt::transparent);
    return shown;
}

} // namespace pal
