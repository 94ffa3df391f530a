#include "DeviceFrameFixtures.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameRenderer.h"
#include "features/decorations/deviceframe/DeviceFrameView.h"
#include "platform/image/ImageBuffer.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace testing;
using enum DeviceOrientationMode;

const QColor contentColor(220, 30, 40);

void fillScreen(QPainter& painter, const QRectF& screen)
{
    painter.fillRect(screen, contentColor);
}

QImage paintFramed(QSize canvas, const DeviceFrameDefinition& definition, DeviceFrameImages& images,
                   DeviceOrientationMode orientation = portrait)
{
    QImage image = makeImage(canvas);
    QPainter painter(&image);
    DeviceFrameRenderer::paint(painter, QRectF(QPointF(), QSizeF(canvas)), definition, std::nullopt, orientation,
                               fillScreen, images);
    return image;
}

bool isContent(QRgb pixel)
{
    return qAlpha(pixel) == 255 && std::abs(qRed(pixel) - contentColor.red()) <= 2
        && std::abs(qGreen(pixel) - contentColor.green()) <= 2;
}

TEST(DeviceFrameLayout, FitsTheFrameAndPlacesTheScreen)
{
    const auto& generic = DeviceFrameCatalog::genericDefinition();
    const double ratio = DeviceFrameRenderer::frameAspectRatio(generic, std::nullopt, portrait);
    EXPECT_DOUBLE_EQ(ratio, 1570.0 / 2932.0);
    const QRectF upright = DeviceFrameRenderer::fittedRect(QRectF(0, 0, 1000, 1000), ratio);
    EXPECT_NEAR(upright.width(), 535.47, 0.01);
    EXPECT_DOUBLE_EQ(upright.height(), 1000);
    EXPECT_DOUBLE_EQ(upright.center().x(), 500);
    const QRectF turned = DeviceFrameRenderer::fittedRect(
        QRectF(0, 0, 1000, 1000), DeviceFrameRenderer::frameAspectRatio(generic, std::nullopt, landscapeLeft));
    EXPECT_DOUBLE_EQ(turned.width(), 1000);
    EXPECT_NEAR(turned.height(), 535.47, 0.01);
    EXPECT_DOUBLE_EQ(turned.center().y(), 500);

    const QRectF screen = DeviceFrameRenderer::contentRect(QRectF(0, 0, 1570, 2932), screenRect(generic, std::nullopt, portrait));
    EXPECT_NEAR(screen.width(), 1182, 1e-9);
    EXPECT_NEAR(screen.height(), 2544, 1e-9);
    EXPECT_NEAR(screen.center().x(), 785, 1e-9);
    EXPECT_NEAR(screen.center().y(), 1466, 1e-9);

    const DeviceFrameAsset flat{"flat", {0, 0, 1, 1}, {100, 0}};
    EXPECT_EQ(DeviceFrameRenderer::frameAspectRatio(definitionWith({colorWith("f", {{portrait, flat}})}), std::nullopt, portrait), 1.0);
}

TEST(DeviceFrameDrawing, ContentShowsThroughTheMaskUnderTheFrame)
{
    DeviceFrameFolder folder;
    const auto a = folder.add("Phone/A/B", {QSize(200, 400), QRect(20, 40, 160, 300)});
    DeviceFrameImages images(folder.root());
    const QImage image = paintFramed({200, 400}, definitionWith({colorWith("a", {{portrait, a}})}), images);
    EXPECT_TRUE(isContent(image.pixel(100, 200)));
    EXPECT_TRUE(isContent(image.pixel(21, 41)));     // the mask's square corner
    EXPECT_EQ(image.pixel(10, 200), QColor(90, 90, 90).rgba()); // the frame on top
    EXPECT_EQ(image.pixel(100, 20), QColor(90, 90, 90).rgba());
}

TEST(DeviceFrameDrawing, WithoutAMaskTheScreenIsRounded)
{
    DeviceFrameFolder folder;
    FrameFixture noMask{QSize(200, 400), QRect(20, 40, 160, 300), true, false};
    const auto a = folder.add("Tablet/A/B", noMask);
    DeviceFrameImages images(folder.root());
    // The screen rectangle is the hole grown by six pixels: 172 wide, so the corner radius is 34.4
    // for a phone and 10.3 for a tablet.
    struct Case {
        DeviceClass family;
        bool cornerShown;
    };
    for (const Case c : {Case{DeviceClass::iPhone, false}, Case{DeviceClass::iPad, true}}) {
        const QImage image = paintFramed({200, 400}, definitionWith({colorWith("a", {{portrait, a}})}, c.family), images);
        EXPECT_TRUE(isContent(image.pixel(100, 200)));
        EXPECT_EQ(isContent(image.pixel(23, 43)), c.cornerShown) << int(c.family);
        EXPECT_EQ(qAlpha(image.pixel(23, 43)), c.cornerShown ? 255 : 0) << int(c.family);
    }
}

TEST(DeviceFrameDrawing, WithoutAFramePictureAnOutlineShowsTheDevice)
{
    DeviceFrameFolder folder;
    const DeviceFrameAsset nothing{"Nothing/Here", {0.25, 0.25, 0.5, 0.5}, {100, 200}};
    const auto definition = definitionWith({colorWith("n", {{portrait, nothing}})});
    DeviceFrameImages images(folder.root());
    struct Case {
        int width;
        double radius;
        double lineWidth;
    };
    for (const Case c : {Case{400, 32, 4}, Case{100, 8, 2}}) {
        EXPECT_DOUBLE_EQ(DeviceFrameRenderer::placeholderCornerRadius(c.width), c.radius);
        EXPECT_DOUBLE_EQ(DeviceFrameRenderer::placeholderLineWidth(c.width), c.lineWidth);
        const int height = 2 * c.width;
        const QImage image = paintFramed({c.width, height}, definition, images);
        const int line = int(c.lineWidth);
        // Grey at 0.6 inside the left edge, nothing beside it, nothing in the rounded corner.
        EXPECT_NEAR(qAlpha(image.pixel(line / 2, height / 2)), 153, 2) << c.width;
        EXPECT_EQ(qAlpha(image.pixel(line + 1, height / 2)), 0) << c.width;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.width;
        EXPECT_NEAR(qAlpha(image.pixel(c.width / 2, 0)), 153, 2) << c.width;
        // Content is still drawn in the screen, rounded as a phone's.
        EXPECT_TRUE(isContent(image.pixel(c.width / 2, height / 2))) << c.width;
    }
}

TEST(DeviceFrameDrawing, ViewFitsTheFrameInItsSpace)
{
    const auto& generic = DeviceFrameCatalog::genericDefinition();
    DeviceFrameView view(generic, std::nullopt, landscapeLeft, fillScreen);
    view.resize(1000, 1000);
    EXPECT_NEAR(view.frameRect().height(), 535.47, 0.01);
    EXPECT_DOUBLE_EQ(view.frameRect().center().y(), 500);
    EXPECT_EQ(view.heightForWidth(2932), 1570);
    view.setFrame(generic, std::nullopt, portrait);
    EXPECT_NEAR(view.frameRect().width(), 535.47, 0.01);
}

} // namespace
} // namespace pal
