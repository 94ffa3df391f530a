#pragma once

#include <QMargins>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace pal {

// The glowing playhead line whose top end is at `top`; with `showsCap` a diamond sits centred
// on that end. The glows and the cap reach beyond the beam (see PlayheadBeam::paintMargins).
void paintPlayheadBeam(QPainter& painter, QPointF top, qreal height, bool showsCap);

// The beam as a widget that lets every click through to what lies beneath it. The widget is
// the 7-point frame of the beam grown by paintMargins() for the glows and the cap.
class PlayheadBeam : public QWidget {
    Q_OBJECT
public:
    PlayheadBeam(qreal height, bool showsCap, QWidget* parent = nullptr);

    void setBeamHeight(qreal height);
    static constexpr qreal frameWidth = 7.0;
    static constexpr qreal beamWidth = 1.5;
    static constexpr qreal capSide = 7.0;
    static QMargins paintMargins();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal height_;
    bool showsCap_;
};

}  // namespace pal
