#pragma once
// The 3-D phone set up for drawing: the model recentred on its bounding box under a pivot that
// poses turn and move, a camera looking along +z, three lights, and the display's material.
// It draws nothing itself; the off-screen renderer (and a live view) draw it.

#include "features/decorations/phone3d/DeviceModel3DError.h"
#include "features/decorations/phone3d/PhoneModel.h"
#include "project/ScreenMotion.h"

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector3D>

#include <array>
#include <cstddef>
#include <expected>
#include <numbers>
#include <optional>

namespace pal {

// A node's placement. Euler angles are radians, applied roll (z) first, then yaw (y), then pitch
// (x); the position comes last.
struct SceneNode {
    QVector3D eulerAngles;
    QVector3D position;

    QMatrix4x4 transform() const;
    bool operator==(const SceneNode&) const = default;
};

struct SceneCamera {
    SceneNode node{QVector3D(0, std::numbers::pi_v<float>, 0), QVector3D()}; // looks along +z; world -x is screen right
    double fieldOfView = 60; // vertical, degrees; each pose sets it
    double zNear = 0.1;
    double zFar = 1000;

    bool operator==(const SceneCamera&) const = default;
};

// Light colours are sRGB components; intensity 1000 is full strength. Omni lights do not fade
// with distance.
struct SceneLight {
    enum class Type { ambient, omni };
    Type type;
    std::array<float, 3> color;
    float intensity;
    QVector3D position;
};

class DeviceModel3DScene {
public:
    static constexpr SceneLight ambientLight{SceneLight::Type::ambient, {0.45f, 0.45f, 0.45f}, 340, QVector3D()};
    static constexpr SceneLight keyLight{SceneLight::Type::omni, {0.92f, 0.95f, 1.0f}, 1150, QVector3D(-12, 14, -18)};
    static constexpr SceneLight fillLight{SceneLight::Type::omni, {0.52f, 0.6f, 0.82f}, 700, QVector3D(12, -8, 10)};
    // Light that every physically based surface gets from all around.
    static constexpr SceneLight lightingEnvironment{SceneLight::Type::ambient, {0.06f, 0.06f, 0.06f}, 500, QVector3D()};

    // The scene of a model: fails when it has no triangles, points outside itself or has no part
    // with the display material. When several parts have it, the last one shows the screen.
    static std::expected<DeviceModel3DScene, DeviceModel3DError> create(PhoneModel model);
    // The scene of our phone.
    static std::expected<DeviceModel3DScene, DeviceModel3DError> create();

    // Display content; every other material property stays as the model has it.
    void showBlankScreen();
    void showScreenImage(const QImage& image);
    // A frame of a playing video, shown as a glossy lit screen.
    void showScreenVideo(const QImage& frame);

    // Places model and camera so that, without tilt, the model's box is as high as the fitted
    // screen frame times scale and device scale (at least 1 point) and centred on the frame's
    // centre moved by the pose's offsets. Frame and canvas in canvas points, origin top left.
    // An empty canvas, a frame without height or any size that is not a finite number changes
    // nothing.
    void applyPose(const ScreenMotionPose& pose, double deviceScale, const QRectF& screenFrame, QSizeF canvasSize);

    const PhoneModel& model() const { return m_model; }
    std::size_t screenPartIndex() const { return m_screenPart; }
    const SurfaceMaterial& screenMaterial() const { return m_model.parts[m_screenPart].material; }
    QVector3D modelSize() const { return m_modelSize; }
    const SceneNode& modelNode() const { return m_modelNode; }
    const SceneCamera& cameraNode() const { return m_camera; }

    // World position of a model point (the model recentred, then posed).
    QMatrix4x4 modelMatrix() const;
    QMatrix4x4 viewMatrix() const;
    // Vertical field of view over the canvas's aspect, between the camera's near and far planes.
    QMatrix4x4 projectionMatrix(QSizeF canvasSize) const;
    // The same between other planes: where things land on the canvas does not change, only the
    // depth range (a renderer narrows it round the model for finer depth steps).
    QMatrix4x4 projectionMatrix(QSizeF canvasSize, double zNear, double zFar) const;
    // Where a model point lands on the canvas (points, origin top left); none when it lies
    // behind the camera.
    std::optional<QPointF> canvasPoint(QVector3D modelPoint, QSizeF canvasSize) const;

private:
    DeviceModel3DScene(PhoneModel model, std::size_t screenPart);
    void clampScreenWrapModes();

    PhoneModel m_model;
    std::size_t m_screenPart = 0;
    QVector3D m_modelCentre;
    QVector3D m_modelSize;
    SceneNode m_modelNode;
    SceneCamera m_camera;
};

} // namespace pal
