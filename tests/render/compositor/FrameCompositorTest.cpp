#include "SamplePictures.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameFixtures.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "platform/image/ImageBuffer.h"
#include "render/compositor/CursorImages.h"
#include "render/compositor/FrameCompositor.h"
#include "render/compositor/RenderedPhone.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace pal {
namespace {

using testing::uniformImage;

const QSize fullHD{1920, 1080};
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

// Pixel colours with their alpha, to compare premultiplied frames loosely.
struct Rgba {
    int r, g, b, a;
};

Rgba at(const QImage& frame, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

bool near(const QImage& frame, int x, int y, QColor expected, int tolerance = 2)
{
    const Rgba p = at(frame, x, y);
    return std::abs(p.r - expected.red()) <= tolerance && std::abs(p.g - expected.green()) <= tolerance
           && std::abs(p.b - expected.blue()) <= tolerance && std::abs(p.a - expected.alpha()) <= tolerance;
}

::testing::AssertionResult colourAt(const QImage& frame, int x, int y, QColor expected, int tolerance = 2)
{
    if (near(frame, x, y, expected, tolerance))
        return ::testing::AssertionSuccess();
    const Rgba p = at(frame, x, y);
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b
                                         << "," << p.a << "; expected " << expected.red() << ","
                                         << expected.green() << "," << expected.blue() << "," << expected.alpha();
}

CanvasSettings solidCanvas(QColor color, double padding = 108)
{
    CanvasSettings canvas;
    canvas.background = {CanvasBackground::Solid{{color.redF(), color.greenF(), color.blueF(), color.alphaF()}}};
    canvas.padding = padding;
    return canvas;
}

FrameInputs withScreen(QImage screen)
{
    FrameInputs in;
    in.screenImage = std::move(screen);
    return in;
}

OverlayFrame overlayOf(std::optional<OverlayEffect> effect, NormalizedRect frame, double opacity = 1)
{
    OverlayFrame overlay;
    overlay.state.overlay.frame = frame;
    overlay.state.overlay.duration = 10;
    overlay.state.overlay.effect = std::move(effect);
    overlay.state.effectiveOpacity = opacity;
    overlay.state.localTime = 1;
    return overlay;
}

OverlayFrame textOverlay(NormalizedRect frame, ColorComponents background = {0, 0, 0, 0})
{
    OverlayTextStyle style;
    style.text = "Sharp text";
    style.fontSize = 60;
    style.textColor = {1, 1, 1, 1};
    style.backgroundColor = background;
    return overlayOf(OverlayEffect{OverlayEffect::Text{style}}, frame);
}

// How much neighbouring pixels differ inside a rect: blurring lowers it.
double edgeEnergy(const QImage& frame, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            sum += std::abs(qGray(frame.pixel(x + 1, y)) - qGray(frame.pixel(x, y)));
    return sum;
}

TEST(FrameCompositor, CardSitsInsideThePaddingAndTheZoomMagnifiesTheLowerLayers)
{
    FrameCompositor compositor(fullHD, solidCanvas(red), CursorSettings{}, {});
    struct Case {
        ZoomState zoom;
        QPoint point;
        QColor expected;
    };
    // Magnified about the centre, the card's left edge moves from 192 to 960 - z * 768.
    const ZoomState canvasCentre{1.1, QPointF(0.5, 0.5), ZoomCenterSpace::canvas, 2, 0};
    const ZoomState sourceCentre{1.1, QPointF(0.5, 0.5), ZoomCenterSpace::source, 2, 0};
    const ZoomState twice{2, QPointF(0.5, 0.5), ZoomCenterSpace::canvas, 2, 0};
    const ZoomState shrunk{0.5, QPointF(0.5, 0.5), ZoomCenterSpace::canvas, 0.5, 0};
    const Case cases[] = {
        {ZoomState::identity(), {150, 540}, red},   // in the padding: the card is (192, 108, 1536, 864)
        {ZoomState::identity(), {200, 540}, blue},
        {ZoomState::identity(), {960, 540}, blue},
        {canvasCentre, {150, 540}, blue},           // 115.2: the card now reaches past it
        {canvasCentre, {110, 540}, red},
        {sourceCentre, {150, 540}, blue},
        {sourceCentre, {110, 540}, red},
        {twice, {5, 5}, blue},                      // the card covers the whole canvas
        {shrunk, {5, 5}, red},                      // a scale below 1 is no zoom: the background fills the frame
        {shrunk, {150, 540}, red},
        {shrunk, {200, 540}, blue},
    };
    for (const Case& c : cases) {
        FrameInputs in = withScreen(uniformImage({1600, 900}, blue));
        in.zoom = c.zoom;
        EXPECT_TRUE(colourAt(compositor.compose(in), c.point.x(), c.point.y(), c.expected)) << c.zoom.scale;
    }
}

TEST(FrameCompositor, WhatTheCardHidesIsNotDrawnAndNothingOfTheLastFrameShows)
{
    // A frame is drawn into the caller's picture, which still holds the last frame. Where the
    // opaque card is sure to cover the canvas, nothing under it (background, shadow) is drawn, so
    // any pixel that the card did not really cover would keep the old colour: two different old
    // frames must give the same new one, and where the card leaves the canvas free, the background
    // shows.
    QImage detailed(1600, 900, QImage::Format_RGB32);
    {
        QPainter p(&detailed);
        p.fillRect(detailed.rect(), blue);
        for (int x = 0; x < detailed.width(); x += 40)
            p.fillRect(x, 0, 20, detailed.height(), QColor(240, 240, 250));
    }
    QImage translucent = makeImage(detailed.size());
    translucent.fill(qPremultiply(qRgba(0, 0, 255, 128)));
    const QImage decoded = detailed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One pixel of the picture not quite opaque: nothing may be taken as hidden under the card.
    QImage almostOpaque = decoded;
    almostOpaque.setPixel(800, 450, qPremultiply(qRgba(240, 240, 250, 254)));
    ScreenMotionPose tilted;
    tilted.tiltX = 10;
    tilted.tiltY = -16;
    tilted.perspective = 0.6;
    const CanvasBackground solid = solidCanvas(red).background;
    // Red enough at every height for the background check below.
    const CanvasBackground gradient{CanvasBackground::Gradient{{1, 0, 0, 1}, {0.96, 0.02, 0, 1}}};
    constexpr auto full = RenderQuality::full;
    struct Case {
        const char* name;
        QImage screen;
        ScreenMotionPose pose;
        double zoom;
        double cornerRadius;
        std::optional<QPoint> showsBackground;
        CanvasBackground background;
        RenderQuality quality;
        bool knownOpaque = false;
    };
    // Decoded at the size of the card of a padding of 108, which lies on whole pixels.
    const QImage decodedForCard = decoded.scaled(1536, 864);
    const Case cases[] = {
        {"flat, zoomed past the canvas", detailed, {}, 1.6, 16, {}, solid, full},
        {"tilted, zoomed past the canvas", detailed, tilted, 1.7, 16, {}, solid, full},
        {"rounded corners just inside the canvas", detailed, {}, 1.26, 120, QPoint(1, 1), solid, full},
        {"zoomed just short of the edges", detailed, {}, 1.2, 0, QPoint(1, 540), solid, full},
        {"an opaque frame in a format with alpha, as decoded", decoded, tilted, 1.7, 16, {}, solid, full},
        {"a card that lets the background through", translucent, {}, 1.6, 16, {}, solid, full},
        {"tilted, not zoomed", detailed, tilted, 1, 16, QPoint(1, 1), solid, full},
        {"flat, not zoomed", detailed, {}, 1, 16, QPoint(1, 1), solid, full},
        {"as decoded, not zoomed, over a gradient", decoded, {}, 1, 16, QPoint(1, 1), gradient, full},
        {"as decoded, zoomed short of the edges, over a gradient", decoded, {}, 1.2, 0, QPoint(1, 540), gradient, full},
        {"as decoded, tilted, over a gradient", decoded, tilted, 1, 16, QPoint(1, 1), gradient, full},
        {"one pixel short of opaque, over a gradient", almostOpaque, {}, 1, 16, QPoint(1, 1), gradient, full},
        {"a background made at half size", decoded, {}, 1, 16, QPoint(1, 1), gradient, RenderQuality::performance},
        {"as decoded and known opaque, not zoomed, over a gradient", decoded, {}, 1, 16, QPoint(1, 1), gradient, full, true},
        {"as decoded and known opaque, tilted, over a gradient", decoded, tilted, 1, 16, QPoint(1, 1), gradient, full, true},
        {"decoded for the card and known opaque", decodedForCard, {}, 1, 16, QPoint(1, 1), gradient, full, true},
        {"decoded for the card, not known opaque", decodedForCard, {}, 1, 16, QPoint(1, 1), gradient, full, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasSettings canvas = solidCanvas(red);
        canvas.background = c.background;
        canvas.cornerRadius = c.cornerRadius;
        canvas.shadowEnabled = true;
        canvas.shadowOpacity = 0.5;
        FrameCompositor compositor(fullHD, canvas, CursorSettings{}, {});
        compositor.setQuality(c.quality);
        FrameInputs in = withScreen(c.screen);
        in.screenImageOpaque = c.knownOpaque;
        in.screenPose = c.pose;
        in.zoom = {c.zoom, QPointF(0.5, 0.5), ZoomCenterSpace::source, 2, 0};
        QImage overWhite = makeImage(fullHD);
        overWhite.fill(Qt::white);
        QImage overGreen = makeImage(fullHD);
        overGreen.fill(Qt::green);
        compositor.composeInto(overWhite, in);
        compositor.composeInto(overGreen, in);
        EXPECT_EQ(overWhite, overGreen);
        if (c.showsBackground) { // the card's shadow may darken it a little
            EXPECT_TRUE(colourAt(overWhite, c.showsBackground->x(), c.showsBackground->y(), red, 12));
        }
    }
}

TEST(FrameCompositor, KeepingUnchangedLayersGivesTheSameFramesToTheByte)
{
    // One compositor keeps the background and the card's shadow between frames, the other draws them
    // every time; each draws into the memory of its own last frame, as an export's worker does. The
    // frames go through everything that can change what lies under the card, and through zooms and
    // poses where nothing is kept.
    CanvasSettings canvas;
    canvas.background = {CanvasBackground::Gradient{{0.16, 0.12, 0.45, 1}, {0.85, 0.35, 0.4, 1}}};
    canvas.padding = 64;
    canvas.cornerRadius = 20;
    canvas.shadowEnabled = true;
    canvas.shadowOpacity = 0.6;
    FrameInputs plain;
    const QSize cardSize = FrameCompositor::cardPictureSize(fullHD, canvas, plain, false);
    const QImage desktop = testing::sampleDesktop(cardSize).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage otherDesktop = desktop.mirrored(true, false);
    const QImage fullSize = testing::sampleDesktop({1920, 1080}).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage translucent = makeImage(cardSize);
    translucent.fill(qPremultiply(qRgba(0, 0, 255, 128)));
    ScreenMotionPose tilted;
    tilted.tiltX = 8;
    tilted.perspective = 0.6;
    const QImage face = testing::sampleCamera();

    struct Frame {
        const char* name;
        std::optional<QImage> screen;
        bool knownOpaque = true;
        double zoom = 1;
        ScreenMotionPose pose = {};
        double aspectRatio = 16.0 / 9.0;
        double pointerX = 0.3;
    };
    const Frame frames[] = {
        {"decoded for the card", desktop},
        {"the pointer moved", desktop, true, 1, {}, 16.0 / 9.0, 0.35},
        {"another picture", otherDesktop, true, 1, {}, 16.0 / 9.0, 0.4},
        {"not said to be opaque, full size", fullSize, false},
        {"translucent", translucent, false},
        {"zoomed in", desktop, true, 1.3},
        {"translucent again after the zoom", translucent, false},
        {"tilted", desktop, true, 1, tilted},
        {"a card of another shape", fullSize, true, 1, {}, 4.0 / 3.0},
        {"no screen picture", std::nullopt},
        {"decoded for the card again", desktop, true, 1, {}, 16.0 / 9.0, 0.6},
    };
    FrameCompositor keeping(fullHD, canvas, CursorSettings{}, {});
    FrameCompositor drawing(fullHD, canvas, CursorSettings{}, {});
    drawing.setKeepsUnchangedLayers(false);
    QImage kept = makeImage(fullHD);
    kept.fill(Qt::white);
    QImage drawn = makeImage(fullHD);
    drawn.fill(Qt::green);
    for (const RenderQuality quality : {RenderQuality::full, RenderQuality::performance}) {
        keeping.setQuality(quality);
        drawing.setQuality(quality);
        for (const Frame& f : frames) {
            SCOPED_TRACE(f.name);
            FrameInputs in;
            in.screenImage = f.screen;
            in.screenImageOpaque = f.knownOpaque;
            in.zoom = {f.zoom, QPointF(0.4, 0.5), ZoomCenterSpace::source, 2, 0};
            in.screenPose = f.pose;
            in.contentAspectRatio = f.aspectRatio;
            in.cursor.position = QPointF(f.pointerX, 0.5);
            in.cameraImage = face;
            in.cameraShadowEnabled = true;
            in.cameraLayers = {{{0.2, 0.2, 0.85, 0.8, 30}, 1}};
            keeping.composeInto(kept, in);
            drawing.composeInto(drawn, in);
            EXPECT_TRUE(kept == drawn) << int(quality);
        }
    }
}

// Compositors alive at once (an export has one per drawing thread) each draw their own gradient at
// their own size, as they would alone.
TEST(FrameCompositor, CompositorsAliveAtOnceEachDrawTheirOwnGradient)
{
    const CanvasBackground::Gradient violet{{0.16, 0.12, 0.45, 1}, {0.85, 0.35, 0.4, 1}};
    const CanvasBackground::Gradient green{{0.1, 0.6, 0.2, 1}, {0.9, 0.9, 0.3, 1}};
    struct Case {
        QSize canvas;
        CanvasBackground::Gradient gradient;
        RenderQuality quality;
    };
    const Case cases[] = {
        {{320, 180}, violet, RenderQuality::full},
        {{320, 180}, green, RenderQuality::full},
        {{320, 180}, violet, RenderQuality::full},
        {{240, 180}, violet, RenderQuality::full},
        {{320, 180}, violet, RenderQuality::performance},
    };
    const auto compositorFor = [](const Case& c) {
        CanvasSettings canvas;
        canvas.background = {c.gradient};
        canvas.padding = 20;
        FrameCompositor compositor(c.canvas, canvas, CursorSettings{}, {});
        compositor.setQuality(c.quality);
        return compositor;
    };
    FrameInputs in;
    in.screenImage = testing::sampleDesktop({160, 90}).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<FrameCompositor> together;
    std::vector<QImage> drawnTogether;
    for (const Case& c : cases) {
        together.push_back(compositorFor(c));
        drawnTogether.push_back(together.back().compose(in));
    }
    together.clear();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(compositorFor(cases[i]).compose(in) == drawnTogether[i]);
    }
}

// A gradient background is kept as one column and filled or stretched from it: every frame must be
// the one a picture of the whole canvas with that gradient gives, drawn as an image background.
TEST(FrameCompositor, AGradientGivesTheFramesOfAPictureOfTheWholeGradient)
{
    const CanvasBackground::Gradient gradient{{0.16, 0.12, 0.45, 1}, {0.85, 0.35, 0.4, 1}};
    QTemporaryDir folder;
    const std::filesystem::path package = folder.path().toStdString();
    // The picture the canvas asks for: the canvas's size, or about half of it when drawing for speed.
    const auto wholeGradient = [&](QSize size) {
        QImage picture = makeImage(size);
        QPainter painter(&picture);
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, QColor::fromRgbF(0.16f, 0.12f, 0.45f));
        fill.setColorAt(1, QColor::fromRgbF(0.85f, 0.35f, 0.4f));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(picture.rect(), fill);
        return picture;
    };
    QImage translucent = makeImage({1600, 900});
    translucent.fill(qPremultiply(qRgba(0, 0, 255, 128)));
    const QImage desktop =
        testing::sampleDesktop({1600, 900}).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ScreenMotionPose tilted;
    tilted.tiltX = 8;
    tilted.tiltY = -5;
    tilted.perspective = 0.6;
    struct Case {
        const char* name;
        QSize canvas;
        QImage screen;
        double zoom = 1;
        QPointF zoomCentre = {0.5, 0.5};
        ScreenMotionPose pose = {};
        RenderQuality quality = RenderQuality::full;
    };
    const Case cases[] = {
        {"unzoomed, under a translucent card", fullHD, translucent},
        {"unzoomed, around an opaque card", fullHD, desktop},
        {"zoomed a little, off centre", fullHD, translucent, 1.3, {0.35, 0.6}},
        {"zoomed past the canvas's edges", fullHD, translucent, 2.4, {0.8, 0.2}},
        {"tilted and zoomed", fullHD, desktop, 1.15, {0.5, 0.5}, tilted},
        {"drawn for speed at half size", fullHD, translucent, 1, {0.5, 0.5}, {}, RenderQuality::performance},
        {"drawn for speed and zoomed", fullHD, translucent, 1.4, {0.3, 0.3}, {}, RenderQuality::performance},
        {"a canvas of odd size", {721, 405}, translucent, 1.2, {0.6, 0.4}},
        {"a canvas of odd size at half size", {721, 405}, desktop, 1, {0.5, 0.5}, {}, RenderQuality::performance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize pictureSize = c.quality == RenderQuality::performance ? (c.canvas + QSize(1, 1)) / 2 : c.canvas;
        const std::string name = "gradient-" + std::to_string(pictureSize.width()) + ".png";
        ASSERT_TRUE(wholeGradient(pictureSize).save(QString::fromStdString((package / name).string())));
        CanvasSettings canvas;
        canvas.padding = 64;
        canvas.cornerRadius = 20;
        canvas.shadowEnabled = true;
        canvas.shadowOpacity = 0.6;
        canvas.background = {gradient};
        FrameCompositor fromGradient(c.canvas, canvas, CursorSettings{}, package);
        canvas.background = {CanvasBackground::Image{name}};
        FrameCompositor fromPicture(c.canvas, canvas, CursorSettings{}, package);
        FrameInputs in = withScreen(c.screen);
        in.zoom = {c.zoom, c.zoomCentre, ZoomCenterSpace::source, 2, 0};
        in.screenPose = c.pose;
        for (FrameCompositor* compositor : {&fromGradient, &fromPicture})
            compositor->setQuality(c.quality);
        // Twice: the second frame is made from what the compositors kept of the first.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_TRUE(fromGradient.compose(in) == fromPicture.compose(in));
        }
    }
}

TEST(FrameCompositor, APictureAtTheCardsSizeInWholePixelsIsCopiedOntoTheCardPixelForPixel)
{
    // With a padding of 64 the card is 1692.44 pixels wide from x = 113.78; a reader asked for its
    // picture at the card's size in whole pixels delivers 1692 x 952, which is copied, not resampled.
    CanvasSettings canvas = solidCanvas(red, 64);
    canvas.cornerRadius = 20;
    canvas.shadowEnabled = true;
    FrameInputs in;
    const QSize size = FrameCompositor::cardPictureSize(fullHD, canvas, in, false);
    ASSERT_EQ(size, QSize(1692, 952));
    const QImage picture = testing::sampleDesktop(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    in.screenImage = picture;
    in.screenImageOpaque = true;
    FrameCompositor compositor(fullHD, canvas, CursorSettings{}, {});
    const QImage frame = compositor.compose(in);
    const QRect card(114, 64, 1692, 952);
    // Between the rounded corners every pixel is the picture's own; the card ends on whole pixels.
    EXPECT_TRUE(frame.copy(card.adjusted(0, 20, 0, -20)) == picture.copy(QRect(0, 20, 1692, 952 - 40)));
    EXPECT_TRUE(frame.copy(card.adjusted(20, 0, -20, 0)) == picture.copy(QRect(20, 0, 1692 - 40, 952)));
    EXPECT_TRUE(colourAt(frame, 113, 540, red, 40)) << "left of the card, under its shadow";
    EXPECT_TRUE(colourAt(frame, 1806, 540, red, 40)) << "right of the card, under its shadow";
    EXPECT_TRUE(colourAt(frame, 114, 64, red, 40)) << "outside the rounded corner";

    // A picture of any other size is resampled into the card as before.
    in.screenImage = picture.scaled(size + QSize(1, 0));
    EXPECT_FALSE(compositor.compose(in).copy(card.adjusted(0, 20, 0, -20)) == picture.copy(QRect(0, 20, 1692, 952 - 40)));
}

TEST(FrameCompositor, AnOpaquePictureMadeForTheCardGivesTheFrameItsBlendWouldGive)
{
    // A picture said to be opaque has the rows between the card's corners copied; one that isn't
    // is blended by the painter. Both frames must be the same to the byte, whatever the corners'
    // radius and wherever the card's edges fall, into memory that held another frame.
    struct Case {
        const char* name;
        double padding;
        double cornerRadius;
    };
    const Case cases[] = {
        {"square corners", 64, 0},
        {"corners too small to round", 64, 0.4},
        {"a radius of a pixel and a half", 64, 1.5},
        {"the usual radius", 64, 20},
        {"a radius ending inside a pixel", 37, 20.5},
        {"a radius of more than half the card", 64, 600},
        {"no padding", 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasSettings canvas;
        canvas.background = {CanvasBackground::Gradient{{0.16, 0.12, 0.45, 1}, {0.85, 0.35, 0.4, 1}}};
        canvas.padding = c.padding;
        canvas.cornerRadius = c.cornerRadius;
        canvas.shadowEnabled = true;
        canvas.shadowOpacity = 0.6;
        FrameInputs in;
        const QSize size = FrameCompositor::cardPictureSize(fullHD, canvas, in, false);
        ASSERT_FALSE(size.isEmpty());
        in.screenImage = testing::sampleDesktop(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        in.cursor.position = QPointF(0.3, 0.5);
        FrameCompositor copying(fullHD, canvas, CursorSettings{}, {});
        FrameCompositor blending(fullHD, canvas, CursorSettings{}, {});
        QImage copied = makeImage(fullHD);
        copied.fill(Qt::white);
        QImage blended = makeImage(fullHD);
        blended.fill(Qt::green);
        for (const QImage& picture : {*in.screenImage, in.screenImage->mirrored(true, true)}) {
            in.screenImage = picture;
            in.screenImageOpaque = true;
            copying.composeInto(copied, in);
            in.screenImageOpaque = false;
            blending.composeInto(blended, in);
            EXPECT_TRUE(copied == blended);
        }
    }
}

TEST(FrameCompositor, OnlyAFlatUnzoomedCardShowingTheWholeRecordingTakesItsPictureAtItsOwnSize)
{
    CanvasSettings canvas = solidCanvas(red, 64);
    ScreenMotionPose tilted;
    tilted.tiltX = 10;
    DeviceFrameSettings frameOn;
    frameOn.enabled = true;
    DeviceFrameSettings frameOff;
    struct Case {
        const char* name;
        double zoom;
        ScreenMotionPose pose;
        CropRegion crop;
        std::optional<DeviceFramePair> deviceFrame;
        bool deviceModel;
        QSize expected;
    };
    const QSize card(1692, 952);
    const Case cases[] = {
        {"flat", 1, {}, CropRegion::fullFrame(), std::nullopt, false, card},
        {"no zoom below 1", 0.5, {}, CropRegion::fullFrame(), std::nullopt, false, card},
        {"a device frame turned off", 1, {}, CropRegion::fullFrame(), DeviceFramePair{frameOff, DeviceClass::iPhone}, false, card},
        {"zoomed", 1.01, {}, CropRegion::fullFrame(), std::nullopt, false, {}},
        {"tilted", 1, tilted, CropRegion::fullFrame(), std::nullopt, false, {}},
        {"cropped", 1, {}, CropRegion{0.1, 0, 0.9, 1}, std::nullopt, false, {}},
        {"in a device frame", 1, {}, CropRegion::fullFrame(), DeviceFramePair{frameOn, DeviceClass::iPhone}, false, {}},
        {"a rendered device", 1, {}, CropRegion::fullFrame(), std::nullopt, true, {}},
    };
    for (const Case& c : cases) {
        FrameInputs in;
        in.zoom.scale = c.zoom;
        in.screenPose = c.pose;
        in.crop = c.crop;
        in.deviceFrame = c.deviceFrame;
        EXPECT_EQ(FrameCompositor::cardPictureSize(fullHD, canvas, in, c.deviceModel), c.expected) << c.name;
    }
}

bool everyPixelOpaque(const QImage& frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) != 255)
                return false;
    return !frame.isNull();
}

TEST(FrameCompositor, ValuesOutsideTheirControlsRangeDrawAsTheNearestOneAndTheBackgroundAlwaysShows)
{
    // A project file may hold any number; the frame is drawn as with the nearest value the
    // inspector offers, never as a transparent or blacked-out frame.
    const QSize canvas(640, 360);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum class Setting { padding, zoomScale, cursorSize, fontSize };
    const auto frame = [&](Setting setting, double value) {
        CanvasSettings look = solidCanvas(red, 40);
        CursorSettings cursor;
        FrameInputs in = withScreen(uniformImage({1600, 900}, blue));
        in.cursor.position = QPointF(0.5, 0.5);
        OverlayFrame text = textOverlay({0.1, 0.1, 0.5, 0.3}, {0, 0, 0, 1});
        switch (setting) {
        case Setting::padding: look.padding = value; break;
        case Setting::zoomScale: in.zoom = {value, QPointF(0.5, 0.5), ZoomCenterSpace::canvas, value, 0}; break;
        case Setting::cursorSize: cursor.size = value; break;
        case Setting::fontSize:
            std::get<OverlayEffect::Text>(text.state.overlay.effect->value).style.fontSize = value;
            in.overlays.push_back(text);
            break;
        }
        return FrameCompositor(canvas, look, cursor, {}).compose(in);
    };
    struct Case {
        const char* name;
        Setting setting;
        double stored;
        double drawnAs;
    };
    const Case cases[] = {
        {"padding that is not a number", Setting::padding, nan, 0},
        {"negative padding", Setting::padding, -50, 0},
        {"padding beyond its slider", Setting::padding, 400, 160},
        {"zoom scale 0", Setting::zoomScale, 0, 1},
        {"negative zoom scale", Setting::zoomScale, -2, 1},
        {"zoom scale below 1", Setting::zoomScale, 0.5, 1},
        {"zoom scale that is not a number", Setting::zoomScale, nan, 1},
        {"cursor size 150", Setting::cursorSize, 150, 2.5},
        {"cursor size 0", Setting::cursorSize, 0, 0.5},
        {"font size 1e9", Setting::fontSize, 1e9, 120},
        {"font size 1", Setting::fontSize, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage drawn = frame(c.setting, c.stored);
        EXPECT_TRUE(everyPixelOpaque(drawn));
        EXPECT_EQ(drawn, frame(c.setting, c.drawnAs));
    }
}

TEST(FrameCompositor, CropOfNoWidthStillShowsTheScreen)
{
    QImage screen = uniformImage({400, 300}, blue);
    QPainter(&screen).fillRect(0, 0, 1, 300, QColor(255, 0, 255));
    FrameCompositor compositor(fullHD, solidCanvas(Qt::white), CursorSettings{}, {});
    FrameInputs in = withScreen(screen);
    in.crop = CropRegion{0, 0, 0, 1};
    const QImage frame = compositor.compose(in);
    // The first column, stretched across the whole card.
    EXPECT_TRUE(colourAt(frame, 960, 540, QColor(255, 0, 255)));
    EXPECT_TRUE(colourAt(frame, 1700, 900, QColor(255, 0, 255)));
}

TEST(FrameCompositor, CardAndCameraShadowsNeedTheCanvasShadow)
{
    struct Case {
        bool canvasShadow;
        double opacity;
        bool shadowed;
    };
    const Case cases[] = {{true, 0.4, true}, {false, 0.4, false}, {true, 0, false}};
    for (const Case& c : cases) {
        CanvasSettings canvas = solidCanvas(Qt::white);
        canvas.shadowEnabled = c.canvasShadow;
        canvas.shadowOpacity = c.opacity;
        FrameCompositor compositor(fullHD, canvas, CursorSettings{}, {});
        FrameInputs in = withScreen(uniformImage({1600, 900}, blue));
        in.cameraImage = uniformImage({64, 64}, blue);
        in.cameraShadowEnabled = true;
        in.cameraLayers = {{{0.1, 0.05, 0.5, 0.03, 0}, 1}}; // a bubble in the top padding, 5...59
        const QImage frame = compositor.compose(in);
        // Below the card's bottom edge (972) by the 8-point offset, and below the bubble.
        EXPECT_EQ(near(frame, 960, 981, Qt::white), !c.shadowed) << c.canvasShadow << " " << c.opacity;
        EXPECT_EQ(near(frame, 960, 70, Qt::white), !c.shadowed) << c.canvasShadow << " " << c.opacity;
    }
}

TEST(FrameCompositor, BlurOverlayBlursWhatLiesBelowItOnly)
{
    FrameCompositor compositor(fullHD, solidCanvas(QColor(40, 40, 60)), CursorSettings{}, {});
    const NormalizedRect box{0.3, 0.4, 0.4, 0.2};
    const QRect area(600, 450, 700, 160);
    const OverlayFrame text = textOverlay(box);
    const OverlayFrame blur = overlayOf(OverlayEffect{OverlayEffect::Blur{0.5}}, box);

    FrameInputs textOnly;
    textOnly.overlays = {text};
    FrameInputs blurAbove;
    blurAbove.overlays = {text, blur};
    FrameInputs blurBelow;
    blurBelow.overlays = {blur, text};
    const QImage sharp = compositor.compose(textOnly);
    const double sharpEnergy = edgeEnergy(sharp, area);
    ASSERT_GT(sharpEnergy, 0);
    EXPECT_LT(edgeEnergy(compositor.compose(blurAbove), area), sharpEnergy * 0.5);
    EXPECT_EQ(compositor.compose(blurBelow), sharp);
}

TEST(FrameCompositor, HighlightDimsEverythingBelowItOutsideItsHole)
{
    const QColor grey(200, 200, 200);
    FrameCompositor compositor(fullHD, solidCanvas(grey), CursorSettings{}, {});
    FrameInputs in;
    OverlayFrame picture = overlayOf(std::nullopt, {0, 0, 0.1, 0.1});
    picture.image = uniformImage({50, 50}, QColor(0, 200, 0));
    OverlayFrame highlight = overlayOf(OverlayEffect{OverlayEffect::Highlight{}}, {0.4, 0.4, 0.2, 0.2}, 0.5);
    highlight.state.overlay.cornerRadius = 20;
    in.overlays = {picture, highlight};
    in.cameraImage = uniformImage({64, 64}, blue);
    in.cameraLayers = {{{0.1, 0.1, 0.9, 0.9, 0}, 1}};
    const QImage frame = compositor.compose(in);
    EXPECT_TRUE(colourAt(frame, 960, 540, grey));             // inside the hole
    EXPECT_TRUE(colourAt(frame, 1500, 300, QColor(100, 100, 100))); // outside: half as bright
    EXPECT_TRUE(colourAt(frame, 50, 50, QColor(0, 100, 0)));   // an overlay below it is dimmed too
    EXPECT_TRUE(colourAt(frame, 1728, 972, blue));             // the camera above it is not
    // The hole's rounded corner is dimmed at its very tip.
    EXPECT_TRUE(colourAt(frame, 769, 433, QColor(100, 100, 100), 4));
}

TEST(FrameCompositor, CameraBubbleOpacityAndMirroring)
{
    QImage camera = uniformImage({100, 100}, QColor(0, 200, 0));
    QPainter(&camera).fillRect(0, 0, 50, 100, QColor(200, 0, 0));
    FrameCompositor compositor(fullHD, solidCanvas(Qt::white), CursorSettings{}, {});
    struct Case {
        double opacity;
        bool mirrored;
        QColor left;
    };
    const Case cases[] = {
        {1, false, QColor(200, 0, 0)},
        {0.9995, false, QColor(200, 0, 0)}, // drawn fully opaque
        {0.5, false, QColor(228, 128, 128)},
        {1, true, QColor(0, 200, 0)},
    };
    for (const Case& c : cases) {
        FrameInputs in;
        in.cameraImage = camera;
        in.cameraMirrored = c.mirrored;
        in.cameraLayers = {{{0.2, 0.2, 0.5, 0.5, 40}, c.opacity}};
        EXPECT_TRUE(colourAt(compositor.compose(in), 800, 540, c.left, 1)) << c.opacity << " " << c.mirrored;
    }
}

TEST(FrameCompositor, CursorDrawsAboveItsOpacityThresholdUnlessHidden)
{
    FrameCompositor compositor(fullHD, solidCanvas(QColor(90, 140, 200)), CursorSettings{}, {});
    FrameInputs plain = withScreen(uniformImage({1600, 900}, QColor(90, 140, 200)));
    plain.cursor.clickPosition = QPointF(0.2, 0.2);
    const QImage withoutCursor = compositor.compose(plain);

    struct Case {
        double opacity;
        bool hides;
        bool drawn;
    };
    const Case cases[] = {{0.01, false, false}, {0.011, false, true}, {1, true, false}, {1, false, true}};
    for (const Case& c : cases) {
        FrameInputs in = plain;
        in.cursor.position = QPointF(0.5, 0.5);
        in.cursor.opacity = c.opacity;
        in.hidesCursor = c.hides;
        EXPECT_EQ(compositor.compose(in) != withoutCursor, c.drawn) << c.opacity << " " << c.hides;
    }
    CursorSettings invisible;
    invisible.visible = false;
    FrameCompositor noCursor(fullHD, solidCanvas(QColor(90, 140, 200)), invisible, {});
    FrameInputs in = plain;
    in.cursor.position = QPointF(0.5, 0.5);
    EXPECT_EQ(noCursor.compose(in), withoutCursor);

    // Rings show whatever happens to the cursor.
    FrameInputs ringed = in;
    ringed.hidesCursor = true;
    ringed.cursor.clickRings = {{40, 1, 3}};
    EXPECT_NE(noCursor.compose(ringed), withoutCursor);
}

// The bounding box of the pixels where two frames differ.
QRect changedArea(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(FrameCompositor, RingsAndCursorLandWhereTheCardIsPosedAndZoomed)
{
    FrameCompositor compositor(fullHD, solidCanvas(Qt::white), CursorSettings{}, {});
    FrameInputs base = withScreen(uniformImage({1600, 900}, QColor(90, 140, 200)));
    base.screenPose.tiltX = 18;
    base.screenPose.spinZ = 10;
    base.zoom = {1.7, QPointF(0.6, 0.35), ZoomCenterSpace::source, 2, 0};
    const QImage empty = compositor.compose(base);
    const CanvasPlacement placement{compositor.contentRect(base), QSizeF(fullHD), base.screenPose, base.zoom,
                                    base.crop};

    FrameInputs ring = base;
    ring.cursor.clickPosition = QPointF(0.3, 0.7);
    ring.cursor.clickRings = {{40, 1, 3}};
    const QPointF ringCentre = placement.place(QPointF(0.3, 0.7));
    const QRect ringArea = changedArea(empty, compositor.compose(ring));
    EXPECT_NEAR(ringArea.center().x(), ringCentre.x(), 2);
    EXPECT_NEAR(ringArea.center().y(), ringCentre.y(), 2);
    EXPECT_NEAR(ringArea.width(), 40, 4); // rings keep their size whatever the zoom

    FrameInputs cursor = base;
    cursor.cursor.position = QPointF(0.6, 0.35);
    const QRect cursorArea = changedArea(empty, compositor.compose(cursor));
    EXPECT_TRUE(cursorArea.adjusted(-1, -1, 1, 1).contains(placement.zoomCenter().toPoint()));
    EXPECT_LT(cursorArea.height(), 40); // 22 points and a shadow, not zoomed
}

// How much a pixel of a frame differs from the plain background's.
double changeAt(const QImage& frame, const QImage& plain, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    const QRgb q = plain.pixel(x, y);
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
}

// The centre of what differs between a frame and its plain background, each pixel weighted by how
// much it differs; none when nothing does.
std::optional<QPointF> centreOfChange(const QImage& frame, const QImage& plain)
{
    double total = 0;
    QPointF sum;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const double weight = changeAt(frame, plain, x, y);
            total += weight;
            sum += QPointF(x + 0.5, y + 0.5) * weight;
        }
    if (total == 0)
        return std::nullopt;
    return sum / total;
}

TEST(FrameCompositor, EveryCursorStyleIsDrawnWithItsHotspotOnThePointer)
{
    // The cursor's own picture, put on the background by hand with its hotspot on the pointer, is
    // where the frame's cursor must be: the two changes to the background have the same centre. The
    // picture is copied to whole pixels and the rest of the way is added to its centre, as a shape
    // drawn that little further on would move.
    // Light on black, so that a pixel differs from the background by how much of it the cursor
    // covers, and its black shadow leaves no trace.
    const QSize canvas(640, 360);
    for (const CursorStyleID style : allCases<CursorStyleID>()) {
        CursorSettings settings;
        settings.size = 2.5;
        settings.style = style;
        settings.styleColor = ColorComponents{1, 0.9, 0.8, 1};
        settings.styleBorderColor = ColorComponents{1, 1, 1, 1};
        FrameCompositor compositor(canvas, solidCanvas(Qt::black, 40), settings, {});
        const QImage plain = compositor.compose(FrameInputs{});
        for (const CursorType type : {CursorType::arrow, CursorType::pointingHand, CursorType::iBeam}) {
            for (const QPointF pointer : {QPointF(0.5, 0.5), QPointF(0.237, 0.611), QPointF(0.81, 0.133)}) {
                SCOPED_TRACE(::testing::Message() << rawValue(style) << " type " << int(type) << " at " << pointer.x()
                                                << ", " << pointer.y());
                FrameInputs in;
                in.cursor.position = pointer;
                in.cursor.cursorType = type;
                const QRectF card = compositor.contentRect(in);
                const QPointF spot(card.x() + card.width() * pointer.x(), card.y() + card.height() * pointer.y());

                const CursorPicture picture =
                    CursorPictures(settings, CursorGlyphLibrary::shared()).cursorImage(type, settings.size * 22 * compositor.canvasScale());
                ASSERT_FALSE(picture.image.isNull());
                const QPointF corner = spot - picture.hotspot;
                const QPoint whole(int(std::floor(corner.x())), int(std::floor(corner.y())));
                QImage expected = plain.copy();
                QPainter(&expected).drawImage(whole, picture.image);
                const auto drawn = centreOfChange(compositor.compose(in), plain);
                const auto wanted = centreOfChange(expected, plain);
                ASSERT_TRUE(wanted);
                ASSERT_TRUE(drawn) << "no cursor in the frame";
                EXPECT_NEAR(drawn->x(), wanted->x() + (corner.x() - whole.x()), 0.2);
                EXPECT_NEAR(drawn->y(), wanted->y() + (corner.y() - whole.y()), 0.2);
            }
        }
    }
}

// How far, across the frame, what differs from the plain background spreads about its centre: the
// standard deviation of x, each pixel weighted by how much it differs.
double horizontalSpread(const QImage& frame, const QImage& plain)
{
    double total = 0, sum = 0, squares = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const double weight = changeAt(frame, plain, x, y);
            const double c = x + 0.5;
            total += weight;
            sum += c * weight;
            squares += c * c * weight;
        }
    if (total == 0)
        return 0;
    const double mean = sum / total;
    return std::sqrt(std::max(squares / total - mean * mean, 0.0));
}

TEST(FrameCompositor, AMovingCursorIsBlurredAlikeOnEveryCanvasSize)
{
    // The stage draws on a canvas of its own size and an export on one of the chosen resolution:
    // the same step of the pointer must smear its cursor by the same share of the canvas on each.
    // Light on black, so that the cursor's shadow leaves no trace.
    CursorSettings settings;
    settings.styleColor = ColorComponents{1, 1, 1, 1};
    FrameInputs still;
    still.cursor.position = QPointF(0.5, 0.5);
    FrameInputs moving = still;
    // A step of a fifteenth of the card's width in the last sixtieth of a second.
    moving.cursor.trail = {{QPointF(0.5 - 1.0 / 15, 0.5), 0.15, 1}};

    // The blur's widening of the cursor in points of the 1080-high canvas.
    const auto widening = [&](int height) {
        FrameCompositor compositor(QSize(height * 16 / 9, height), solidCanvas(Qt::black, 40), settings, {});
        const QImage plain = compositor.compose(FrameInputs{});
        return (horizontalSpread(compositor.compose(moving), plain) - horizontalSpread(compositor.compose(still), plain))
               / compositor.canvasScale();
    };
    const double reference = widening(1080);
    EXPECT_GT(reference, 1) << "the step blurs the cursor";
    for (const int height : {270, 540, 2160}) {
        SCOPED_TRACE(height);
        // Half a pixel more on a small canvas, where the blur's length is a pixel or two.
        EXPECT_NEAR(widening(height), reference, 0.25 * reference + 0.5 * 1080 / height);
    }
}

TEST(FrameCompositor, BackgroundKindsAndTheirFallback)
{
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const std::filesystem::path package = root / "project";
    std::filesystem::create_directories(package / "media");
    uniformImage({320, 180}, QColor(0, 160, 0)).save(QString::fromStdString((package / "media/bg.png").string()));
    uniformImage({320, 180}, QColor(0, 160, 0)).save(QString::fromStdString((root / "outside.png").string()));
    std::filesystem::create_directories(root / "walls");
    uniformImage({320, 180}, QColor(160, 0, 160)).save(QString::fromStdString((root / "walls/dusk.png").string()));
    const SystemWallpaperLibrary wallpapers({WallpaperRoot{"mine", root / "walls"}},
                                            std::make_shared<NoWallpaperCatalog>(), root / "downloads");
    const QColor fallback(13, 13, 18);
    struct Case {
        CanvasBackground background;
        QColor top;
        QColor bottom;
    };
    const Case cases[] = {
        {{CanvasBackground::Solid{{0.2, 0.4, 0.6, 1}}}, QColor(51, 102, 153), QColor(51, 102, 153)},
        {{CanvasBackground::Gradient{{1, 0, 0, 0.5}, {0, 0, 1, 1}}}, QColor(128, 0, 0, 128), blue}, // premultiplied
        {{CanvasBackground::Image{"media/bg.png"}}, QColor(0, 160, 0), QColor(0, 160, 0)},
        {{CanvasBackground::Image{"media/missing.png"}}, fallback, fallback},
        {{CanvasBackground::Image{"../outside.png"}}, fallback, fallback}, // never read from outside the package
        {{CanvasBackground::Image{(root / "outside.png").string()}}, fallback, fallback},
        {{CanvasBackground::Wallpaper{"mine/dusk.png"}}, QColor(160, 0, 160), QColor(160, 0, 160)},
        {{CanvasBackground::Wallpaper{"mine/none.png"}}, fallback, fallback},
    };
    for (const Case& c : cases) {
        CanvasSettings canvas;
        canvas.background = c.background;
        FrameCompositor compositor({320, 180}, canvas, CursorSettings{}, package, nullptr,
                                   {.wallpapers = &wallpapers});
        const QImage frame = compositor.compose(FrameInputs{});
        EXPECT_TRUE(colourAt(frame, 160, 0, c.top));
        EXPECT_TRUE(colourAt(frame, 160, 179, c.bottom));
    }
    // A mesh draws its own picture, not a flat colour.
    CanvasSettings mesh;
    mesh.background = {CanvasBackground::Mesh{{7, {{0.9, 0.2, 0.3, 1}, {0.1, 0.3, 0.9, 1}}, 0.8, 0.3, 0, 0}}};
    const QImage meshFrame = FrameCompositor({320, 180}, mesh, CursorSettings{}, package).compose({});
    EXPECT_NE(meshFrame.pixel(10, 10), meshFrame.pixel(300, 170));
}

// A rendered device: a magenta block where the content rect it was given lies.
class FakeDeviceModel : public PosedDeviceModel {
public:
    explicit FakeDeviceModel(QSize canvas, bool draws)
        : m_canvas(canvas)
        , m_draws(draws)
    {
    }
    std::optional<QImage> render(const QImage&, const ScreenMotionPose&, const QRectF& contentRect) override
    {
        ++calls;
        lastContentRect = contentRect;
        if (!m_draws)
            return std::nullopt;
        QImage image = makeImage(m_canvas);
        QPainter(&image).fillRect(contentRect, QColor(255, 0, 255));
        return image;
    }
    int calls = 0;
    QRectF lastContentRect;

private:
    QSize m_canvas;
    bool m_draws;
};

TEST(FrameCompositor, RenderedDeviceReplacesTheCardAndIgnoresEdgeSnap)
{
    FrameInputs in = withScreen(uniformImage({1600, 900}, blue));
    in.zoom = {1.5, QPointF(0.02, 0.5), ZoomCenterSpace::source, 2, 0.3}; // snaps the flat card
    for (const bool draws : {true, false}) {
        auto model = std::make_unique<FakeDeviceModel>(fullHD, draws);
        FakeDeviceModel& fake = *model;
        FrameCompositor compositor(fullHD, solidCanvas(red), CursorSettings{}, {}, std::move(model));
        const QImage frame = compositor.compose(in);
        EXPECT_EQ(fake.calls, 1);
        EXPECT_EQ(fake.lastContentRect, QRectF(192, 108, 1536, 864));
        const QPointF centre = CanvasPlacement{draws ? QRectF(192, 108, 1536, 864) : compositor.contentRect(in),
                                               QSizeF(fullHD), {}, in.zoom, {}}
                                   .place({0.5, 0.5});
        EXPECT_TRUE(colourAt(frame, int(centre.x()), int(centre.y()), draws ? QColor(255, 0, 255) : blue)) << draws;
    }
    // Without a screen frame there is neither card nor device, and the device is not asked.
    auto model = std::make_unique<FakeDeviceModel>(fullHD, true);
    FakeDeviceModel& fake = *model;
    FrameCompositor compositor(fullHD, solidCanvas(red), CursorSettings{}, {}, std::move(model));
    EXPECT_TRUE(colourAt(compositor.compose(FrameInputs{}), 960, 540, red));
    EXPECT_EQ(fake.calls, 0);
}

TEST(FrameCompositor, RenderedPhoneStandsWhereTheCardWouldBe)
{
    const QSize canvas(480, 270);
    auto phone = RenderedPhone::create(canvas, 1);
    ASSERT_TRUE(phone);
    FrameCompositor withPhone(canvas, solidCanvas(red, 20), CursorSettings{}, {}, std::move(phone));
    FrameCompositor flat(canvas, solidCanvas(red, 20), CursorSettings{}, {});
    FrameInputs in = withScreen(uniformImage({590, 1280}, blue));
    in.contentAspectRatio = 590.0 / 1280.0;
    in.screenPose.tiltY = 20;
    const QImage frame = withPhone.compose(in);
    testing::saveScreenshot(frame, "rendered-phone");
    // The phone shows the screen near the card's middle and hides nothing beyond its own body.
    const QRectF card = flat.contentRect(in);
    EXPECT_GT(at(frame, int(card.center().x()), int(card.center().y())).b, 150);
    EXPECT_TRUE(colourAt(frame, 5, 135, red));
    EXPECT_NE(frame, flat.compose(in));
}

TEST(FrameCompositor, DeviceFrameScaleGrowsAboutItsCentreAndIsCutAtTheCard)
{
    testing::DeviceFrameFolder folder;
    const DeviceFrameAsset asset = folder.add("Fixture/Black", {{40, 80}, {4, 4, 32, 72}});
    const DeviceFrameCatalog catalog({testing::definitionWith(
        {testing::colorWith("black", {{DeviceOrientationMode::portrait, asset}})})});
    DeviceFrameImages images(folder.root());
    // A card of the frame's own shape, so the frame covers it exactly at scale 1.
    FrameInputs in = withScreen(uniformImage({200, 400}, blue));
    in.contentAspectRatio = 0.5;
    struct Case {
        double scale;
        QColor justInside;  // 2 pixels inside the card's left edge, half way down
        QColor justOutside; // 2 pixels outside it
    };
    const QColor body(90, 90, 90);
    const Case cases[] = {{1, body, Qt::white}, {1.2, body, Qt::white}, {0.8, Qt::white, Qt::white}};
    for (const Case& c : cases) {
        DeviceFrameSettings settings;
        settings.enabled = true;
        settings.scale = c.scale;
        in.deviceFrame = DeviceFramePair{settings, DeviceClass::iPhone};
        CanvasSettings canvas = solidCanvas(Qt::white);
        FrameCompositor compositor(fullHD, canvas, CursorSettings{}, {}, nullptr,
                                   {.deviceFrames = &catalog, .deviceFrameImages = &images});
        const QRectF card = compositor.contentRect(in);
        const QImage frame = compositor.compose(in);
        const int y = int(card.center().y());
        EXPECT_TRUE(colourAt(frame, int(card.left()) + 2, y, c.justInside, 3)) << c.scale;
        EXPECT_TRUE(colourAt(frame, int(card.left()) - 2, y, c.justOutside, 3)) << c.scale;
        EXPECT_TRUE(colourAt(frame, int(card.center().x()), y, blue, 3)) << c.scale; // the screen shows
    }
}

TEST(FrameCompositor, InstancesOnSeveralThreadsDrawTheSameFrames)
{
    // Everything a frame can share between instances: background, shadows, glyphs, fonts, text sizes.
    CanvasSettings canvas = solidCanvas(QColor(30, 30, 40), 60);
    canvas.background = {CanvasBackground::Mesh{{3, {{0.8, 0.3, 0.5, 1}, {0.2, 0.4, 0.9, 1}}, 0.7, 0.2, 0.1, 0.2}}};
    canvas.cornerRadius = 20;
    canvas.shadowEnabled = true;
    canvas.shadowOpacity = 0.5;
    CursorSettings cursor;
    cursor.style = CursorStyleID::classic;
    const auto inputsAt = [](int i) {
        FrameInputs in = withScreen(testing::sampleDesktop({640, 360}));
        in.screenPose.tiltY = 5 + i;
        in.zoom = {1.3, QPointF(0.4, 0.5), ZoomCenterSpace::source, 2, 0};
        in.cursor.position = QPointF(0.3 + 0.05 * i, 0.4);
        in.overlays = {textOverlay({0.1, 0.7, 0.5, 0.15}, {0.1, 0.1, 0.1, 0.7}),
                       overlayOf(OverlayEffect{OverlayEffect::Blur{0.4}}, {0.6, 0.1, 0.3, 0.3})};
        in.cameraImage = testing::sampleCamera();
        in.cameraShadowEnabled = true;
        in.cameraLayers = {{{0.2, 0.2, 0.85, 0.8, 30}, 1}};
        in.keyboardLabel = "⌘C";
        return in;
    };
    constexpr int frames = 4;
    std::vector<QImage> expected;
    {
        FrameCompositor alone({480, 270}, canvas, cursor, {});
        for (int i = 0; i < frames; ++i)
            expected.push_back(alone.compose(inputsAt(i)));
    }
    std::vector<std::vector<QImage>> drawn(4);
    std::vector<std::thread> workers;
    for (auto& mine : drawn)
        workers.emplace_back([&, &mine = mine] {
            FrameCompositor own({480, 270}, canvas, cursor, {});
            for (int i = 0; i < frames; ++i)
                mine.push_back(own.compose(inputsAt(i)));
        });
    for (auto& worker : workers)
        worker.join();
    for (const auto& mine : drawn)
        for (int i = 0; i < frames; ++i)
            EXPECT_EQ(mine[std::size_t(i)], expected[std::size_t(i)]) << i;
}

// A device that asks the job to stop while it is drawn, as a cancel arriving mid-frame does.
class StoppingDeviceModel : public PosedDeviceModel {
public:
    StoppingDeviceModel(QSize canvas, std::stop_source& stop) : m_canvas(canvas), m_stop(stop) {}
    std::optional<QImage> render(const QImage&, const ScreenMotionPose&, const QRectF& contentRect) override
    {
        m_stop.request_stop();
        QImage image = makeImage(m_canvas);
        QPainter(&image).fillRect(contentRect, QColor(255, 0, 255));
        return image;
    }

private:
    QSize m_canvas;
    std::stop_source& m_stop;
};

// A stop asked for during a frame is seen before the next drawing pass, so a cancelled export doesn't
// wait for whole frames; without a stop the frame is drawn to the end.
TEST(FrameCompositor, AStopDuringAFrameEndsItBeforeTheNextPass)
{
    std::stop_source stop;
    FrameCompositor stopped(fullHD, solidCanvas(red), CursorSettings{}, {},
                            std::make_unique<StoppingDeviceModel>(fullHD, stop));
    QImage frame;
    EXPECT_FALSE(stopped.composeInto(frame, withScreen(uniformImage({1600, 900}, blue)), stop.get_token()));
    EXPECT_FALSE(colourAt(frame, 960, 540, QColor(255, 0, 255)));

    std::stop_source unused;
    FrameCompositor whole(fullHD, solidCanvas(red), CursorSettings{}, {}, std::make_unique<FakeDeviceModel>(fullHD, true));
    EXPECT_TRUE(whole.composeInto(frame, withScreen(uniformImage({1600, 900}, blue)), unused.get_token()));
    EXPECT_TRUE(colourAt(frame, 960, 540, QColor(255, 0, 255)));
}

} // namespace
} // namespace pal
