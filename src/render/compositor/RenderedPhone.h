#pragma once
// The 3-D phone as the device a frame shows in place of the flat card: the off-screen renderer of
// one canvas size, with the device frame's scale. One per compositor, so one per thread.

#include "render/compositor/PosedDeviceModel.h"

#include <QSize>

#include <memory>

namespace pal {

class DeviceModel3DOffscreenRenderer;

class RenderedPhone final : public PosedDeviceModel {
public:
    // Nothing where the renderer can't be made (no OpenGL ES through EGL, a canvas it can't hold);
    // the renderer logs why, and frames then show the flat card.
    static std::unique_ptr<RenderedPhone> create(QSize canvasSize, double deviceScale);
    ~RenderedPhone() override;

    // Nothing when the pass fails; the picture is the renderer's and is reused two frames later.
    std::optional<QImage> render(const QImage& screenImage, const ScreenMotionPose& pose,
                                 const QRectF& contentRect) override;

private:
    RenderedPhone(std::unique_ptr<DeviceModel3DOffscreenRenderer> renderer, double deviceScale);

    std::unique_ptr<DeviceModel3DOffscreenRenderer> m_renderer;
    double m_deviceScale = 1;
};

} // namespace pal
