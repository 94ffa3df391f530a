#pragma once
// The application's mark: a rounded square in the accent gradient holding a white ring around a
// white dot, the sign of recording. Drawn, not loaded, so it is crisp at every size and ratio.

#include <QWidget>

class QPainter;

namespace pal {

void paintAppMark(QPainter& painter, const QRectF& rect);

class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(qreal size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pal
