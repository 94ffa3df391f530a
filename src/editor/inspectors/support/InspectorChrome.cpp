#include "editor/inspectors/support/InspectorChrome.h"

#include "ui/controls/MicroLabel.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pal {

namespace {

constexpr qreal noteFontSize = 11;
constexpr qreal sectionLabelFontSize = 10;
constexpr qreal emptyStateSymbolSize = 30;
constexpr qreal buttonSymbolSize = 13;

} // namespace

InspectorNote::InspectorNote(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = makePlainLabel(text, Theme::font(noteFontSize, QFont::Normal), Theme::textSecondary(), this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
}

QString InspectorNote::text() const { return m_label->text(); }

void InspectorNote::setText(const QString& text) { m_label->setText(text); }

InspectorEmptyState::InspectorEmptyState(const QString& icon, const QString& message, QWidget* parent)
    : QWidget(parent), m_icon(icon)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::spaceL, Theme::spaceXL, Theme::spaceL, Theme::spaceXL);
    layout->setSpacing(Theme::spaceM);
    layout->addStretch(1);
    auto* symbol = new SymbolLabel(icon, emptyStateSymbolSize, Theme::textTertiary(), int(emptyStateSymbolSize) + 8, this);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    m_message = makePlainLabel(message, Theme::font(13, QFont::Medium), Theme::textSecondary(), this);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_message);
    layout->addStretch(1);
}

QString InspectorEmptyState::message() const { return m_message->text(); }

void InspectorEmptyState::setMessage(const QString& message) { m_message->setText(message); }

InspectorSectionLabel::InspectorSectionLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MicroLabel(text, sectionLabelFontSize, Theme::textTertiary(), this));
}

InspectorSectionDivider::InspectorSectionDivider(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize InspectorSectionDivider::sizeHint() const { return {40, int(Theme::spaceL)}; }

void InspectorSectionDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal y = height() / 2.0;
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

FullWidthLabelButton::FullWidthLabelButton(const QString& title, const QString& symbol, bool destructive, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_destructive(destructive)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize FullWidthLabelButton::sizeHint() const
{
    const QFontMetrics metrics(Theme::font(13, QFont::Medium));
    return {metrics.horizontalAdvance(text()) + int(buttonSymbolSize) + 24, 32};
}

void FullWidthLabelButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FullWidthLabelButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FullWidthLabelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = m_destructive ? Theme::danger() : Theme::textPrimary();
    if (!isEnabled())
        colour = Theme::textTertiary();
    else if (isDown())
        colour = Theme::withOpacity(colour, 0.6);
    if (m_hovering && isEnabled()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusS, Theme::radiusS);
        painter.fillPath(shape, Theme::withOpacity(colour, 0.10));
    }
    const QFont font = Theme::font(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(text()), width() - buttonSymbolSize - 16);
    const qreal gap = 6;
    const qreal total = buttonSymbolSize + gap + textWidth;
    const qreal left = (width() - total) / 2;
    const qreal dpr = devicePixelRatioF();
    const QPixmap symbol = tintedSymbol(m_symbol, buttonSymbolSize, colour, dpr);
    painter.drawPixmap(QPointF(left, (height() - buttonSymbolSize) / 2), symbol);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF textRect(left + buttonSymbolSize + gap, 0, textWidth, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text(), Qt::ElideRight, textWidth));
}

FullWidthLabelButton* fullWidthLabel(const QString& title, const QString& symbol, bool destructive, QWidget* parent)
{
    return new FullWidthLabelButton(title, symbol, destructive, parent);
}

} // namespace pal
