#pragma once

#include <QRectF>
#include <QScrollBar>
#include <QTimer>

#include <optional>

class QAbstractScrollArea;

namespace pal {

class StateAnimator;

// Where the thin knob is drawn inside a scroll bar of `bounds`, given the knob rectangle the
// scroll bar computes: 6 px thick while hovered, 4 px otherwise, centred across the bar and
// 2 px short at each end. Nothing when either rectangle leaves no room.
std::optional<QRectF> elegantKnobRect(const QRectF& knob, const QRectF& bounds, bool hovered);

// A scroll bar in the dark look: no track and no arrow buttons, only a translucent white pill
// that runs the bar's whole length, widens and brightens at once while the pointer is over the
// bar, and fades away when nothing has scrolled for a moment. Laid over the scroll area's
// content instead of beside it.
class ElegantScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ElegantScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isPointerInside() const { return pointerInside_; }
    // How visible the knob is: 1 while in use, easing to 0 once idle.
    qreal visibility() const;
    // The knob's rectangle along the bar, before the thin pill is cut from it.
    QRect knobRect() const;
    QSize sizeHint() const override;

    // How long the knob stays after the last scroll or the pointer leaving.
    static constexpr int idleMilliseconds = 900;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reveal();
    void fadeWhenIdle();

    bool pointerInside_ = false;
    StateAnimator* visibility_;
    QTimer idle_;
};

// Gives a scroll area elegant scroll bars for the directions it scrolls in (a direction whose
// bar is switched off gets none). Bars that already are elegant are kept, so installing again
// changes nothing. The area stops being a Tab stop: the controls in it are the stops.
void installElegantScrollBars(QAbstractScrollArea& area);

// For content that does not know its scroll area: one event-loop turn later (once the content
// sits in its parents), finds the nearest enclosing scroll area and installs the bars there.
// Content outside any scroll area is left as it is.
void attachElegantScrollBars(QWidget& content);

}  // namespace pal
