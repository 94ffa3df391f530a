#pragma once
// The large round record button: a dark glass disc with a glowing dot (ready), a countdown ring with
// the seconds left, a rounded square with a pulsing halo (recording), or a spinner (busy). It knows
// nothing of recordings: its owner sets the phase and whether it is enabled, and hears clicked().

#include "recorder/RecordControlRules.h"

#include <QAbstractButton>

class QVariantAnimation;

namespace pal {

class ActivityIndicator;
class Pulse;
class StateAnimator;

class ShutterButton : public QAbstractButton {
    Q_OBJECT
public:
    // The disc's outer size; the widget keeps room around it for the halo and the glows.
    explicit ShutterButton(qreal diameter = 76, QWidget* parent = nullptr);

    ShutterPhase phase() const { return phase_; }
    void setPhase(const ShutterPhase& phase);
    qreal diameter() const { return diameter_; }
    bool isHovering() const { return hovering_; }
    // Whether the recording halo is pulsing (only while recording and on screen).
    bool isPulsing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updatePulse();
    void updateHoverTarget();
    void updateAccessibility();

    qreal diameter_;
    ShutterPhase phase_;
    bool hovering_ = false;
    bool pulseUp_ = false;
    StateAnimator* hover_;
    Pulse* pulse_;
    QVariantAnimation* ring_;
    ActivityIndicator* spinner_;
};

} // namespace pal
