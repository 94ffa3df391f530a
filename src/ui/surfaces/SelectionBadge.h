#pragma once

#include <QPointF>
#include <QWidget>

class QPainter;

namespace pal {

// The round check mark on a selected tile or row: accent-gradient disc, white check, accent glow.
void paintSelectionBadge(QPainter& painter, QPointF centre, qreal size);

// The badge as a widget; the widget is larger than the badge by the glow's reach on each side.
class SelectionBadge : public QWidget {
    Q_OBJECT
public:
    explicit SelectionBadge(qreal size, QWidget* parent = nullptr);

    qreal badgeSize() const { return size_; }
    static int glowMargin();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

}  // namespace pal
