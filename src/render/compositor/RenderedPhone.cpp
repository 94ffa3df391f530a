#include "render/compositor/RenderedPhone.h"

#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"

namespace pal {

std::unique_ptr<RenderedPhone> RenderedPhone::create(QSize canvasSize, double deviceScale)
{
    auto renderer = DeviceModel3DOffscreenRenderer::create(QSizeF(canvasSize));
    if (!renderer)
        return nullptr;
    return std::unique_ptr<RenderedPhone>(new RenderedPhone(std::move(*renderer), deviceScale));
}

RenderedPhone::RenderedPhone(std::unique_ptr<DeviceModel3DOffscreenRenderer> renderer, double deviceScale)
    : m_renderer(std::move(renderer))
    , m_deviceScale(deviceScale)
{
}

RenderedPhone::~RenderedPhone() = default;

std::optional<QImage> RenderedPhone::render(const QImage& screenImage, const ScreenMotionPose& pose,
                                            const QRectF& contentRect)
{
    auto image = m_renderer->render(screenImage, pose, m_deviceScale, contentRect);
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

} // namespace pal
