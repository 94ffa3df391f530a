#pragma once

#include <QWidget>

class QVariantAnimation;

namespace pal {

// The 20-point ring beside an export's percentage: a dark track and an accent arc from the top,
// clockwise, at least 2 % long so a starting export shows something. A new progress glides there
// over 0.2 s. Screen readers hear "Export progress" and the whole percent.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 20;

    explicit ProgressRing(double progress = 0, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    // The share of the circle the arc covers now (it lags while it glides).
    double shownArc() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
    double m_shown = 0;
    QVariantAnimation* m_glide;
};

} // namespace pal
