#pragma once

#include <QWidget>

#include "ui/controls/SliderGeometry.h"

namespace pal {

class StateAnimator;

// The kit's horizontal slider: a dark track, a glowing accent fill ending under the knob and a
// white knob that grows while dragged. A press anywhere starts a drag; the value follows the
// pointer continuously. The value belongs to the caller: `valueEdited` reports every change
// the user makes and `setValue` shows the model's value without reporting it back.
// A disabled slider is dimmed and ignores drags and adjustments. In a right-to-left window the
// slider runs from right to left. Screen readers hear a slider with its range, its value (as
// `valueText` words it) and its accessible name; they can set the value or step it.
class GlassSlider : public QWidget {
    Q_OBJECT
public:
    explicit GlassSlider(SliderRange range = {}, double trackHeight = 4, double knob = 14, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    SliderRange range() const { return range_; }
    // An upper bound below the lower one is taken as the lower bound; bounds that are not finite
    // are refused and the range stays as it was.
    void setRange(SliderRange range);
    bool isDragging() const { return dragging_; }
    double knobDiameter() const { return knob_; }
    double trackHeight() const { return trackHeight_; }

    // The accessibility adjustments: a twentieth of the range; no drag end is reported.
    void increment();
    void decrement();
    // A value set by assistive technology: held to the range and reported like an adjustment.
    void setValueFromAssistant(double value);

    // How the value is spoken; the number itself when not set.
    QString valueText() const;
    void setValueText(const QString& text);
    // The knob's centre along the control, in its own coordinates (mirrored right to left).
    double knobCentreX() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Room above and below the knob for it to grow and cast its shadow.
    static int verticalPaintMargin(double knob);

signals:
    void valueEdited(double value);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void beginDrag();
    void dragTo(double pointerX);
    void endDrag();
    void edit(double value);
    void announceValue();
    // The pointer's distance from the lower end of the track.
    double alongTrack(double x) const;

    SliderRange range_;
    double value_ = 0.0;
    double trackHeight_;
    double knob_;
    bool dragging_ = false;
    // Where on the knob it was taken hold of, from its centre; 0 after a press on the track.
    double grabOffset_ = 0.0;
    QString valueText_;
    StateAnimator* knobScale_;
};

}  // namespace pal
