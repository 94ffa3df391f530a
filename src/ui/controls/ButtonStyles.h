#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPointer>

#include "ui/controls/ButtonLooks.h"
#include "ui/tokens/Theme.h"

namespace pal {

class Halo;
class StateAnimator;

// Shared behaviour of the kit's buttons: the press is animated with the style's motion and
// the pointer's presence is tracked for styles that show hover. Space and Enter click a
// focused button, which shows the kit's focus ring. Each style paints itself.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovering() const { return hovering_; }
    // The label as it shows at the current width (cut with an ellipsis when it does not fit).
    QString shownText() const;

protected:
    KitButton(const Theme::MotionToken& pressMotion, QWidget* parent);

    qreal pressAmount() const;
    qreal hoverAmount() const;
    // The visible shape of the button inside the widget (which may keep room for a glow).
    virtual QRectF shapeRect() const { return rect(); }
    virtual void paintButton(QPainter& painter) = 0;
    // Room between the shape's ends and the label.
    virtual qreal labelPadding() const { return 0; }
    // Paints the symbol (when set) and the text centred in `rect` in one colour; the text gives
    // way to an ellipsis when short of room.
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color, const QString& symbol,
                    qreal symbolSize) const;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    StateAnimator* press_;
    StateAnimator* hover_;
    bool hovering_ = false;
};

// The filled call to action: a `tint` capsule with a brightening border and a glow of the tint.
// The widget is the capsule alone, so it lines up with other buttons in a row; the glow is
// painted around it, beyond its rectangle. A long label is cut rather than widening the button
// past the room it is given.
class PrimaryButton : public KitButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text, const QColor& tint = Theme::accent(), QWidget* parent = nullptr);
    ~PrimaryButton() override;

    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);
    // A symbol before the label ("plus" for "New Recording"); none by default.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // How far the glow reaches beyond the capsule on each side.
    static QMargins glowMargins();

protected:
    qreal labelPadding() const override;
    void paintButton(QPainter& painter) override;

private:
    struct GlowLook {
        double opacity = -1;
        double scale = 1;
        QRgb tint = 0;
        bool operator==(const GlowLook&) const = default;
    };
    void paintGlow(QPainter& painter, const QRectF& capsule) const;

    qreal symbolRoom() const;

    QColor tint_;
    QString symbol_;
    QPointer<Halo> glow_;
    GlowLook glowShown_;
};

// The quiet grey pill; with `fillsWidth` it takes the whole width offered, label centred.
class SecondaryButton : public KitButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& text, bool fillsWidth = false, QWidget* parent = nullptr);

    // A symbol before the label ("doc.on.doc" for "Copy"); none by default.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    qreal labelPadding() const override;
    void paintButton(QPainter& painter) override;

private:
    qreal symbolRoom() const;

    QString symbol_;
};

// A round icon button that shows its fill only under the pointer or while pressed. `name` is
// what screen readers announce and the tooltip shows, since the icon has no words.
class GhostIconButton : public KitButton {
    Q_OBJECT
public:
    GhostIconButton(const QString& symbol, qreal size, const QString& name, QWidget* parent = nullptr);

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    qreal size_;
};

// A round icon button; `isActive` shows the accent look. It is a plain action to screen readers
// unless setToggle says it stands for an on/off state, which they then hear as checked while
// active. The caller's model owns the state; `name` is announced and shown as the tooltip.
class GlassIconButton : public KitButton {
    Q_OBJECT
public:
    GlassIconButton(const QString& symbol, qreal size, const QString& name, bool isActive = false,
                    QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool isActive);
    bool isToggle() const { return isCheckable(); }
    void setToggle(bool toggles);
    // A button whose icon shows an outcome (a check after a copy) changes its symbol.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

protected:
    void paintButton(QPainter& painter) override;
    // A click reports the press; the model decides whether the toggle turns.
    void nextCheckState() override {}

private:
    QString symbol_;
    qreal size_;
    bool isActive_;
};

}  // namespace pal
