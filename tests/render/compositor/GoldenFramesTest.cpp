// Whole frames compared with stored pictures, so that any change in how a frame looks shows up in
// review. Each frame is also written to the screenshot folder (with the stored picture beside it
// when they differ). To store new pictures after a
// deliberate change in look, run with PAL_UPDATE_GOLDEN=1 and look at every one before committing.
#include "SamplePictures.h"

#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/camera/CameraGeometry.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "render/compositor/FrameCompositor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace pal {
namespace {

using testing::sampleCamera;
using testing::sampleDesktop;

const QSize goldenCanvas{640, 360};

CanvasSettings canvasWith(CanvasBackground background, double padding = 60, double cornerRadius = 24)
{
    CanvasSettings canvas;
    canvas.background = std::move(background);
    canvas.padding = padding;
    canvas.cornerRadius = cornerRadius;
    canvas.shadowEnabled = true;
    canvas.shadowOpacity = 0.45;
    return canvas;
}

OverlayFrame overlayOf(OverlayEffect effect, NormalizedRect frame, double cornerRadius = 18, double opacity = 1,
                       double localTime = 1)
{
    OverlayFrame overlay;
    overlay.state.overlay.frame = frame;
    overlay.state.overlay.cornerRadius = cornerRadius;
    overlay.state.overlay.duration = 4;
    overlay.state.overlay.effect = std::move(effect);
    overlay.state.effectiveOpacity = opacity;
    overlay.state.localTime = localTime;
    return overlay;
}

OverlayEffect textEffect(std::string text, double fontSize, ColorComponents background)
{
    OverlayTextStyle style;
    style.text = std::move(text);
    style.fontSize = fontSize;
    style.weight = OverlayTextWeight::bold;
    style.alignment = OverlayTextAlignment::center;
    style.textColor = {1, 1, 1, 1};
    style.backgroundColor = background;
    return {OverlayEffect::Text{style}};
}

CameraStyleInterpolator::Layer bubble(CameraShape shape, double x, double y, double size, double opacity = 1)
{
    const CameraStyle style{shape, false, x, y, size, 28};
    return {CameraGeometry::rect(style, 16.0 / 9.0), opacity};
}

// A picture file written into a folder for the background kinds that read files.
void writePicture(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    QImage picture(1600, 900, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor(250, 190, 120));
    sky.setColorAt(1, QColor(70, 110, 170));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 160));
    p.drawEllipse(QPointF(1150, 330), 120, 120);
    p.setBrush(QColor(40, 50, 80));
    p.drawRect(QRectF(0, 700, 1600, 200));
    p.end();
    picture.save(QString::fromStdString(file.string()));
}

struct Scene {
    std::string name;
    std::function<QImage(const std::filesystem::path& scratch)> render;
};

QImage solidCardScene(const std::filesystem::path& scratch)
{
    CursorSettings cursor;
    cursor.size = 1.4;
    FrameCompositor compositor(goldenCanvas, canvasWith({CanvasBackground::Solid{{0.93, 0.94, 0.96, 1}}}), cursor,
                               scratch);
    FrameInputs in;
    in.screenImage = sampleDesktop();
    in.cursor.position = QPointF(0.55, 0.5);
    in.cursor.clickPosition = QPointF(0.8, 0.16);
    in.cursor.clickRings = ClickEffectRing::rings(ClickVisualEffect::ripple, 0.25);
    in.keyboardLabel = "⇧⌘S";
    return compositor.compose(in);
}

