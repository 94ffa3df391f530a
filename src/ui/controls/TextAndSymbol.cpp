#include "ui/controls/TextAndSymbol.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace pal {

void keepWrappedLinesTall(QLabel& label)
{
    label.setMinimumHeight(std::max(0, label.heightForWidth(label.width())));
}

QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Active, QPalette::WindowText, color);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, color);
    // Disabled text is the caption grey, which still reads at 3:1 on cards.
    colours.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary());
    label->setPalette(colours);
    return label;
}

Qt::LayoutDirection textDirection(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

namespace {

std::function<void(const DrawnText&)>& drawnTextObserver()
{
    static std::function<void(const DrawnText&)> observer;
    return observer;
}

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(ElidedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<ElidedLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

}  // namespace

void setDrawnTextObserver(std::function<void(const DrawnText&)> observer)
{
    drawnTextObserver() = std::move(observer);
}

void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                  Qt::LayoutDirection direction)
{
    QTextOption option(QStyle::visualAlignment(direction, alignment) | Qt::AlignAbsolute);
    option.setTextDirection(textDirection(text));
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(rect, text, option);
    if (const auto& observer = drawnTextObserver(); observer && !text.trimmed().isEmpty()) {
        const QTransform& world = painter.worldTransform();
        const QRectF glyphs = painter.boundingRect(rect, text, option).intersected(rect);
        observer(DrawnText{text, world.mapRect(glyphs), painter.device(),
                           QFontInfo(painter.font()).pixelSize() * std::sqrt(std::abs(world.determinant())),
                           painter.opacity()});
    }
}

FittedText fitText(const QString& text, const QFont& font, qreal width, qreal minimumScale, Qt::TextElideMode elideMode)
{
    const QFontMetricsF metrics(font);
    const qreal full = metrics.horizontalAdvance(text);
    if (full <= width || full <= 0)
        return {text, 1.0};
    const qreal scale = std::max(std::clamp(minimumScale, 0.1, 1.0), std::max(width, 0.0) / full);
    return {metrics.elidedText(text, elideMode, width / scale), scale};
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
    installKitAccessible<ElidedLabel, LabelAccessible>();
}

void ElidedLabel::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ElidedLabel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

qreal ElidedLabel::shownScale() const
{
    return fitText(text_, font(), width(), minimumScale_, elideMode_).scale;
}

QString ElidedLabel::shownText() const
{
    return fitText(text_, font(), width(), minimumScale_, elideMode_).text;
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
    painter.setOpacity(stateOpacity(*this));
    painter.setFont(font());
    painter.setPen(color_);
    const FittedText fitted = fitText(text_, font(), width(), minimumScale_, elideMode_);
    painter.scale(fitted.scale, fitted.scale);
    drawTextLine(painter, QRectF(0, 0, width() / fitted.scale, height() / fitted.scale),
                 fitted.text, Qt::AlignLeading | Qt::AlignVCenter, layoutDirection());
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
    painter.setOpacity(stateOpacity(*this));
    const QSizeF drawn = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), glyph);
}

}  // namespace pal
