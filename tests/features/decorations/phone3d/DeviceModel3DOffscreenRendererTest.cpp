#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"

#include "platform/image/ImageBuffer.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace pal {
namespace {

const QColor topLeft(220, 40, 40), topRight(40, 200, 60), bottomLeft(40, 60, 220), bottomRight(230, 210, 40);
const QColor middle(120, 80, 200);

// Four coloured quarters with a patch in the middle, so orientation and placement show.
QImage quarteredScreen(QSize size = QSize(300, 640))
{
    QImage image = makeImage(size);
    QPainter p(&image);
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w / 2, h / 2, topLeft);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, topRight);
    p.fillRect(0, h / 2, w / 2, h - h / 2, bottomLeft);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, bottomRight);
    p.fillRect(QRect(w * 3 / 8, h * 3 / 8, w / 4, h / 4), middle);
    return image;
}

std::unique_ptr<DeviceModel3DOffscreenRenderer> makeRenderer(QSizeF canvas)
{
    auto renderer = DeviceModel3DOffscreenRenderer::create(canvas);
    EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : deviceModel3DErrorDescription(renderer.error()).data());
    return renderer ? std::move(*renderer) : nullptr;
}

// The model point of the display at (u, v), 0...1 from the top left of the screen picture.
QVector3D displayPoint(const DeviceModel3DScene& scene, double u, double v)
{
    const PhoneModel& model = scene.model();
    const MeshPart& part = model.parts[scene.screenPartIndex()];
    QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (std::uint32_t i = part.firstIndex; i < part.firstIndex + part.indexCount; ++i) {
        const QVector3D p = model.vertices[model.indices[i]].position;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    // Seen from the front, the screen's left is the model's +x.
    return QVector3D(float(high.x() - u * (high.x() - low.x())), float(high.y() - v * (high.y() - low.y())), low.z());
}

QColor colourAt(const QImage& image, QPointF canvasPoint)
{
    return image.pixelColor(int(std::floor(canvasPoint.x())), int(std::floor(canvasPoint.y())));
}

bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::string describe(const QColor& c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ","
           + std::to_string(c.alpha());
}

// The smallest rectangle holding every pixel with any alpha.
QRect opaqueBounds(const QImage& image)
{
    const ConstPixelView pixels = pixelView(image);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            if (row[x * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(DeviceModel3DOffscreenRenderer, CanvasesWithoutAreaOrTooLargeGiveNoRenderer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const QSizeF canvas : {QSizeF(0, 1080), QSizeF(1920, 0), QSizeF(-640, 360), QSizeF(nan, 360), QSizeF(640, inf),
                                QSizeF(200000, 100)}) {
        const auto renderer = DeviceModel3DOffscreenRenderer::create(canvas);
        ASSERT_FALSE(renderer.has_value()) << canvas.width() << " x " << canvas.height();
        EXPECT_EQ(renderer.error(), DeviceModel3DError::invalidCanvasSize);
    }
}

TEST(DeviceModel3DOffscreenRenderer, FractionalCanvasesRenderToWholePixels)
{
    const struct {
        QSizeF canvas;
        QSize pixels;
    } cases[] = {{{1919.5, 1080.4}, {1920, 1080}}, {{2.5, 3.5}, {3, 4}}, {{0.4, 10.6}, {1, 11}}};
    for (const auto& c : cases) {
        const auto renderer = makeRenderer(c.canvas);
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->pixelSize(), c.pixels);
        const auto image = renderer->render(quarteredScreen(), ScreenMotionPose{}, 1,
                                            QRectF(QPointF(0, 0), c.canvas));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), c.pixels);
        EXPECT_EQ(image->format(), imageFormat);
    }
}

