#include "features/decorations/deviceframe/DeviceFrameView.h"

#include <QPainter>

#include <cmath>

namespace pal {

DeviceFrameView::DeviceFrameView(DeviceFrameDefinition definition, std::optional<std::string> colorID,
                                 DeviceOrientationMode orientation, DeviceFrameRenderer::ContentPainter content,
                                 QWidget* parent)
    : QWidget(parent)
    , m_definition(std::move(definition))
    , m_colorID(std::move(colorID))
    , m_orientation(orientation)
    , m_content(std::move(content))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DeviceFrameView::setFrame(DeviceFrameDefinition definition, std::optional<std::string> colorID,
                               DeviceOrientationMode orientation)
{
    m_definition = std::move(definition);
    m_colorID = std::move(colorID);
    m_orientation = orientation;
    updateGeometry();
    update();
}

void DeviceFrameView::setContent(DeviceFrameRenderer::ContentPainter content)
{
    m_content = std::move(content);
    update();
}

void DeviceFrameView::setImages(DeviceFrameImages* images)
{
    m_images = images;
    update();
}

double DeviceFrameView::aspectRatio() const
{
    return DeviceFrameRenderer::frameAspectRatio(m_definition, m_colorID, m_orientation);
}

QRectF DeviceFrameView::frameRect() const
{
    return DeviceFrameRenderer::fittedRect(QRectF(rect()), aspectRatio());
}

int DeviceFrameView::heightForWidth(int width) const
{
    return int(std::lround(width / aspectRatio()));
}

QSize DeviceFrameView::sizeHint() const
{
    constexpr int hintHeight = 480;
    return {int(std::lround(hintHeight * aspectRatio())), hintHeight};
}

void DeviceFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DeviceFrameImages& images = m_images ? *m_images : DeviceFrameImages::shared();
    DeviceFrameRenderer::paint(painter, frameRect(), m_definition, m_colorID, m_orientation, m_content, images);
}

} // namespace pal
