#include "features/decorations/phone3d/DeviceModel3DScene.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pal {
namespace {

DeviceModel3DScene phoneScene()
{
    auto scene = DeviceModel3DScene::create();
    EXPECT_TRUE(scene.has_value());
    return std::move(*scene);
}

// The canvas rectangle covered by the model's box cut through its centre (z = centre), which the
// pose sizes and places.
QRectF centrePlaneBox(const DeviceModel3DScene& scene, QSizeF canvas)
{
    const ModelBounds box = scene.model().bounds();
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const float x : {box.min.x(), box.max.x()}) {
        for (const float y : {box.min.y(), box.max.y()}) {
            const QPointF p = scene.canvasPoint(QVector3D(x, y, box.centre().z()), canvas).value();
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The canvas extent of the whole box (all eight corners).
QSizeF projectedExtent(const DeviceModel3DScene& scene, QSizeF canvas)
{
    const ModelBounds box = scene.model().bounds();
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D point((corner & 1) ? box.max.x() : box.min.x(), (corner & 2) ? box.max.y() : box.min.y(),
                              (corner & 4) ? box.max.z() : box.min.z());
        const QPointF p = scene.canvasPoint(point, canvas).value();
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QSizeF(right - left, bottom - top);
}

ScreenMotionPose pose(double scale, double offsetX = 0, double offsetY = 0, double perspective = 0.5)
{
    return {.perspective = perspective, .scale = scale, .offsetX = offsetX, .offsetY = offsetY};
}

TEST(DeviceModel3DScene, FieldOfViewFollowsPerspective)
{
    DeviceModel3DScene scene = phoneScene();
    const struct {
        double perspective;
        double degrees;
    } cases[] = {{0, 22}, {0.5, 34}, {1, 46}, {3, 46}, {-1, 22}, {std::numeric_limits<double>::quiet_NaN(), 22}};
    for (const auto& c : cases) {
        scene.applyPose(pose(1, 0, 0, c.perspective), 1, QRectF(660, 40, 600, 1000), QSizeF(1920, 1080));
        EXPECT_DOUBLE_EQ(scene.cameraNode().fieldOfView, c.degrees) << c.perspective;
    }
}

TEST(DeviceModel3DScene, UprightPhoneIsSizedAndPlacedOnTheFrame)
{
    DeviceModel3DScene scene = phoneScene();
    const double aspect = double(scene.modelSize().x()) / double(scene.modelSize().y());
    ASSERT_GT(aspect, 0.4);
    ASSERT_LT(aspect, 0.55);
    const QSizeF hd(1920, 1080);
    const struct {
        const char* name;
        QSizeF canvas;
        QRectF frame;
        ScreenMotionPose pose;
        double deviceScale;
        double height; // expected t
        QPointF centre;
    } cases[] = {
        // A frame wider than the phone: the phone fills its height.
        {"wide frame", hd, QRectF(560, 40, 800, 1000), pose(1), 1, 1000, {960, 540}},
        // A frame narrower than the phone: the phone fills its width.
        {"narrow frame", hd, QRectF(860, 140, 200, 800), pose(1), 1, 200 / aspect, {960, 540}},
        {"device scale", hd, QRectF(560, 40, 800, 1000), pose(1), 0.5, 500, {960, 540}},
        {"scale 4 acts as 2", hd, QRectF(710, 290, 500, 500), pose(4), 1, 1000, {960, 540}},
        {"scale 0.1 acts as 0.5", hd, QRectF(710, 290, 500, 500), pose(0.1), 1, 250, {960, 540}},
        {"tiny frame keeps one point", hd, QRectF(100, 100, 0.01, 0.01), pose(0.5), 0.1, 1, {100.005, 100.005}},
        {"device scale not a number", hd, QRectF(560, 40, 800, 1000), pose(1), std::nan(""), 1, {960, 540}},
        {"off-centre frame", hd, QRectF(100, 200, 400, 600), pose(1), 1, 600, {300, 500}},
        {"offset right by half the width", hd, QRectF(560, 40, 800, 1000), pose(1, 0.5, 0), 1, 1000, {1920, 540}},
        {"offset down by half the height", hd, QRectF(560, 40, 800, 1000), pose(1, 0, 0.5), 1, 1000, {960, 1080}},
        {"offsets limited to a half", hd, QRectF(560, 40, 800, 1000), pose(1, -2, 0.7), 1, 1000, {0, 1080}},
        {"wide angle", hd, QRectF(560, 40, 800, 1000), pose(1, 0.1, -0.2, 1), 1, 1000, {1152, 324}},
        {"portrait canvas", QSizeF(1080, 1920), QRectF(90, 160, 900, 1600), pose(0.8), 1.25, 1600, {540, 960}},
    };
    for (const auto& c : cases) {
        scene.applyPose(c.pose, c.deviceScale, c.frame, c.canvas);
        const QRectF box = centrePlaneBox(scene, c.canvas);
        EXPECT_NEAR(box.height(), c.height, 1e-3 * std::max(c.height, 1.0)) << c.name;
        EXPECT_NEAR(box.center().x(), c.centre.x(), 0.05) << c.name;
        EXPECT_NEAR(box.center().y(), c.centre.y(), 0.05) << c.name;
        EXPECT_NEAR(box.width() / box.height(), aspect, 1e-3) << c.name;
    }
}

TEST(DeviceModel3DScene, SpinHappensBeforeTilt)
{
    // Turned a quarter in the canvas plane and then tilted back about the horizontal axis, the
    // phone lies across the canvas at full length and only its width is foreshortened. Tilting
    // first and spinning after would shorten the length instead.
    DeviceModel3DScene scene = phoneScene();
    const QSizeF canvas(1920, 1080);
    ScreenMotionPose p{.tiltX = 60, .spinZ = 90, .perspective = 0};
    scene.applyPose(p, 1, QRectF(560, 40, 800, 1000), canvas);
    const QSizeF extent = projectedExtent(scene, canvas);
    const double width = 1000 * double(scene.modelSize().x()) / double(scene.modelSize().y());
    // Perspective makes the nearer side of the tilted phone a little larger.
    EXPECT_GT(extent.width(), 980);
    EXPECT_LT(extent.width(), 1120);
    EXPECT_LT(extent.height(), width * 0.75);
    EXPECT_GT(extent.height(), width * 0.4);

    // A positive spin turns the phone's top towards the right of the canvas, as it turns the flat card's.
    p.tiltX = 0;
    scene.applyPose(p, 1, QRectF(560, 40, 800, 1000), canvas);
    const ModelBounds box = scene.model().bounds();
    const QPointF top = scene.canvasPoint(QVector3D(box.centre().x(), box.max.y(), box.centre().z()), canvas).value();
    EXPECT_NEAR(top.x(), 960 + 500, 1);
    EXPECT_NEAR(top.y(), 540, 1);

    // A positive turn about the vertical axis moves the right edge away, as it does the flat card's:
    // the right edge looks shorter than the left.
    scene.applyPose(ScreenMotionPose{.tiltY = 30, .perspective = 1}, 1, QRectF(560, 40, 800, 1000), canvas);
    struct Edge {
        double x;
        double height;
    };
    const auto edge = [&](float x) {
        const QPointF upper = scene.canvasPoint(QVector3D(x, box.max.y(), box.min.z()), canvas).value();
        const QPointF lower = scene.canvasPoint(QVector3D(x, box.min.y(), box.min.z()), canvas).value();
        return Edge{upper.x(), lower.y() - upper.y()};
    };
    auto left = edge(box.min.x());
    auto right = edge(box.max.x());
    if (left.x > right.x)
        std::swap(left, right);
    EXPECT_LT(right.height, left.height);
}

TEST(DeviceModel3DScene, EmptyCanvasOrFrameKeepsThePreviousPose)
{
    DeviceModel3DScene scene = phoneScene();
    const ScreenMotionPose tilted{.tiltX = 20, .spinZ = 10, .scale = 1.2, .offsetX = 0.1, .offsetY = 0.1};
    scene.applyPose(tilted, 1, QRectF(560, 40, 800, 1000), QSizeF(1920, 1080));
    const SceneNode model = scene.modelNode();
    const SceneCamera camera = scene.cameraNode();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QSizeF canvas;
        QRectF frame;
    } cases[] = {
        {QSizeF(0, 1080), QRectF(0, 0, 100, 100)},
        {QSizeF(1920, 0), QRectF(0, 0, 100, 100)},
        {QSizeF(-10, 1080), QRectF(0, 0, 100, 100)},
        {QSizeF(nan, 1080), QRectF(0, 0, 100, 100)},
        {QSizeF(1920, 1080), QRectF(0, 0, 100, 0)},
        {QSizeF(1920, 1080), QRectF(0, 0, 100, -5)},
        {QSizeF(1920, 1080), QRectF(nan, 0, 100, 100)},
        {QSizeF(1920, std::numeric_limits<double>::infinity()), QRectF(0, 0, 100, 100)},
    };
    for (const auto& c : cases) {
        scene.applyPose(pose(0.5, -0.3, 0.2, 1), 2, c.frame, c.canvas);
        EXPECT_EQ(scene.modelNode(), model) << c.canvas.width() << " x " << c.canvas.height();
        EXPECT_EQ(scene.cameraNode(), camera) << c.canvas.width() << " x " << c.canvas.height();
    }
}

PhoneModel triangleModel(std::initializer_list<const char*> materialNames)
{
    PhoneModel model;
    for (const char* name : materialNames) {
        const auto first = std::uint32_t(model.indices.size());
        const auto base = std::uint32_t(model.vertices.size());
        for (const QVector3D p : {QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 2, 0)})
            model.vertices.push_back({p, QVector3D(0, 0, -1), {}});
        model.indices.insert(model.indices.end(), {base, base + 1, base + 2});
        SurfaceMaterial material;
        material.name = name;
        material.roughness = 0.3;
        material.studioReflection = 0.7;
        model.parts.push_back({name, material, first, 3, false});
    }
    return model;
}

TEST(DeviceModel3DScene, ModelsWithoutADisplayOrWithBrokenIndicesAreRefused)
{
    const std::string display(displayMaterialName);
    PhoneModel outOfRange = triangleModel({display.c_str()});
    outOfRange.indices[1] = 99;
    PhoneModel partPastTheEnd = triangleModel({display.c_str()});
    partPastTheEnd.parts[0].indexCount = 6;
    PhoneModel unevenPart = triangleModel({display.c_str()});
    unevenPart.parts[0].indexCount = 2;
    const struct {
        const char* name;
        PhoneModel model;
        DeviceModel3DError error;
    } cases[] = {
        {"no display material", triangleModel({"frame", "glass"}), DeviceModel3DError::noDisplayMaterial},
        {"no triangles", PhoneModel{}, DeviceModel3DError::invalidModel},
        {"index out of range", outOfRange, DeviceModel3DError::invalidModel},
        {"part past the end", partPastTheEnd, DeviceModel3DError::invalidModel},
        {"part of two indices", unevenPart, DeviceModel3DError::invalidModel},
    };
    for (const auto& c : cases) {
        const auto scene = DeviceModel3DScene::create(c.model);
        ASSERT_FALSE(scene.has_value()) << c.name;
        EXPECT_EQ(scene.error(), c.error) << c.name;
        EXPECT_FALSE(deviceModel3DErrorDescription(c.error).empty());
    }
    EXPECT_TRUE(DeviceModel3DScene::create(triangleModel({"frame", display.c_str()})).has_value());
}

TEST(DeviceModel3DScene, OnlyTheLastPartWithTheDisplayMaterialShowsTheScreen)
{
    const std::string display(displayMaterialName);
    auto scene = DeviceModel3DScene::create(triangleModel({display.c_str(), "frame", display.c_str()}));
    ASSERT_TRUE(scene.has_value());
    EXPECT_EQ(scene->screenPartIndex(), 2u);
    const SurfaceMaterial untouched = triangleModel({display.c_str()}).parts[0].material;

    QImage picture(4, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    scene->showScreenImage(picture);
    EXPECT_EQ(scene->model().parts[2].material.diffuseImage, picture);
    EXPECT_EQ(scene->model().parts[0].material, untouched);
}

TEST(DeviceModel3DScene, DisplayStatesSetOnlyTheirOwnProperties)
{
    DeviceModel3DScene scene = phoneScene();
    QImage picture(4, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    QImage frame(4, 8, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::blue);
    const SurfaceMaterial original = scene.screenMaterial();

    // A new scene starts blank: black, unlit, nothing emitted.
    EXPECT_EQ(original.lightingModel, LightingModel::constant);
    EXPECT_EQ(original.diffuseColor, QColor(Qt::black));
    EXPECT_TRUE(original.diffuseImage.isNull());
    EXPECT_EQ(original.emissionIntensity, 0);
    EXPECT_TRUE(original.clampsEdges);

    scene.showScreenVideo(frame);
    const SurfaceMaterial video = scene.screenMaterial();
    EXPECT_EQ(video.lightingModel, LightingModel::physicallyBased);
    EXPECT_EQ(video.diffuseColor, QColor(Qt::black));
    EXPECT_TRUE(video.diffuseImage.isNull());
    EXPECT_EQ(video.emissionImage, frame);
    EXPECT_EQ(video.emissionIntensity, 1);
    EXPECT_EQ(video.roughness, 0.001);
    EXPECT_EQ(video.metalness, 0.2);

    scene.showScreenImage(picture);
    const SurfaceMaterial image = scene.screenMaterial();
    EXPECT_EQ(image.lightingModel, LightingModel::constant);
    EXPECT_EQ(image.diffuseImage, picture);
    EXPECT_EQ(image.diffuseIntensity, 1);
    EXPECT_TRUE(image.emissionImage.isNull());
    EXPECT_EQ(image.emissionColor, QColor(Qt::black));
    EXPECT_EQ(image.emissionIntensity, 0);
    EXPECT_EQ(image.roughness, 1);
    EXPECT_EQ(image.metalness, 0);

    // Blank keeps roughness and metalness as the last state left them.
    scene.showBlankScreen();
    const SurfaceMaterial blank = scene.screenMaterial();
    EXPECT_TRUE(blank.diffuseImage.isNull());
    EXPECT_EQ(blank.diffuseColor, QColor(Qt::black));
    EXPECT_EQ(blank.roughness, 1);
    EXPECT_EQ(blank.metalness, 0);

    for (const SurfaceMaterial& state : {video, image, blank}) {
        EXPECT_EQ(state.name, original.name);
        EXPECT_EQ(state.studioReflection, original.studioReflection);
        EXPECT_TRUE(state.clampsEdges);
    }
}

} // namespace
} // namespace pal
