#pragma once
// Shows the camera preview's picture, filling the view and cropping what overflows (the picture is
// already mirrored). Shows nothing while there is no picture.

#include <QPointer>
#include <QWidget>

namespace pal {

class CameraPreviewController;

class CameraPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewView(CameraPreviewController* controller, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CameraPreviewController> m_controller;
};

} // namespace pal