QImage gradientTiltScene(const std::filesystem::path& scratch)
{
    CursorSettings cursor;
    cursor.size = 1.6;
    cursor.style = CursorStyleID::bubble;
    cursor.styleColor = ColorComponents{0.35, 0.2, 0.95, 1};
    FrameCompositor compositor(
        goldenCanvas, canvasWith({CanvasBackground::Gradient{{0.98, 0.62, 0.42, 1}, {0.45, 0.2, 0.62, 1}}}, 70),
        cursor, scratch);
    FrameInputs in;
    in.screenImage = sampleDesktop();
    in.screenPose.tiltX = 14;
    in.screenPose.tiltY = -20;
    in.screenPose.perspective = 0.7;
    in.cursor.position = QPointF(0.62, 0.42);
    in.cursor.cursorType = CursorType::pointingHand;
    in.cursor.trail = {{QPointF(0.5, 0.55), 0.4, 0}, {QPointF(0.56, 0.48), 0.6, 0}};
    in.keyboardLabel = "⌘Z";
    in.keyboardSettings.labelScale = 1.3;
    return compositor.compose(in);
}

QImage meshZoomScene(const std::filesystem::path& scratch)
{
    const auto mesh = BackgroundPreset::meshPresets().front().background;
    FrameCompositor compositor(goldenCanvas, canvasWith(mesh), CursorSettings{}, scratch);
    FrameInputs in;
    in.screenImage = sampleDesktop();
    in.zoom = {1.8, QPointF(0.42, 0.4), ZoomCenterSpace::source, 2.0, 0};
    ZoomState previous = in.zoom;
    previous.center = QPointF(0.4, 0.41);
    in.zoomBlurSample = {previous, 0.5};
    in.cursor.position = QPointF(0.45, 0.42);
    in.cursor.trail = {{QPointF(0.39, 0.44), 0.7, 0.8}};
    in.overlays.push_back(overlayOf(textEffect("Drag the report here", 40, {0.1, 0.1, 0.14, 0.8}),
                                    {0.06, 0.72, 0.42, 0.18}));
    in.overlays.push_back(overlayOf({OverlayEffect::Blur{0.6}}, {0.6, 0.08, 0.3, 0.3}, 24));
    return compositor.compose(in);
}

// Zoomed so far that the card's inside fills the frame: no background, shadow or corner shows.
QImage filledByZoomScene(const std::filesystem::path& scratch)
{
    FrameCompositor compositor(goldenCanvas, canvasWith({CanvasBackground::Solid{{0.9, 0.3, 0.2, 1}}}),
                               CursorSettings{}, scratch);
    FrameInputs in;
    in.screenImage = sampleDesktop();
    in.zoom = {2.6, QPointF(0.3, 0.35), ZoomCenterSpace::source, 2.0, 0};
    in.cursor.position = QPointF(0.32, 0.37);
    return compositor.compose(in);
}

QImage deviceFrameScene(const std::filesystem::path& scratch)
{
    writePicture(scratch / "media" / "backdrop.png");
    FrameCompositor compositor(goldenCanvas, canvasWith({CanvasBackground::Image{"media/backdrop.png"}}, 40),
                               CursorSettings{}, scratch);
    FrameInputs in;
    in.screenImage = sampleDesktop({590, 1280});
    in.contentAspectRatio = 590.0 / 1280.0;
    DeviceFrameSettings frame;
    frame.enabled = true;
    in.deviceFrame = DeviceFramePair{frame, DeviceClass::iPhone};
    in.cameraImage = sampleCamera();
    in.cameraMirrored = true;
    in.cameraShadowEnabled = true;
    in.cameraLayers = {bubble(CameraShape::circle, 0.82, 0.72, 0.2, 0.55),
                       bubble(CameraShape::square, 0.8, 0.7, 0.24, 0.45)};
    return compositor.compose(in);
}