TEST(DeviceModel3DOffscreenRenderer, ScreenFillsTheDisplayUprightAndTheRestIsClear)
{
    const QSizeF canvas(640, 360);
    const auto renderer = makeRenderer(canvas);
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->hasPreparedScene());
    EXPECT_EQ(renderer->passCount(), 0u);

    const auto image = renderer->render(quarteredScreen(), ScreenMotionPose{}, 1, QRectF(220, 20, 200, 320));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->size(), QSize(640, 360));
    // The first frame draws a warm-up pass, then the real one.
    EXPECT_TRUE(renderer->hasPreparedScene());
    EXPECT_EQ(renderer->passCount(), 2u);

    const DeviceModel3DScene& scene = renderer->scene();
    const struct {
        double u, v;
        QColor colour;
    } spots[] = {{0.5, 0.5, middle},      {0.15, 0.2, topLeft},      {0.85, 0.2, topRight},
                 {0.15, 0.85, bottomLeft}, {0.85, 0.85, bottomRight}};
    for (const auto& spot : spots) {
        const QColor seen = colourAt(*image, scene.canvasPoint(displayPoint(scene, spot.u, spot.v), canvas).value());
        EXPECT_TRUE(near(seen, spot.colour)) << spot.u << ", " << spot.v << ": " << describe(seen);
    }

    // Transparent everywhere but the phone, which stands upright in the frame's middle.
    const QRect phone = opaqueBounds(*image);
    EXPECT_NEAR(phone.center().x(), 320, 2);
    EXPECT_NEAR(phone.center().y(), 180, 2);
    EXPECT_GT(phone.height(), phone.width() * 2);
    for (const QPoint corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 359), QPoint(639, 359)})
        EXPECT_EQ(image->pixelColor(corner).alpha(), 0);
    // Premultiplied: no colour channel above alpha, also on the anti-aliased edge.
    const ConstPixelView pixels = pixelView(*image);
    int partlyCovered = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* px = pixels.row(y) + x * 4;
            ASSERT_LE(std::max({px[0], px[1], px[2]}), px[3]) << x << ", " << y;
            partlyCovered += px[3] > 0 && px[3] < 255;
        }
    }
    EXPECT_GT(partlyCovered, 100); // the outline is smoothed

    ASSERT_TRUE(renderer->render(quarteredScreen(), ScreenMotionPose{}, 1, QRectF(220, 20, 200, 320)).has_value());
    EXPECT_EQ(renderer->passCount(), 3u);
}

TEST(DeviceModel3DOffscreenRenderer, PhoneTakesTheSizeAndPlaceOfThePose)
{
    const QSizeF canvas(1280, 720);
    const auto renderer = makeRenderer(canvas);
    ASSERT_TRUE(renderer);
    const QRectF frame(440, 60, 400, 600);
    const struct {
        ScreenMotionPose pose;
        double deviceScale;
        double height;
        QPointF centre;
    } cases[] = {
        {{}, 1, 600, {640, 360}},
        {{.scale = 0.5, .offsetX = 0.25}, 1, 300, {960, 360}},
        {{.offsetX = -0.1, .offsetY = 0.1}, 0.8, 480, {512, 432}},
    };
    for (const auto& c : cases) {
        const auto image = renderer->render(quarteredScreen(), c.pose, c.deviceScale, frame);
        ASSERT_TRUE(image.has_value());
        const QRectF phone = QRectF(opaqueBounds(*image));
        // The box's middle plane gets the height; the phone's front is nearer and a little taller.
        EXPECT_GT(phone.height(), c.height) << c.height;
        EXPECT_LT(phone.height(), c.height * 1.04) << c.height;
        EXPECT_NEAR(phone.center().x(), c.centre.x(), 2) << c.height;
        EXPECT_NEAR(phone.center().y(), c.centre.y(), 2) << c.height;
    }

    // A frame beside the canvas puts the phone off it: a clear image.
    const auto offCanvas = renderer->render(quarteredScreen(), {}, 1, QRectF(2000, 60, 400, 600));
    ASSERT_TRUE(offCanvas.has_value());
    EXPECT_TRUE(opaqueBounds(*offCanvas).isNull());

    // Tilted back, the top edge is further away and looks narrower than the bottom edge.
    const auto image = renderer->render(quarteredScreen(), {.tiltX = 40}, 1, frame);
    ASSERT_TRUE(image.has_value());
    const QRect phone = opaqueBounds(*image);
    const auto rowWidth = [&](int y) {
        int first = -1, last = -1;
        for (int x = 0; x < image->width(); ++x) {
            if (image->pixelColor(x, y).alpha() == 255) {
                last = x;
                if (first < 0)
                    first = x;
            }
        }
        return last - first;
    };
    EXPECT_LT(rowWidth(phone.top() + phone.height() / 5), rowWidth(phone.bottom() - phone.height() / 5) - 10);
}

TEST(DeviceModel3DOffscreenRenderer, NewScreenContentShowsEveryFrame)
{
    const QSizeF canvas(320, 240);
    const auto renderer = makeRenderer(canvas);
    ASSERT_TRUE(renderer);
    const QRectF frame(80, 20, 160, 200);
    const auto middleColour = [&](const QImage& screen) {
        const auto image = renderer->render(screen, ScreenMotionPose{}, 1, frame);
        EXPECT_TRUE(image.has_value());
        const DeviceModel3DScene& scene = renderer->scene();
        return image ? colourAt(*image, scene.canvasPoint(displayPoint(scene, 0.5, 0.5), canvas).value()) : QColor();
    };
    QImage first = makeImage(QSize(100, 200));
    first.fill(QColor(200, 30, 30));
    QImage second = makeImage(QSize(100, 200));
    second.fill(QColor(30, 30, 200));
    EXPECT_TRUE(near(middleColour(first), QColor(200, 30, 30)));
    EXPECT_TRUE(near(middleColour(second), QColor(30, 30, 200)));
    // The same picture changed in place is new content too.
    first.fill(QColor(30, 200, 30));
    EXPECT_TRUE(near(middleColour(first), QColor(30, 200, 30)));
    EXPECT_TRUE(near(middleColour(second), QColor(30, 30, 200)));
    // A picture of another size and format.
    QImage rgb(QSize(50, 70), QImage::Format_RGB888);
    rgb.fill(QColor(250, 250, 250));
    EXPECT_TRUE(near(middleColour(rgb), QColor(250, 250, 250)));

    const auto none = renderer->render(QImage(), ScreenMotionPose{}, 1, frame);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), DeviceModel3DError::noScreenImage);
}

