#include "ui/controls/ButtonStyles.h"

#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Layer.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal primaryFontSize = 13;
constexpr qreal secondaryFontSize = 12;
constexpr qreal primaryGlowRadius = 14;
constexpr qreal primaryGlowOffsetY = 4;
constexpr qreal primaryBorderOpacity = 0.28;
constexpr qreal labelSymbolSpacing = 6;
constexpr qreal ghostSymbolPerSize = 0.44;
constexpr qreal glassSymbolPerSize = 0.42;

QColor mix(const QColor& from, const QColor& to, qreal amount)
{
    const auto lerp = [amount](float a, float b) { return a + (b - a) * static_cast<float>(amount); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QSize textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height()).toSize();
}

}  // namespace

KitButton::KitButton(const Theme::MotionToken& pressMotion, QWidget* parent)
    : QAbstractButton(parent)
    , press_(new StateAnimator(this, pressMotion))
    , hover_(new StateAnimator(this, Theme::easeQuick()))
{
    setAttribute(Qt::WA_Hover);
}

qreal KitButton::pressAmount() const
{
    return press_->value();
}

qreal KitButton::hoverAmount() const
{
    return hover_->value();
}

void KitButton::paintEvent(QPaintEvent*)
{
    // The pressed state changes without a notification (mouse, keyboard or setDown), so the
    // animation towards it starts when a repaint shows the new state.
    press_->animateTo(isDown() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintButton(painter);
}

void KitButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    hover_->animateTo(1.0);
    QAbstractButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    hover_->animateTo(0.0);
    QAbstractButton::leaveEvent(event);
}

bool KitButton::hitButton(const QPoint& pos) const
{
    return Shapes::capsule(shapeRect()).contains(QPointF(pos));
}

void KitButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color, const QString& symbol,
                           qreal symbolSize) const
{
    const QPixmap glyph =
        symbol.isEmpty() ? QPixmap() : tintedSymbol(symbol, symbolSize, color, devicePixelRatioF());
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal glyphWidth = glyph.isNull() ? 0.0 : glyph.deviceIndependentSize().width();
    const qreal gap = (glyph.isNull() || text().isEmpty()) ? 0.0 : labelSymbolSpacing;
    qreal x = rect.center().x() - (glyphWidth + gap + textWidth) / 2;
    if (!glyph.isNull()) {
        painter.drawPixmap(QPointF(x, rect.center().y() - glyph.deviceIndependentSize().height() / 2), glyph);
        x += glyphWidth + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
}

PrimaryButton::PrimaryButton(const QString& text, const QColor& tint, QWidget* parent)
    : KitButton(Theme::springSnappy(), parent)
    , tint_(tint)
{
    setText(text);
    setFont(Theme::font(primaryFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrimaryButton::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

QMargins PrimaryButton::glowMargins()
{
    // Two deviations of the glow's blur; beyond that it is too faint to matter.
    const int reach = static_cast<int>(std::ceil(primaryGlowRadius));
    const int offset = static_cast<int>(primaryGlowOffsetY);
    return {reach, reach - offset, reach, reach + offset};
}

QSize PrimaryButton::sizeHint() const
{
    const QSize label = textSize(font(), text());
    const QMargins glow = glowMargins();
    return {label.width() + 2 * static_cast<int>(Theme::spaceL) + glow.left() + glow.right(),
            label.height() + 2 * static_cast<int>(Theme::spaceS + 2) + glow.top() + glow.bottom()};
}

QRectF PrimaryButton::shapeRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(glowMargins()));
}

void PrimaryButton::paintButton(QPainter& painter)
{
    const ButtonAppearance look = buttonAppearance(primaryButtonLook, isEnabled(), pressAmount());
    const QRectF shape = shapeRect();
    paintGroup(painter, rect(), look.opacity, look.scale, [&](QPainter& p) {
        const QPainterPath capsule = Shapes::capsule(shape);
        paintShadow(p, capsule, Theme::withOpacity(tint_, primaryGlowOpacity(isEnabled())), primaryGlowRadius,
                    {0, primaryGlowOffsetY});
        p.fillPath(capsule, tint_);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        Shapes::strokeInsideCapsule(p, shape, QColor::fromRgbF(1, 1, 1, primaryBorderOpacity));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintLabel(p, shape, Qt::white, QString(), 0);
    }, shape.center());
}

SecondaryButton::SecondaryButton(const QString& text, bool fillsWidth, QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
{
    setText(text);
    setFont(Theme::font(secondaryFontSize, QFont::DemiBold));
    setSizePolicy(fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SecondaryButton::sizeHint() const
{
    const QSize label = textSize(font(), text());
    return {label.width() + 2 * static_cast<int>(Theme::spaceM + 2),
            label.height() + 2 * static_cast<int>(Theme::spaceS + 2)};
}

void SecondaryButton::paintButton(QPainter& painter)
{
    const ButtonAppearance look = buttonAppearance(secondaryButtonLook, isEnabled(), pressAmount());
    const QRectF shape = shapeRect();
    paintGroup(painter, rect(), look.opacity, look.scale, [&](QPainter& p) {
        p.fillPath(Shapes::capsule(shape), Theme::controlFill());
        QLinearGradient border(shape.topLeft(), shape.bottomLeft());
        border.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, 0.18f));
        border.setColorAt(1.0, QColor::fromRgbF(1, 1, 1, 0.04f));
        Shapes::strokeInsideCapsule(p, shape, border);
        paintLabel(p, shape, Theme::textPrimary(), QString(), 0);
    });
}

GhostIconButton::GhostIconButton(const QString& symbol, qreal size, QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
    , symbol_(symbol)
    , size_(size)
{
    const int side = qRound(size);
    setFixedSize(side, side);
    setFont(Theme::font(size * ghostSymbolPerSize, QFont::Medium));
}

void GhostIconButton::paintButton(QPainter& painter)
{
    const ButtonAppearance look = buttonAppearance(ghostIconButtonLook, isEnabled(), 0.0);
    const QRectF shape = shapeRect();
    paintGroup(painter, rect(), look.opacity, 1.0, [&](QPainter& p) {
        const QPainterPath disc = Shapes::circle(shape);
        // The pressed fill replaces the hover fill at once; only hover fades.
        if (isDown())
            p.fillPath(disc, Theme::hairlineStrong());
        else if (hoverAmount() > 0)
            p.fillPath(disc, Theme::withOpacity(Theme::controlFill(), std::clamp(hoverAmount(), 0.0, 1.0)));
        const QColor foreground =
            mix(Theme::textSecondary(), Theme::textPrimary(), std::clamp(hoverAmount(), 0.0, 1.0));
        paintLabel(p, shape, foreground, symbol_, size_ * ghostSymbolPerSize);
    });
}

GlassIconButton::GlassIconButton(const QString& symbol, qreal size, bool isActive, QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
    , symbol_(symbol)
    , size_(size)
    , isActive_(isActive)
{
    const int side = qRound(size);
    setFixedSize(side, side);
    setFont(Theme::font(size * glassSymbolPerSize, QFont::DemiBold));
}

void GlassIconButton::setActive(bool isActive)
{
    if (isActive_ == isActive)
        return;
    isActive_ = isActive;
    update();
}

void GlassIconButton::paintButton(QPainter& painter)
{
    const ButtonAppearance look = buttonAppearance(glassIconButtonLook, isEnabled(), pressAmount());
    const QRectF shape = shapeRect();
    paintGroup(painter, rect(), look.opacity, 1.0, [&](QPainter& p) {
        p.fillPath(Shapes::circle(shape), isActive_ ? Theme::accentWash() : Theme::controlFill());
        Shapes::strokeInsideCapsule(p, shape,
                                    isActive_ ? Theme::withOpacity(Theme::accent(), 0.5) : Theme::hairline());
        paintLabel(p, shape, isActive_ ? Theme::accentHighlight() : Theme::textSecondary(), symbol_,
                   size_ * glassSymbolPerSize);
    });
}

}  // namespace pal
