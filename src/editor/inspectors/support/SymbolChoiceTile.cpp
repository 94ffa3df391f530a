#include "editor/inspectors/support/SymbolChoiceTile.h"

#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QPainter>

namespace pal {

SymbolChoiceTile::SymbolChoiceTile(const QString& title, const QString& symbol, Look look, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(std::move(look))
{
    announceAs(*this, AnnouncedRole::choice);
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(rect()), m_look.radius}; });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SymbolChoiceTile::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    setChecked(chosen);
    update();
}

QFont SymbolChoiceTile::titleFont() const
{
    return Theme::font(m_look.titlePoints, QFont::DemiBold, Theme::FontDesign::rounded);
}

QSize SymbolChoiceTile::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    const int width = m_look.preferredWidth > 0 ? m_look.preferredWidth : int(metrics.horizontalAdvance(text())) + 8;
    const qreal line = m_look.titleLine > 0 ? m_look.titleLine : metrics.height();
    // Whole points, the fraction of the font's line dropped.
    return {width, int(2 * m_look.inset + m_look.symbolBox + m_look.titleGap + line)};
}

QSize SymbolChoiceTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void SymbolChoiceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius, m_chosen ? 1.0 : 0.0);
    const QColor ink = m_chosen ? m_look.chosenInk : m_look.idleInk;
    const qreal size = m_look.symbolSize;
    const qreal symbolTop =
        m_look.symbolOnly ? (height() - size) / 2 : m_look.inset + (m_look.symbolBox - size) / 2;
    painter.drawPixmap(QPointF((width() - size) / 2, symbolTop), tintedSymbol(m_symbol, size, ink, devicePixelRatioF()));
    if (m_look.symbolOnly)
        return;
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, m_look.inset + m_look.symbolBox + m_look.titleGap, width(), metrics.height()),
                     Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, width() - 4));
}

} // namespace pal
