#include "editor/preview/PreviewViewportController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

using Phase = ViewportMagnificationPhase;

const QRectF viewport169(0, 0, 1600, 900);
const QRectF base169(0, 0, 1600, 900); // a 16:9 picture fills a 16:9 viewport

void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// Where a unit point of the picture lands in the viewport.
QPointF placed(const PreviewViewportController& c, QPointF unit, const QRectF& base, const QRectF& viewport)
{
    const QRectF d = c.displayedContentFrame(base, viewport);
    return {d.x() + unit.x() * d.width(), d.y() + unit.y() * d.height()};
}

TEST(PreviewViewportControllerTest, ANewControllerShowsTheWholePictureWhateverItsFocusSays)
{
    PreviewViewportController c;
    EXPECT_EQ(c.scale(), 1.0);
    EXPECT_EQ(c.focus(), QPointF(0.5, 0.5));
    const QRectF letterboxed(200, 0, 1200, 900);
    c.setFocus({0.9, 0.1});
    expectRect(c.displayedContentFrame(letterboxed, viewport169), letterboxed);
}

TEST(PreviewViewportControllerTest, TheFocusIsClampedSoTheEdgesNeverComeInside)
{
    struct Case {
        const char* name;
        double scale;
        QPointF focus;
        QRectF base;
        QRectF expected;
    };
    const Case cases[] = {
        // m = 0.25 on both axes: focus x 0.9 becomes 0.75.
        {"16:9 at 2, focus (0.9, 0.5)", 2, {0.9, 0.5}, base169, {-1600, -450, 3200, 1800}},
        {"16:9 at 2, focus at the top left", 2, {0, 0}, base169, {0, 0, 3200, 1800}},
        // 4:1 picture: at 2 its height (800) is still below the viewport's (900), so y stays centred.
        {"short picture keeps y centred", 2, {0.5, 0.0}, {0, 250, 1600, 400}, {-800, 50, 3200, 800}},
        {"1.001 is not zoomed", 1.001, {0.9, 0.9}, base169, base169},
        {"1.0011 is zoomed", 1.0011, {0.5, 0.5}, base169, {-0.88, -0.495, 1601.76, 900.99}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PreviewViewportController c;
        c.setScale(test.scale);
        c.setFocus(test.focus);
        expectRect(c.displayedContentFrame(test.base, viewport169), test.expected);
    }
}

TEST(PreviewViewportControllerTest, ScrollZoomStepsAndLimits)
{
    struct Case {
        const char* name;
        double startScale;
        double delta;
        bool precise;
        double expectedScale;
    };
    const Case cases[] = {
        {"one wheel line", 1, 1, false, 1.1274968515793757},
        {"one precise unit", 1, 1, true, 1.0100501670841679},
        {"a wheel line back", 2, -1, false, 2 / 1.1274968515793757},
        {"far in stops at 6", 5, 40, false, 6},
        {"down to 0.9 stops at 1", 1.05, -15.6, true, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PreviewViewportController c;
        c.setScale(test.startScale);
        c.setFocus({0.6, 0.4});
        c.scrollZoom(test.delta, test.precise, {800, 450}, base169, viewport169);
        EXPECT_NEAR(c.scale(), test.expectedScale, 1e-12);
        if (!c.isZoomed()) {
            EXPECT_EQ(c.focus(), QPointF(0.5, 0.5)) << "an unzoomed picture is centred again";
        }
    }
}

TEST(PreviewViewportControllerTest, ScrollZoomKeepsThePointUnderThePointerUntilAnEdgeTakesOver)
{
    PreviewViewportController c;
    const QPointF pointer(600, 300);
    const QPointF unit(600 / 1600.0, 300 / 900.0);
    for (int step = 0; step < 5; ++step) {
        c.scrollZoom(1, false, pointer, base169, viewport169);
        const QPointF at = placed(c, unit, base169, viewport169);
        EXPECT_NEAR(at.x(), pointer.x(), 1e-9);
        EXPECT_NEAR(at.y(), pointer.y(), 1e-9);
    }

    // Zoomed out at the middle of a picture pushed into its corner: the edges stay at the viewport's
    // edges and the point that was under the pointer drifts away from it.
    PreviewViewportController corner;
    corner.setScale(3);
    corner.setFocus({0, 0});
    const QPointF middle = viewport169.center();
    const QPointF underMiddle(1 / 6.0, 1 / 6.0);
    ASSERT_NEAR(placed(corner, underMiddle, base169, viewport169).x(), middle.x(), 1e-9);
    corner.scrollZoom(100 * std::log(2 / 3.0), true, middle, base169, viewport169);
    EXPECT_NEAR(corner.scale(), 2, 1e-12);
    EXPECT_EQ(corner.displayedContentFrame(base169, viewport169).topLeft(), QPointF(0, 0));
    EXPECT_LT(placed(corner, underMiddle, base169, viewport169).x(), middle.x() - 100);

    // A short picture's y stays centred in every anchored zoom.
    PreviewViewportController shortPicture;
    const QRectF wide(0, 250, 1600, 400);
    shortPicture.scrollZoom(5, false, {300, 260}, wide, viewport169);
    EXPECT_EQ(shortPicture.focus().y(), 0.5);
}

TEST(PreviewViewportControllerTest, APinchMultipliesTheScaleItBeganWith)
{
    struct Step {
        Phase phase;
        double magnification;
    };
    struct Case {
        const char* name;
        double startScale;
        std::vector<Step> steps;
        double expectedScale;
        bool pinching;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"to 8 ends at 6", 1, {{Phase::began, 0}, {Phase::changed, 3}, {Phase::changed, 7}, {Phase::ended, 7}}, 6, false},
        {"totals, not steps", 2, {{Phase::began, 0}, {Phase::changed, 0.25}, {Phase::changed, 0.5}}, 3, true},
        {"-0.99 asks for 0.05 × and ends at 1", 4, {{Phase::began, 0}, {Phase::changed, -0.99}, {Phase::ended, -0.99}}, 1,
         false},
        {"not a number counts as 0.05", 4, {{Phase::changed, nan}}, 1, true},
        {"a changed step starts a pinch", 1.5, {{Phase::changed, 1}}, 3, true},
        {"the next pinch starts from where the last ended", 1,
         {{Phase::began, 0}, {Phase::ended, 1}, {Phase::began, 0}, {Phase::changed, 0.5}}, 3, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PreviewViewportController c;
        c.setScale(test.startScale);
        for (const Step& step : test.steps)
            c.magnify(step.phase, step.magnification, {800, 450}, base169, viewport169);
        EXPECT_NEAR(c.scale(), test.expectedScale, 1e-12);
        EXPECT_EQ(c.isMagnifying(), test.pinching);
        if (!c.isZoomed()) {
            EXPECT_EQ(c.focus(), QPointF(0.5, 0.5));
        }
    }
}

TEST(PreviewViewportControllerTest, APinchAnchorsWhereItBeganAndIgnoresLaterLocations)
{
    PreviewViewportController c;
    const QPointF began(500, 400);
    c.magnify(Phase::began, 0, began, base169, viewport169);
    c.magnify(Phase::changed, 0.5, {1500, 100}, base169, viewport169);
    const QPointF at = placed(c, {500 / 1600.0, 400 / 900.0}, base169, viewport169);
    EXPECT_NEAR(at.x(), began.x(), 1e-9);
    EXPECT_NEAR(at.y(), began.y(), 1e-9);
}

TEST(PreviewViewportControllerTest, PanMovesAZoomedPictureWithThePointerOnly)
{
    PreviewViewportController c;
    c.pan({300, 300}, base169, viewport169);
    EXPECT_EQ(c.focus(), QPointF(0.5, 0.5)) << "an unzoomed picture doesn't move";

    c.setScale(2);
    c.pan({400, -200}, c.displayedContentFrame(base169, viewport169), viewport169);
    EXPECT_NEAR(c.focus().x(), 0.5 - 400 / 3200.0, 1e-12);
    EXPECT_NEAR(c.focus().y(), 0.5 + 200 / 1800.0, 1e-12);
    const QRectF shown = c.displayedContentFrame(base169, viewport169);
    EXPECT_NEAR(shown.x(), -800 + 400, 1e-9) << "the picture follows the pointer";

    c.pan({100000, 100000}, shown, viewport169);
    EXPECT_EQ(c.displayedContentFrame(base169, viewport169).topLeft(), QPointF(0, 0)) << "held at its edges";

    const QPointF before = c.focus();
    c.pan({50, 50}, QRectF(0, 0, 0, 0), viewport169);
    EXPECT_EQ(c.focus(), before) << "an empty displayed frame moves nothing";
}

} // namespace
} // namespace pal
