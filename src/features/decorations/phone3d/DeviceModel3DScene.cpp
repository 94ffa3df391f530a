#include "features/decorations/phone3d/DeviceModel3DScene.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

QMatrix4x4 rotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return QMatrix4x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

QMatrix4x4 rotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return QMatrix4x4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

QMatrix4x4 rotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return QMatrix4x4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

QMatrix4x4 translation(QVector3D offset)
{
    QMatrix4x4 m;
    m.translate(offset);
    return m;
}

bool isWellFormed(const PhoneModel& model)
{
    if (model.vertices.empty() || model.indices.empty() || model.indices.size() % 3 != 0)
        return false;
    const auto vertexCount = model.vertices.size();
    if (std::ranges::any_of(model.indices, [&](std::uint32_t index) { return index >= vertexCount; }))
        return false;
    return std::ranges::all_of(model.parts, [&](const MeshPart& part) {
        return part.indexCount % 3 == 0 && part.firstIndex <= model.indices.size()
               && part.indexCount <= model.indices.size() - part.firstIndex;
    });
}

} // namespace

QMatrix4x4 SceneNode::transform() const
{
    return translation(position) * rotationX(eulerAngles.x()) * rotationY(eulerAngles.y()) * rotationZ(eulerAngles.z());
}

std::expected<DeviceModel3DScene, DeviceModel3DError> DeviceModel3DScene::create(PhoneModel model)
{
    if (!isWellFormed(model))
        return std::unexpected(DeviceModel3DError::invalidModel);
    for (std::size_t i = model.parts.size(); i-- > 0;)
        if (model.parts[i].material.name == displayMaterialName)
            return DeviceModel3DScene(std::move(model), i);
    return std::unexpected(DeviceModel3DError::noDisplayMaterial);
}

std::expected<DeviceModel3DScene, DeviceModel3DError> DeviceModel3DScene::create()
{
    return create(buildPhoneModel());
}

DeviceModel3DScene::DeviceModel3DScene(PhoneModel model, std::size_t screenPart)
    : m_model(std::move(model)), m_screenPart(screenPart)
{
    const ModelBounds box = m_model.bounds();
    m_modelCentre = box.centre();
    m_modelSize = box.size();
    showBlankScreen();
}

void DeviceModel3DScene::showBlankScreen()
{
    SurfaceMaterial& screen = m_model.parts[m_screenPart].material;
    screen.lightingModel = LightingModel::constant;
    screen.diffuseColor = Qt::black;
    screen.diffuseImage = {};
    screen.diffuseIntensity = 1;
    screen.emissionColor = Qt::black;
    screen.emissionImage = {};
    screen.emissionIntensity = 0;
    clampScreenWrapModes();
}

void DeviceModel3DScene::showScreenImage(const QImage& image)
{
    SurfaceMaterial& screen = m_model.parts[m_screenPart].material;
    screen.lightingModel = LightingModel::constant;
    screen.diffuseImage = image;
    screen.diffuseIntensity = 1;
    screen.emissionColor = Qt::black;
    screen.emissionImage = {};
    screen.emissionIntensity = 0;
    screen.roughness = 1;
    screen.metalness = 0;
    clampScreenWrapModes();
}

void DeviceModel3DScene::showScreenVideo(const QImage& frame)
{
    SurfaceMaterial& screen = m_model.parts[m_screenPart].material;
    screen.lightingModel = LightingModel::physicallyBased;
    screen.diffuseColor = Qt::black;
    screen.diffuseImage = {};
    screen.diffuseIntensity = 1;
    screen.emissionImage = frame;
    screen.emissionIntensity = 1;
    screen.roughness = 0.001;
    screen.metalness = 0.2;
    clampScreenWrapModes();
}

void DeviceModel3DScene::clampScreenWrapModes()
{
    m_model.parts[m_screenPart].material.clampsEdges = true;
}

