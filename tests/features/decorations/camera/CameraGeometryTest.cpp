#include "features/decorations/camera/CameraGeometry.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

CameraStyle style(CameraShape shape, double size, double cornerRadius = 12, bool fullScreen = false, double x = 0.8,
                  double y = 0.7)
{
    CameraStyle s;
    s.shape = shape;
    s.isFullScreen = fullScreen;
    s.centerX = x;
    s.centerY = y;
    s.sizeFraction = size;
    s.cornerRadius = cornerRadius;
    return s;
}

TEST(CameraGeometry, BubbleSizeInPointsAndCorner)
{
    struct Case {
        const char* name;
        CameraStyle style;
        double canvasWidth;
        double canvasHeight;
        double widthPoints;
        double heightPoints;
        double cornerRadiusPoints; // on the reference canvas
    };
    const Case cases[] = {
        {"square on 16:9", style(CameraShape::square, 0.2, 12), 1920, 1080, 384, 384, 12},
        {"rectangle on 16:9 is 16:9", style(CameraShape::rectangle, 0.2, 30), 1920, 1080, 384, 216, 30},
        {"circle on 1:1 is round whatever its corner", style(CameraShape::circle, 0.2, 5), 1080, 1080, 216, 216, 108},
        {"circle on 16:9", style(CameraShape::circle, 0.2, 5), 1920, 1080, 384, 384, 192},
        {"circle on 9:16", style(CameraShape::circle, 0.5, 5), 1080, 1920, 540, 540, 151.875},
        {"full screen ignores shape and size", style(CameraShape::circle, 0.2, 40, true), 1920, 1080, 1920, 1080, 0},
    };
    for (const auto& c : cases) {
        const auto r = CameraGeometry::rect(c.style, c.canvasWidth / c.canvasHeight);
        EXPECT_NEAR(r.widthFraction * c.canvasWidth, c.widthPoints, 1e-9) << c.name;
        EXPECT_NEAR(r.heightFraction * c.canvasHeight, c.heightPoints, 1e-9) << c.name;
        EXPECT_NEAR(r.cornerRadiusPoints, c.cornerRadiusPoints, 1e-9) << c.name;
    }
}

TEST(CameraGeometry, FullScreenCoversTheCanvasAndOtherValuesPassUnclamped)
{
    EXPECT_EQ(CameraGeometry::rect(style(CameraShape::circle, 0.3, 20, true), 16.0 / 9.0),
              (CameraGeometry::Rect{1, 1, 0.5, 0.5, 0}));

    const auto outside = CameraGeometry::rect(style(CameraShape::square, 1.4, 12, false, -0.2, 1.3), 1.0);
    EXPECT_EQ(outside, (CameraGeometry::Rect{1.4, 1.4, -0.2, 1.3, 12}));
}

} // namespace
} // namespace pal