QImage wallpaperHighlightScene(const std::filesystem::path& scratch)
{
    writePicture(scratch / "wallpapers" / "dunes.png");
    const SystemWallpaperLibrary wallpapers({WallpaperRoot{"test", scratch / "wallpapers"}},
                                            std::make_shared<NoWallpaperCatalog>(), scratch / "downloads");
    FrameCompositor compositor(goldenCanvas, canvasWith({CanvasBackground::Wallpaper{"test/dunes.png"}}, 50, 12),
                               CursorSettings{}, scratch, nullptr, {.wallpapers = &wallpapers});
    FrameInputs in;
    in.screenImage = sampleDesktop();
    OverlayFrame picture;
    picture.image = sampleCamera({400, 300});
    picture.state.overlay.frame = {0.08, 0.1, 0.22, 0.26};
    picture.state.overlay.cornerRadius = 30;
    picture.state.effectiveOpacity = 0.9;
    in.overlays.push_back(picture);
    in.overlays.push_back(overlayOf({OverlayEffect::Highlight{}}, {0.35, 0.3, 0.35, 0.3}, 20, 0.55));
    in.cameraImage = sampleCamera();
    in.cameraShadowEnabled = true;
    in.cameraLayers = {bubble(CameraShape::rectangle, 0.84, 0.78, 0.26)};
    return compositor.compose(in);
}

QImage fallbackTypingScene(const std::filesystem::path& scratch)
{
    FrameCompositor compositor(goldenCanvas, canvasWith({CanvasBackground::Image{"../outside.png"}}),
                               CursorSettings{}, scratch);
    FrameInputs in;
    OverlayEffect typed = textEffect("Typing reveals this line letter by letter", 44, {0.95, 0.35, 0.3, 1});
    std::get<OverlayEffect::Text>(typed.value).style.typing = OverlayTextTyping{OverlayTextTypingKind::typewriter, 2};
    OverlayFrame overlay = overlayOf(typed, {0.15, 0.35, 0.7, 0.3}, 16, 1, 1.2);
    overlay.state.entranceDuration = 0.2;
    in.overlays.push_back(overlay);
    return compositor.compose(in);
}

const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all{
        {"solid-card-cursor-badge", solidCardScene},
        {"gradient-tilted-card-vector-cursor", gradientTiltScene},
        {"mesh-zoom-blur-text-blur-overlay", meshZoomScene},
        {"solid-zoomed-card-fills-frame-cursor", filledByZoomScene},
        {"image-background-device-frame-camera-blend", deviceFrameScene},
        {"wallpaper-picture-highlight-camera", wallpaperHighlightScene},
        {"missing-image-fallback-typing-text", fallbackTypingScene},
    };
    return all;
}

void PrintTo(const Scene& scene, std::ostream* out)
{
    *out << scene.name;
}

struct Difference {
    double changedShare = 0; // pixels with a channel off by more than the step
    double meanChannel = 0;
};

Difference compare(const QImage& a, const QImage& b, int step)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 changed = 0;
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            changed += d > step;
            total += d;
        }
    }
    const double pixels = double(x.width()) * x.height();
    return {changed / pixels, total / pixels};
}

class GoldenFrames : public ::testing::TestWithParam<Scene> {};

TEST_P(GoldenFrames, LookAsStored)
{
    const Scene& scene = GetParam();
    QTemporaryDir scratch;
    const QImage frame = scene.render(scratch.path().toStdString());
    ASSERT_EQ(frame.size(), goldenCanvas);
    testing::saveScreenshot(frame, "golden-" + scene.name);

    const char* fixtures = std::getenv("PAL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const QString stored = QString::fromStdString(std::string(fixtures) + "/compositor/" + scene.name + ".png");
    if (std::getenv("PAL_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(stored).path());
        ASSERT_TRUE(frame.save(stored));
        return;
    }
    const QImage expected(stored);
    ASSERT_FALSE(expected.isNull()) << "no stored picture at " << stored.toStdString();
    ASSERT_EQ(expected.size(), frame.size());
    // Anti-aliasing and rounding may move a few edge pixels; a change in look moves many.
    const Difference difference = compare(frame, expected, 24);
    EXPECT_LT(difference.changedShare, 0.002) << scene.name;
    EXPECT_LT(difference.meanChannel, 1.0) << scene.name;
    if (difference.changedShare >= 0.002 || difference.meanChannel >= 1.0)
        testing::saveScreenshot(expected, "golden-" + scene.name + "-stored");
}

INSTANTIATE_TEST_SUITE_P(Compositor, GoldenFrames, ::testing::ValuesIn(scenes()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace pal
