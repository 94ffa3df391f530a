#pragma once

#include <QRectF>
#include <QScrollBar>

#include <optional>

class QAbstractScrollArea;

namespace pal {

// Where the thin knob is drawn inside a scroll bar of `bounds`, given the knob rectangle the
// scroll bar computes: 6 px thick while hovered, 4 px otherwise, centred across the bar and
// 2 px short at each end. Nothing when either rectangle leaves no room.
std::optional<QRectF> elegantKnobRect(const QRectF& knob, const QRectF& bounds, bool hovered);

// A scroll bar in the dark look: no track, only a translucent white pill that widens and
// brightens at once while the pointer is over the bar.
class ElegantScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ElegantScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isPointerInside() const { return pointerInside_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool pointerInside_ = false;
};

// Gives a scroll area elegant scroll bars for the directions it scrolls in (a direction whose
// bar is switched off gets none). Bars that already are elegant are kept, so installing again
// changes nothing.
void installElegantScrollBars(QAbstractScrollArea& area);

// For content that does not know its scroll area: one event-loop turn later (once the content
// sits in its parents), finds the nearest enclosing scroll area and installs the bars there.
// Content outside any scroll area is left as it is.
void attachElegantScrollBars(QWidget& content);

}  // namespace pal
