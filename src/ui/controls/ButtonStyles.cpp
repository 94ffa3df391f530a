#include "ui/controls/ButtonStyles.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Halo.h"
#include "ui/surfaces/Layer.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal primaryFontSize = 13;
constexpr qreal primarySymbolSize = 12;
constexpr qreal secondaryFontSize = 12;
constexpr qreal primaryGlowRadius = 14;
constexpr qreal primaryGlowOffsetY = 4;
constexpr qreal primaryBorderOpacity = 0.28;
constexpr qreal labelSymbolSpacing = 6;
constexpr qreal ghostSymbolPerSize = 0.44;
constexpr qreal glassSymbolPerSize = 0.42;
constexpr qreal primarySidePadding = Theme::spaceL;
constexpr qreal secondarySidePadding = Theme::spaceM + 2;
constexpr qreal verticalPadding = Theme::spaceS + 2;

QSize labelledSize(const QFont& font, const QString& text, qreal sidePadding)
{
    const QFontMetricsF metrics(font);
    return QSizeF(std::ceil(metrics.horizontalAdvance(text) + 2 * sidePadding),
                  std::ceil(metrics.height() + 2 * verticalPadding))
        .toSize();
}

// Room a label keeps however tight its row: a short label stays whole while a long one beside
// it gives way (a layout squeezes every item by the same amount).
constexpr qreal shortestLabelRoom = 80;

// The narrowest a labelled button gets: the whole of a short label, a cut long one.
QSize labelledMinimumSize(const QFont& font, const QString& text, qreal sidePadding)
{
    const QSize full = labelledSize(font, text, sidePadding);
    const int shortest = static_cast<int>(std::ceil(shortestLabelRoom + 2 * sidePadding));
    return {std::min(full.width(), shortest), full.height()};
}

}  // namespace

KitButton::KitButton(const Theme::MotionToken& pressMotion, QWidget* parent)
    : QAbstractButton(parent)
    , press_(new StateAnimator(this, pressMotion))
    , hover_(new StateAnimator(this, Theme::easeQuick()))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    claimEnterBeforeShortcuts(*this);
    enableFocusRing(*this, [this] {
        const QRectF shape = shapeRect();
        return FocusRingShape{shape, std::min(shape.width(), shape.height()) / 2};
    });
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

void KitButton::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, *event))
        return;
    QAbstractButton::keyPressEvent(event);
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

QString KitButton::shownText() const
{
    const qreal room = shapeRect().width() - 2 * labelPadding();
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, std::max(room, 0.0));
}

void KitButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& color, const QString& symbol,
                           qreal symbolSize) const
{
    const QPixmap glyph =
        symbol.isEmpty() ? QPixmap() : tintedSymbol(symbol, symbolSize, color, devicePixelRatioF());
    const QString shown = shownText();
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(shown);
    const qreal glyphWidth = glyph.isNull() ? 0.0 : glyph.deviceIndependentSize().width();
    const qreal gap = (glyph.isNull() || shown.isEmpty()) ? 0.0 : labelSymbolSpacing;
    const qreal start = rect.center().x() - (glyphWidth + gap + textWidth) / 2;
    // The symbol leads: on the left, or on the right in a right-to-left window.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const qreal glyphX = mirrored ? start + textWidth + gap : start;
    const qreal textX = mirrored ? start : start + glyphWidth + gap;
    if (!glyph.isNull())
        painter.drawPixmap(QPointF(glyphX, rect.center().y() - glyph.deviceIndependentSize().height() / 2), glyph);
    if (!shown.isEmpty()) {
        painter.setFont(font());
        painter.setPen(color);
        drawTextLine(painter, QRectF(textX, rect.top(), textWidth + 1, rect.height()), shown,
                     Qt::AlignHCenter | Qt::AlignVCenter, layoutDirection());
    }
}

