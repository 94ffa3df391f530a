#include "ui/controls/TextAndSymbol.h"

#include "ui/tokens/SymbolIcons.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace pal {

QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, Qt::TextElideMode elideMode,
                         qreal minimumScale, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color)
    , elideMode_(elideMode)
    , minimumScale_(std::clamp(minimumScale, 0.1, 1.0))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

qreal ElidedLabel::shownScale() const
{
    const qreal full = QFontMetricsF(font()).horizontalAdvance(text_);
    if (full <= width() || full <= 0)
        return 1.0;
    return std::max(minimumScale_, width() / full);
}

QString ElidedLabel::shownText() const
{
    const qreal scale = shownScale();
    return QFontMetricsF(font()).elidedText(text_, elideMode_, width() / scale);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(text_)), std::ceil(metrics.height())).toSize();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))), std::ceil(metrics.height())).toSize();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    const qreal scale = shownScale();
    const QRectF area(0, 0, width() / scale, height() / scale);
    painter.translate(0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(0, -area.height() / 2.0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

SymbolLabel::SymbolLabel(const QString& symbol, qreal size, const QColor& color, int frameWidth, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , size_(size)
    , color_(color)
    , frameWidth_(frameWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

QSize SymbolLabel::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {std::max(frameWidth_, side), side};
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    const QPixmap glyph = tintedSymbol(symbol_, size_, color_, devicePixelRatioF());
    if (glyph.isNull())
        return;
    QPainter painter(this);
    const QSizeF drawn = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), glyph);
}

}  // namespace pal