void DeviceModel3DScene::applyPose(const ScreenMotionPose& pose, double deviceScale, const QRectF& screenFrame,
                                   QSizeF canvasSize)
{
    const double width = canvasSize.width(), height = canvasSize.height();
    const bool finite = std::isfinite(width) && std::isfinite(height) && std::isfinite(screenFrame.x())
                        && std::isfinite(screenFrame.y()) && std::isfinite(screenFrame.width())
                        && std::isfinite(screenFrame.height());
    if (!finite || !(width > 0) || !(height > 0) || !(screenFrame.height() > 0))
        return;
    const ScreenMotionPose p = pose.clamped();

    constexpr float degree = 0.017453292f;
    // Same turn and spin as the flat screen card of the same pose: the card's tilt and spin are given in
    // canvas terms, which this scene's camera already sees the right way round.
    m_modelNode.eulerAngles = QVector3D(float(p.tiltX) * degree, float(p.tiltY) * degree, float(p.spinZ) * degree);

    const double fieldOfView = p.perspective <= 0 ? 22.0 : 22.0 + 24.0 * std::min(p.perspective, 1.0);
    m_camera.fieldOfView = fieldOfView;

    // The model's box fitted into the frame, keeping the box's width-to-height ratio.
    QRectF fitted = screenFrame;
    const double aspect = double(m_modelSize.x()) / double(m_modelSize.y());
    if (aspect > 0) {
        if (screenFrame.width() / screenFrame.height() < aspect) {
            const double h = screenFrame.width() / aspect;
            fitted = QRectF(screenFrame.x(), screenFrame.center().y() - h / 2, screenFrame.width(), h);
        } else {
            const double w = screenFrame.height() * aspect;
            fitted = QRectF(screenFrame.center().x() - w / 2, screenFrame.y(), w, screenFrame.height());
        }
    }
    // At least one point; a device scale that is not a finite number counts as that minimum too.
    const double wanted = fitted.height() * p.scale * deviceScale;
    const double target = std::isfinite(wanted) && wanted > 1 ? wanted : 1.0;

    const double halfAngle = fieldOfView * std::numbers::pi / 360.0;
    const double distance = (double(m_modelSize.y()) * height) / (std::tan(halfAngle) * 2.0 * target);
    m_camera.node.position = QVector3D(0, 0, -float(distance));

    const double unitsPerPoint = (2.0 * distance * std::tan(halfAngle)) / height;
    const double cx = screenFrame.center().x() + p.offsetX * width;
    const double cy = screenFrame.center().y() + p.offsetY * height;
    m_modelNode.position = QVector3D(float(-(cx - width * 0.5) * unitsPerPoint), float(-(cy - height * 0.5) * unitsPerPoint), 0);
}

QMatrix4x4 DeviceModel3DScene::modelMatrix() const
{
    return m_modelNode.transform() * translation(-m_modelCentre);
}

QMatrix4x4 DeviceModel3DScene::viewMatrix() const
{
    return m_camera.node.transform().inverted();
}

QMatrix4x4 DeviceModel3DScene::projectionMatrix(QSizeF canvasSize) const
{
    return projectionMatrix(canvasSize, m_camera.zNear, m_camera.zFar);
}

QMatrix4x4 DeviceModel3DScene::projectionMatrix(QSizeF canvasSize, double zNear, double zFar) const
{
    QMatrix4x4 projection;
    projection.perspective(float(m_camera.fieldOfView), float(canvasSize.width() / canvasSize.height()), float(zNear),
                           float(zFar));
    return projection;
}

std::optional<QPointF> DeviceModel3DScene::canvasPoint(QVector3D modelPoint, QSizeF canvasSize) const
{
    const QVector4D clip = projectionMatrix(canvasSize) * viewMatrix() * modelMatrix() * QVector4D(modelPoint, 1);
    if (!(clip.w() > 0))
        return std::nullopt;
    return QPointF((clip.x() / clip.w() + 1) * 0.5 * canvasSize.width(),
                   (1 - clip.y() / clip.w()) * 0.5 * canvasSize.height());
}

} // namespace pal
