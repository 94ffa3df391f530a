#pragma once
// Shows content inside a device frame, as large as fits the widget with the frame's aspect ratio,
// centred. The widget only shows: the parent decides its space and any scale.

#include "features/decorations/deviceframe/DeviceFrameRenderer.h"

#include <QWidget>

namespace pal {

class DeviceFrameView : public QWidget {
    Q_OBJECT
public:
    DeviceFrameView(DeviceFrameDefinition definition, std::optional<std::string> colorID,
                    DeviceOrientationMode orientation, DeviceFrameRenderer::ContentPainter content,
                    QWidget* parent = nullptr);

    void setFrame(DeviceFrameDefinition definition, std::optional<std::string> colorID, DeviceOrientationMode orientation);
    void setContent(DeviceFrameRenderer::ContentPainter content);
    // Pictures from elsewhere than the program's resources (for a preview of other art).
    void setImages(DeviceFrameImages* images);

    // The rectangle the frame covers in the widget now.
    QRectF frameRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double aspectRatio() const;

    DeviceFrameDefinition m_definition;
    std::optional<std::string> m_colorID;
    DeviceOrientationMode m_orientation;
    DeviceFrameRenderer::ContentPainter m_content;
    DeviceFrameImages* m_images = nullptr;
};

} // namespace pal