TEST(DeviceModel3DOffscreenRenderer, FramesTheCallerHoldsAreNeverOverwritten)
{
    const QSizeF canvas(400, 200);
    const auto renderer = makeRenderer(canvas);
    ASSERT_TRUE(renderer);
    const ScreenMotionPose left{.scale = 0.5, .offsetX = -0.3}, right{.scale = 0.5, .offsetX = 0.3};
    const QRectF frame(100, 0, 200, 200);
    const QImage screen = quarteredScreen();

    auto first = renderer->render(screen, left, 1, frame);
    ASSERT_TRUE(first.has_value());
    const QImage firstCopy = first->copy();
    auto second = renderer->render(screen, right, 1, frame);
    ASSERT_TRUE(second.has_value());
    const QImage secondCopy = second->copy();
    EXPECT_EQ(*first, firstCopy);
    EXPECT_LT(opaqueBounds(*first).right(), 200);
    EXPECT_GT(opaqueBounds(*second).left(), 200);

    // Once let go, an image is reused: the phone it held must be gone from the next frame.
    first = std::unexpected(DeviceModel3DError::renderFailed);
    for (int i = 0; i < 3; ++i) {
        const auto again = renderer->render(screen, right, 1, frame);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, secondCopy) << i;
    }
    EXPECT_EQ(*second, secondCopy);
}

TEST(DeviceModel3DOffscreenRenderer, RenderersWorkOnAnyThreadAndSideBySide)
{
    const QSizeF canvas(480, 270);
    const QRectF frame(160, 15, 160, 240);
    const QImage screen = quarteredScreen();
    const ScreenMotionPose turned{.tiltY = 30, .spinZ = 12};
    const auto reference = makeRenderer(canvas);
    ASSERT_TRUE(reference);
    const QImage expectedUpright = reference->render(screen, ScreenMotionPose{}, 1, frame).value().copy();
    const QImage expectedTurned = reference->render(screen, turned, 1, frame).value().copy();

    // One renderer made here and used on another thread, one made and used there, at the same time.
    auto madeHere = makeRenderer(canvas);
    ASSERT_TRUE(madeHere);
    bool sameHere = true, sameThere = true;
    std::thread first([&] {
        for (int i = 0; i < 4; ++i) {
            const auto image = madeHere->render(screen, i % 2 ? turned : ScreenMotionPose{}, 1, frame);
            sameHere = sameHere && image && *image == (i % 2 ? expectedTurned : expectedUpright);
        }
    });
    std::thread second([&] {
        const auto madeThere = DeviceModel3DOffscreenRenderer::create(canvas);
        sameThere = madeThere.has_value();
        for (int i = 0; sameThere && i < 4; ++i) {
            const auto image = (*madeThere)->render(screen, i % 2 ? ScreenMotionPose{} : turned, 1, frame);
            sameThere = image && *image == (i % 2 ? expectedUpright : expectedTurned);
        }
    });
    first.join();
    second.join();
    EXPECT_TRUE(sameHere);
    EXPECT_TRUE(sameThere);
    // And back on this thread.
    EXPECT_EQ(madeHere->render(screen, turned, 1, frame).value(), expectedTurned);
}

TEST(DeviceModel3DOffscreenRenderer, WithoutEglThereIsNoRendererAndTheLogSaysWhy)
{
    const auto runProbe = [](const QProcessEnvironment& environment) {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PHONE3D_PROBE), {});
        EXPECT_TRUE(probe.waitForFinished(60000));
        return std::pair{QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                         QString::fromUtf8(probe.readAllStandardError())};
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    EXPECT_EQ(runProbe(environment).first, "rendered");

    // No EGL vendor library at all, as on a system without Mesa's EGL.
    environment.insert("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json");
    const auto [out, log] = runProbe(environment);
    EXPECT_EQ(out.toStdString(), deviceModel3DErrorDescription(DeviceModel3DError::graphicsUnavailable));
    EXPECT_TRUE(log.contains("3-D phone renderer is unavailable")) << log.toStdString();
    EXPECT_TRUE(log.contains("EGL")) << log.toStdString();
}

} // namespace
} // namespace pal
