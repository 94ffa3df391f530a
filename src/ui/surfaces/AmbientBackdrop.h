#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace pal {

// The near-black background of whole screens, lit violet from the top-left and bottom-right.
void paintAmbientBackdrop(QPainter& painter, const QRectF& rect);

// The backdrop as a widget that screens lay their content on.
class AmbientBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit AmbientBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pal