PrimaryButton::PrimaryButton(const QString& text, const QColor& tint, QWidget* parent)
    : KitButton(Theme::springSnappy(), parent)
    , tint_(tint)
    , glow_(new Halo(Halo::Layer::below, glowMargins(),
                     [this](QPainter& painter, const QRectF& capsule) { paintGlow(painter, capsule); }))
{
    setText(text);
    setFont(Theme::font(primaryFontSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    glow_->setTarget(this);
}

PrimaryButton::~PrimaryButton()
{
    delete glow_.data();
}

void PrimaryButton::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

QMargins PrimaryButton::glowMargins()
{
    return shadowMargins(primaryGlowRadius, primaryGlowOffsetY);
}

void PrimaryButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

qreal PrimaryButton::symbolRoom() const
{
    return symbol_.isEmpty() ? 0.0 : primarySymbolSize + labelSymbolSpacing;
}

QSize PrimaryButton::sizeHint() const
{
    return labelledSize(font(), text(), primarySidePadding) + QSize(int(std::ceil(symbolRoom())), 0);
}

QSize PrimaryButton::minimumSizeHint() const
{
    return labelledMinimumSize(font(), text(), primarySidePadding) + QSize(int(std::ceil(symbolRoom())), 0);
}

qreal PrimaryButton::labelPadding() const
{
    // The symbol takes its share of the room the label is cut to.
    return primarySidePadding + symbolRoom() / 2;
}

void PrimaryButton::paintGlow(QPainter& painter, const QRectF& capsule) const
{
    const ButtonAppearance look = buttonAppearance(primaryButtonLook, isEnabled(), pressAmount());
    const QColor glow = Theme::withOpacity(tint_, primaryGlowOpacity(isEnabled()));
    if (glow.alpha() == 0)
        return;
    paintGroup(painter, capsule.marginsAdded(QMarginsF(glowMargins())), look.opacity, look.scale, [&](QPainter& p) {
        paintShadow(p, Shapes::capsule(capsule), glow, primaryGlowRadius, {0, primaryGlowOffsetY});
    }, capsule.center());
}

void PrimaryButton::paintButton(QPainter& painter)
{
    const ButtonAppearance look = buttonAppearance(primaryButtonLook, isEnabled(), pressAmount());
    // The glow fades and shrinks with the capsule; repaint it only when its look changes, since
    // each repaint of the glow repaints the button above it.
    const GlowLook glowLook{isEnabled() ? look.opacity : 0.0, look.scale, tint_.rgba()};
    if (glow_ && glowLook != glowShown_) {
        glowShown_ = glowLook;
        glow_->update();
    }
    const QRectF shape = shapeRect();
    paintGroup(painter, rect(), look.opacity, look.scale, [&](QPainter& p) {
        const QPainterPath capsule = Shapes::capsule(shape);
        p.fillPath(capsule, tint_);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        Shapes::strokeInsideCapsule(p, shape, QColor::fromRgbF(1, 1, 1, primaryBorderOpacity));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintLabel(p, shape, Qt::white, symbol_, primarySymbolSize);
    }, shape.center());
}

SecondaryButton::SecondaryButton(const QString& text, bool fillsWidth, QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
{
    setText(text);
    setFont(Theme::font(secondaryFontSize, QFont::DemiBold));
    setSizePolicy(fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SecondaryButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

qreal SecondaryButton::symbolRoom() const
{
    return symbol_.isEmpty() ? 0.0 : primarySymbolSize + labelSymbolSpacing;
}

QSize SecondaryButton::sizeHint() const
{
    return labelledSize(font(), text(), secondarySidePadding) + QSize(int(std::ceil(symbolRoom())), 0);
}

QSize SecondaryButton::minimumSizeHint() const
{
    return labelledMinimumSize(font(), text(), secondarySidePadding) + QSize(int(std::ceil(symbolRoom())), 0);
}

qreal SecondaryButton::labelPadding() const
{
    return secondarySidePadding + symbolRoom() / 2;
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
        paintLabel(p, shape, Theme::textPrimary(), symbol_, primarySymbolSize);
    });
}

GhostIconButton::GhostIconButton(const QString& symbol, qreal size, const QString& name, QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
    , symbol_(symbol)
    , size_(size)
{
    const int side = qRound(size);
    setFixedSize(side, side);
    setFont(Theme::font(size * ghostSymbolPerSize, QFont::Medium));
    setAccessibleName(name);
    setToolTip(name);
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
        const QColor foreground = Theme::mixColors(Theme::textSecondary(), Theme::textPrimary(), hoverAmount());
        paintLabel(p, shape, foreground, symbol_, size_ * ghostSymbolPerSize);
    });
}

GlassIconButton::GlassIconButton(const QString& symbol, qreal size, const QString& name, bool isActive,
                                 QWidget* parent)
    : KitButton(Theme::easeQuick(), parent)
    , symbol_(symbol)
    , size_(size)
    , isActive_(isActive)
{
    const int side = qRound(size);
    setFixedSize(side, side);
    setFont(Theme::font(size * glassSymbolPerSize, QFont::DemiBold));
    setAccessibleName(name);
    setToolTip(name);
}

void GlassIconButton::setToggle(bool toggles)
{
    setCheckable(toggles);
    setChecked(toggles && isActive_);
}

void GlassIconButton::setActive(bool isActive)
{
    if (isActive_ == isActive)
        return;
    isActive_ = isActive;
    if (isCheckable())
        setChecked(isActive);
    update();
}

void GlassIconButton::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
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
