#include "recorder/CameraPreviewView.h"

#include "capture/engines/CameraPreviewController.h"

#include <QPainter>

namespace pal {

CameraPreviewView::CameraPreviewView(CameraPreviewController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(controller, &CameraPreviewController::pictureChanged, this, qOverload<>(&QWidget::update));
}

void CameraPreviewView::paintEvent(QPaintEvent*)
{
    if (!m_controller || m_controller->picture().isNull())
        return;
    const QImage& picture = m_controller->picture();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Aspect fill: scale until both sides cover the view, centre, and let the rest fall outside.
    const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, picture);
}

} // namespace pal
