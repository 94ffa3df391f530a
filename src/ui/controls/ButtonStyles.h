#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

#include "ui/controls/ButtonLooks.h"
#include "ui/tokens/Theme.h"

namespace pal {

class StateAnimator;

// Shared behaviour of the kit's buttons: the press is animated with the style's motion and
// the pointer's presence is tracked for styles that show hover. Each style paints itself.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovering() const { return hovering_; }

protected:
    KitButton(const Theme::MotionToken& pressMotion, QWidget* parent);

    qreal pressAmount() const;
    qreal hoverAmount() const;
    // The visible shape of the button inside the widget (which may keep room for a glow).
    virtual QRectF shapeRect() const { return rect(); }
    virtual void paintButton(QPainter& painter) = 0;
    // Paints the symbol (when set) and the text centred in `rect` in one colour.
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& color, const QString& symbol,
                    qreal symbolSize) const;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    StateAnimator* press_;
    StateAnimator* hover_;
    bool hovering_ = false;
};

// The filled call to action: a `tint` capsule with a brightening border and a glow of the tint.
class PrimaryButton : public KitButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text, const QColor& tint = Theme::accent(), QWidget* parent = nullptr);

    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);
    QSize sizeHint() const override;
    // The room kept around the capsule for the glow.
    static QMargins glowMargins();

protected:
    QRectF shapeRect() const override;
    void paintButton(QPainter& painter) override;

private:
    QColor tint_;
};

// The quiet grey pill; with `fillsWidth` it takes the whole width offered, label centred.
class SecondaryButton : public KitButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& text, bool fillsWidth = false, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
};

// A round icon button that shows its fill only under the pointer or while pressed.
class GhostIconButton : public KitButton {
    Q_OBJECT
public:
    GhostIconButton(const QString& symbol, qreal size, QWidget* parent = nullptr);

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    qreal size_;
};

// A round icon toggle; `isActive` shows the accent look. The caller's model owns the state.
class GlassIconButton : public KitButton {
    Q_OBJECT
public:
    GlassIconButton(const QString& symbol, qreal size, bool isActive = false, QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool isActive);

protected:
    void paintButton(QPainter& painter) override;

private:
    QString symbol_;
    qreal size_;
    bool isActive_;
};

}  // namespace pal
