#include "render/FrameRenderer.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"
#include "project/RecordedEventFiles.h"
#include "render/compositor/RepeatedFrameCheck.h"
#include "support/PointerEvents.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;

// A canvas small enough to keep the tests quick, 16:9 like the projects' default.
constexpr QSize canvas{320, 180};
const QColor backgroundColour(20, 120, 60);

std::filesystem::path framesFolder()
{
    const QByteArray chosen = qgetenv("PAL_SCREENSHOT_DIR");
    const std::filesystem::path folder = chosen.isEmpty() ? std::filesystem::path(PAL_RENDERER_FRAMES_DIR)
                                                          : std::filesystem::path(chosen.toStdString()) / "renderer";
    std::filesystem::create_directories(folder);
    return folder;
}

FrameSourceOptions oneDecoderThread()
{
    FrameSourceOptions options;
    options.decoderThreadCount = 1;
    return options;
}

FrameRendererOptions quickOptions()
{
    return {oneDecoderThread(), {}};
}

// A 64 x 48 recording of `seconds` on a flat green canvas with a little padding and no cursor.
RecordingProject plainProject(double seconds)
{
    RecordingProject project;
    project.source = {64, 48, 10};
    project.trimRange = {0, seconds};
    project.canvas.background = {CanvasBackground::Solid{{backgroundColour.redF(), backgroundColour.greenF(),
                                                          backgroundColour.blueF(), 1}}};
    project.canvas.padding = 40;
    project.canvas.cornerRadius = 0;
    project.canvas.shadowEnabled = false;
    project.camera.enabled = false;
    return project;
}

ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    return p;
}

ZoomEvent zoomTo2(double start, double peak, double end)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = start;
    zoom.peak = peak;
    zoom.end = end;
    zoom.scale = 2;
    return zoom;
}

CaptureSourceMetadata::DeviceInfo recordedDevice(std::string deviceClass)
{
    CaptureSourceMetadata::DeviceInfo device;
    device.deviceClass = std::move(deviceClass);
    return device;
}

bool isBackground(QRgb pixel)
{
    const QColor c(pixel);
    return std::abs(c.red() - backgroundColour.red()) <= 2 && std::abs(c.green() - backgroundColour.green()) <= 2
        && std::abs(c.blue() - backgroundColour.blue()) <= 2;
}

// The project names no screen recording: the package's "screen.mov" is shown. Frames asked for in
// order, going back and at random come out the same.
TEST(FrameRenderer, FramesInAnyOrderShowTheScreenRecordingAtTheirTime)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    FrameRenderer renderer(plainProject(2.0), package.folder(), canvas, quickOptions());

    std::vector<double> times;
    for (int i = 0; i < 20; ++i)
        times.push_back(i * 0.1 + 0.03);
    std::vector<QImage> inOrder;
    for (const double t : times) {
        auto frame = renderer.renderAt(t, true);
        ASSERT_TRUE(frame.has_value()) << t;
        EXPECT_EQ(frame->size(), canvas);
        EXPECT_EQ(colourCodedFrameIndex(*frame), int(std::lround((t - 0.03) * 10))) << t;
        inOrder.push_back(std::move(*frame));
    }
    ASSERT_NE(renderer.sources().screenReader(), nullptr);
    EXPECT_EQ(renderer.sources().screenReader()->restartCount(), 0);
    inOrder.front().save(QString::fromStdString((framesFolder() / "plain-first-frame.png").string()));

    // Back to the start in an export: the reader starts again and answers right.
    auto back = renderer.renderAt(times[3], true);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, inOrder[3]);
    EXPECT_EQ(renderer.sources().screenReader()->restartCount(), 1);

    std::vector<std::size_t> shuffled(times.size());
    for (std::size_t i = 0; i < shuffled.size(); ++i)
        shuffled[i] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const std::size_t i : shuffled) {
        auto single = renderer.renderAt(times[i], false);
        ASSERT_TRUE(single.has_value());
        EXPECT_EQ(*single, inOrder[i]) << times[i];
    }
}

// An export's threads each take a renderer of their own over one prepared project.
TEST(FrameRenderer, RenderersSharingOnePreparedProjectDrawTheSameFramesOnTheirOwnThreads)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    RecordingProject project = plainProject(2.0);
    project.media.cursorEvents = "cursor-events.json";
    std::vector<CursorEvent> events;
    for (int i = 0; i <= 120; ++i)
        events.push_back(testing::move(i / 60.0, 0.2 + 0.005 * i, 0.5));
    events.push_back(testing::click(1.0, 0.7, 0.5));
    ASSERT_TRUE(writeCursorEventsFile(package.folder() / "cursor-events.json", events));
    ZoomEvent zoom = zoomTo2(0.2, 1.0, 1.8);
    zoom.trackingMode = ZoomTrackingMode::cursor;
    project.zoomEvents = {zoom};
    project.cursor.trailLevel = CursorTrailLevel::strong;

    const auto prepared = PreparedRenderProject::prepare(project, package.folder(), canvas);
    std::vector<double> times;
    for (int i = 0; i < 18; ++i)
        times.push_back(0.05 + i * 0.1);
    FrameRenderer reference(prepared, quickOptions());
    std::vector<QImage> expected;
    for (const double t : times)
        expected.push_back(reference.renderAt(t, false).value_or(QImage()));
    expected[10].save(QString::fromStdString((framesFolder() / "shared-zoomed-cursor.png").string()));

    constexpr int threadCount = 3;
    std::vector<std::vector<QImage>> drawn(threadCount, std::vector<QImage>(times.size()));
    std::vector<std::thread> threads;
    for (int k = 0; k < threadCount; ++k) {
        threads.emplace_back([&, k] {
            FrameRenderer renderer(prepared, quickOptions());
            // Each thread in its own order; the first in order, as an export would.
            std::vector<std::size_t> order(times.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            if (k > 0)
                std::shuffle(order.begin(), order.end(), std::mt19937(k));
            for (const std::size_t i : order)
                drawn[k][i] = renderer.renderAt(times[i], k == 0).value_or(QImage());
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int k = 0; k < threadCount; ++k)
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(drawn[k][i], expected[i]) << "thread " << k << " at " << times[i];
    EXPECT_FALSE(expected[10].isNull());
    EXPECT_NE(expected[10], expected[0]); // zoomed, and the cursor moved
}

// An export reads the screen recording forward; while the card is drawn flat and unzoomed, smaller
// than the recording, the reader delivers the picture at the card's size, to be copied onto it.
// Output frames at 60 fps over a 10 fps recording: while the recording holds a picture, each frame
// repeats the one before, and draws exactly as it; a new picture, written into the memory the
// last one had (the reader reuses its pictures once they are let go), is never taken for a repeat.
TEST(FrameRenderer, FramesRepeatExactlyWhileTheRecordingHoldsItsPicture)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    FrameRenderer renderer(plainProject(2.0), package.folder(), canvas, quickOptions());
    FrameCompositor compositor = renderer.makeCompositor();
    RepeatedFrameCheck check;
    QImage lastFrame;
    int lastIndex = -1;
    int repeats = 0;
    for (int i = 0; i < 114; ++i) {
        const double t = i / 60.0;
        QImage frame;
        bool repeat = false;
        int index = -1;
        {
            // Only this frame's inputs are alive, so the reader writes each new picture into the
            // memory of one it made before.
            const auto inputs = renderer.frameInputs(t, std::nullopt, true, t);
            ASSERT_TRUE(inputs.has_value() && inputs->screenImage) << t;
            index = colourCodedFrameIndex(*inputs->screenImage);
            repeat = check.repeatsLast(*inputs);
            frame = compositor.compose(*inputs);
        }
        EXPECT_EQ(repeat, i > 0 && index == lastIndex) << "frame " << i << " shows " << index << " after " << lastIndex;
        if (i > 0) {
            EXPECT_EQ(frame == lastFrame, repeat) << "frame " << i;
        }
        repeats += repeat ? 1 : 0;
        lastFrame = frame;
        lastIndex = index;
    }
    EXPECT_EQ(repeats, 114 - 19);
}

// Any value that changes, or a picture written again or swapped for another (even one with the
// same pixels), ends a repeat; a copy of the same picture doesn't.
TEST(FrameRenderer, ARepeatNeedsEveryValueAndTheVeryPicturesOfTheFrameBefore)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    FrameRenderer renderer(plainProject(2.0), package.folder(), canvas, quickOptions());
    const auto base = renderer.frameInputs(0.5, std::nullopt, true, 0.5);
    ASSERT_TRUE(base.has_value() && base->screenImage);
    QImage camera(8, 8, QImage::Format_ARGB32_Premultiplied);
    camera.fill(Qt::red);
    struct Case {
        const char* change;
        std::function<void(FrameInputs&)> apply;
        bool repeats;
    };
    const Case cases[] = {
        {"nothing", [](FrameInputs&) {}, true},
        {"the screen picture shared again", [](FrameInputs& in) { in.screenImage = QImage(*in.screenImage); }, true},
        {"the screen picture written again",
         [](FrameInputs& in) {
             in.screenImage->detach();
             in.screenImage->bits()[0] ^= 1;
         },
         false},
        {"the same pixels in another picture", [](FrameInputs& in) { in.screenImage = in.screenImage->copy(); }, false},
        {"no screen picture", [](FrameInputs& in) { in.screenImage.reset(); }, false},
        {"a camera picture", [&](FrameInputs& in) { in.cameraImage = camera; }, false},
        {"the cursor moved", [](FrameInputs& in) { in.cursor.position = QPointF(0.25, 0.5); }, false},
        {"the zoom", [](FrameInputs& in) { in.zoom.scale = 1.5; }, false},
        {"a key shown", [](FrameInputs& in) { in.keyboardLabel = "Ctrl+S"; }, false},
    };
    for (const Case& c : cases) {
        RepeatedFrameCheck check;
        ASSERT_FALSE(check.repeatsLast(*base)) << "a first frame repeats nothing";
        FrameInputs next = *base;
        c.apply(next);
        EXPECT_EQ(check.repeatsLast(next), c.repeats) << c.change;
    }
}

TEST(FrameRenderer, AnExportTakesTheScreenPictureAtTheSizeOfItsUnzoomedCard)
{
    MediaFixtures package;
    ASSERT_FALSE(package.patternVideo("screen.mov", 10, 2.0, QSize(640, 360)).empty());
    RecordingProject project = plainProject(2.0);
    project.source = {640, 360, 10};
    project.zoomEvents = {zoomTo2(1.0, 1.3, 1.8)};
    FrameRenderer renderer(project, package.folder(), canvas, quickOptions());
    // A padding of 40 points is 6.67 pixels here: the card is 296.3 x 166.7 pixels.
    const QSize card(296, 167);
    const QSize recording(640, 360);
    struct Case {
        double time;
        bool sequential;
        QSize expected;
        bool knownOpaque;
    };
    const Case cases[] = {
        {0.5, true, card, true},
        {1.4, true, recording, true},  // zoomed
        {1.9, true, card, true},       // the zoom is over
        {0.6, false, recording, false}, // a single frame is grabbed at the recording's size
    };
    for (const Case& c : cases) {
        const auto inputs = renderer.frameInputs(c.time, std::nullopt, c.sequential, c.time);
        ASSERT_TRUE(inputs.has_value() && inputs->screenImage) << c.time;
        EXPECT_EQ(inputs->screenImage->size(), c.expected) << c.time;
        EXPECT_EQ(inputs->screenImageOpaque, c.knownOpaque) << c.time;
    }

    // A recording smaller than its card keeps its own size.
    MediaFixtures small;
    ASSERT_FALSE(small.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    FrameRenderer smallRenderer(plainProject(2.0), small.folder(), canvas, quickOptions());
    const auto inputs = smallRenderer.frameInputs(0.5, std::nullopt, true, 0.5);
    ASSERT_TRUE(inputs.has_value() && inputs->screenImage);
    EXPECT_EQ(inputs->screenImage->size(), QSize(64, 48));
}

// Clip pieces 0-1 s and 1.5-2.5 s of the recording with a gap from 1 s to 1.5 s on the timeline; the
// camera follows them. A key press at 0.35 s and a pointer moving from 0.1 s on.
class FrameInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
        ASSERT_FALSE(package.colourCodedVideo("camera.mov", 10, 20, 5).empty());
        project = plainProject(2.0);
        project.media.camera = "camera.mov";
        project.media.cursorEvents = "cursor-events.json";
        project.media.keyboardEvents = "keyboard-events.json";
        project.camera.enabled = true;
        project.camera.isDetached = false;
        project.clipSegments = {piece(0, 1, 0), piece(1, 2, 1.5)};
        std::vector<CursorEvent> pointer;
        for (int i = 1; i <= 20; ++i)
            pointer.push_back(testing::move(i * 0.1, 0.5, 0.5));
        ASSERT_TRUE(writeCursorEventsFile(package.folder() / "cursor-events.json", pointer));
        KeyboardEvent press;
        press.id = Uuid::random();
        press.timestamp = 0.35;
        press.keyLabel = "S";
        press.modifiers = RecordedKeyModifiers::command;
        ASSERT_TRUE(writeKeyboardEventsFile(package.folder() / "keyboard-events.json", {press}));
    }

    FrameInputs inputsAt(double t)
    {
        FrameRenderer renderer(project, package.folder(), canvas, quickOptions());
        const auto times = renderer.prepared().sourceTimes(t);
        auto inputs = renderer.frameInputs(times.screen, times.camera, false, t);
        EXPECT_TRUE(inputs.has_value());
        return inputs ? std::move(*inputs) : FrameInputs{};
    }

    MediaFixtures package;
    RecordingProject project;
};

TEST_F(FrameInputsTest, ScreenCursorAndBadgeFollowTheScreenAndLeaveItsGaps)
{
    const FrameInputs shown = inputsAt(0.4);
    ASSERT_TRUE(shown.screenImage.has_value());
    EXPECT_EQ(colourCodedFrameIndex(*shown.screenImage), 4);
    EXPECT_TRUE(shown.cursor.position.has_value());
    EXPECT_EQ(shown.keyboardLabel, std::optional<std::string>("Super+S"));
    ASSERT_TRUE(shown.cameraImage.has_value());
    EXPECT_EQ(colourCodedFrameIndex(*shown.cameraImage), 4);
    EXPECT_EQ(shown.cameraLayers.size(), 1u);

    // In the gap: no screen, nothing drawn over it, no camera.
    const FrameInputs gap = inputsAt(1.2);
    EXPECT_FALSE(gap.screenImage.has_value());
    EXPECT_EQ(gap.cursor, CursorFrameState::none());
    EXPECT_FALSE(gap.keyboardLabel.has_value());
    EXPECT_FALSE(gap.cameraImage.has_value());
    EXPECT_TRUE(gap.cameraLayers.empty());

    // The second piece shows the recording from 1.5 s on.
    const FrameInputs later = inputsAt(1.5 + 0.25);
    ASSERT_TRUE(later.screenImage.has_value());
    EXPECT_EQ(colourCodedFrameIndex(*later.screenImage), 12);
}

TEST_F(FrameInputsTest, ACameraCoveringTheCanvasHidesTheScreenButNotTheZoom)
{
    ClipSegment& first = project.clipSegments.edit().front();
    first.cameraStyle = CameraStyle{};
    first.cameraStyle->isFullScreen = true;
    first.screenMotion3D = ScreenMotion3D{{10, 0, 0, 0.5, 1, 0, 0}, {20, 0, 0, 0.5, 1, 0, 0}};
    ZoomEvent zoom = zoomTo2(0, 0.5, 1);
    zoom.centerSpace = ZoomCenterSpace::canvas;
    project.zoomEvents = {zoom};

    const FrameInputs covered = inputsAt(0.5);
    EXPECT_FALSE(covered.screenImage.has_value());
    EXPECT_EQ(covered.cursor, CursorFrameState::none());
    EXPECT_FALSE(covered.keyboardLabel.has_value());
    EXPECT_EQ(covered.screenPose, ScreenMotionPose::identity());
    EXPECT_TRUE(covered.cameraImage.has_value());
    EXPECT_GT(covered.zoom.scale, 1.9);
    // The full-screen bubble doesn't shrink while zoomed.
    ASSERT_EQ(covered.cameraLayers.size(), 1u);
    EXPECT_DOUBLE_EQ(covered.cameraLayers.front().rect.widthFraction, 1.0);

    // Without the camera the screen shows in its pose.
    project.camera.enabled = false;
    const FrameInputs uncovered = inputsAt(0.5);
    EXPECT_TRUE(uncovered.screenImage.has_value());
    EXPECT_GT(uncovered.screenPose.tiltX, 10);
}

TEST_F(FrameInputsTest, NoBubbleWithoutACameraPictureAndASmallerOneWhileZoomed)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0;
    zoom.peak = 0.5;
    zoom.end = 1;
    zoom.scale = 2.5;
    project.zoomEvents = {zoom};
    project.camera.zoomShrinkFactor = 0.5;
    const FrameInputs zoomed = inputsAt(0.5);
    ASSERT_EQ(zoomed.cameraLayers.size(), 1u);
    project.zoomEvents.clear();
    const FrameInputs plain = inputsAt(0.5);
    ASSERT_EQ(plain.cameraLayers.size(), 1u);
    EXPECT_NEAR(zoomed.cameraLayers.front().rect.widthFraction, plain.cameraLayers.front().rect.widthFraction * 0.5,
                1e-9);

    std::filesystem::remove(package.folder() / "camera.mov");
    const FrameInputs missing = inputsAt(0.5);
    EXPECT_FALSE(missing.cameraImage.has_value());
    EXPECT_TRUE(missing.cameraLayers.empty());
}

// A recording cropped by its piece and the project; whether the crop applies depends on where the
// recording came from and on the device frame.
TEST(FrameRendererCrop, ADeviceRecordingInItsFrameIgnoresEveryCrop)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 5, 5).empty());
    using Kind = CaptureSourceMetadata::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool frameOn;
        bool cropped;
    };
    const Case cases[] = {
        {"device in its frame", Kind::iosDevice, true, false},
        {"device without its frame", Kind::iosDevice, false, true},
        {"display with the frame setting on", Kind::display, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = plainProject(0.5);
        project.source = {1000, 2000, 10};
        project.captureSource = CaptureSourceMetadata{c.kind, recordedDevice("iPad")};
        project.deviceFrame.enabled = c.frameOn;
        project.screenCrop = {0, 0, 0.5, 0.5};
        ClipSegment cropped = piece(0, 0.5, 0);
        cropped.cropRegion = CropRegion{0.1, 0.2, 0.5, 0.25};
        project.clipSegments = {cropped};
        FrameRenderer renderer(project, package.folder(), canvas, quickOptions());
        const auto inputs = renderer.frameInputs(0.2, std::nullopt, false, 0.2);
        ASSERT_TRUE(inputs.has_value());
        EXPECT_EQ(inputs->crop, c.cropped ? *cropped.cropRegion : CropRegion::fullFrame());
        EXPECT_DOUBLE_EQ(inputs->contentAspectRatio, c.cropped ? (0.5 * 1000) / (0.25 * 2000) : 0.5);
        EXPECT_EQ(inputs->deviceFrame.has_value(), c.frameOn);
    }
}

TEST(PreparedRenderProject, DeviceFrameAndThreeDPhoneFollowTheRecordedDevice)
{
    using Kind = CaptureSourceMetadata::Kind;
    struct Case {
        const char* name;
        std::optional<CaptureSourceMetadata> source;
        bool frameOn;
        std::optional<DeviceFrameRenderMode> mode;
        std::optional<DeviceClass> frameClass;
        bool phone;
    };
    const auto device = [](Kind kind, const char* deviceClass) {
        return CaptureSourceMetadata{kind, recordedDevice(deviceClass)};
    };
    const Case cases[] = {
        {"iPhone in 3-D", device(Kind::iosDevice, "iPhone"), true, DeviceFrameRenderMode::threeD, DeviceClass::iPhone, true},
        {"iPad in 3-D", device(Kind::iosDevice, "iPad"), true, DeviceFrameRenderMode::threeD, DeviceClass::iPad, false},
        {"iPhone in 2-D", device(Kind::iosDevice, "iPhone"), true, DeviceFrameRenderMode::twoD, DeviceClass::iPhone, false},
        {"iPhone, no mode stored", device(Kind::iosDevice, "iPhone"), true, std::nullopt, DeviceClass::iPhone, false},
        {"iPhone, frame off", device(Kind::iosDevice, "iPhone"), false, DeviceFrameRenderMode::threeD, std::nullopt, false},
        {"a class no device has", device(Kind::iosDevice, "Watch"), true, DeviceFrameRenderMode::threeD, std::nullopt, false},
        {"unknown class", device(Kind::iosDevice, "unknown"), true, DeviceFrameRenderMode::twoD, DeviceClass::unknown, false},
        {"a display", CaptureSourceMetadata{Kind::display, std::nullopt}, true, DeviceFrameRenderMode::threeD, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = plainProject(1);
        project.captureSource = c.source;
        project.deviceFrame.enabled = c.frameOn;
        project.deviceFrame.renderMode = c.mode;
        const auto prepared = PreparedRenderProject::prepare(project, "/nonexistent", canvas);
        EXPECT_EQ(prepared->showsDeviceModel3D(), c.phone);
        EXPECT_EQ(prepared->deviceFrame().has_value(), c.frameClass.has_value());
        if (prepared->deviceFrame() && c.frameClass) {
            EXPECT_EQ(prepared->deviceFrame()->deviceClass, *c.frameClass);
        }
    }
}

TEST(PreparedRenderProject, CanvasShapeFollowsTheAspectRatioSetting)
{
    struct Case {
        CanvasAspectRatio setting;
        SourceMetadata source;
        double ratio;
    };
    const Case cases[] = {
        {CanvasAspectRatio::automatic, {1440, 900, 30}, 1.6},
        {CanvasAspectRatio::automatic, {0, 900, 30}, 16.0 / 9},
        {CanvasAspectRatio::widescreen, {1440, 900, 30}, 16.0 / 9},
        {CanvasAspectRatio::vertical, {1440, 900, 30}, 0.5625},
        {CanvasAspectRatio::square, {1440, 900, 30}, 1},
        {CanvasAspectRatio::classic, {1440, 900, 30}, 4.0 / 3},
        {CanvasAspectRatio::tall, {1440, 900, 30}, 0.75},
        {CanvasAspectRatio::portrait, {1440, 900, 30}, 0.8},
    };
    for (const Case& c : cases) {
        RecordingProject project = plainProject(1);
        project.canvas.aspectRatio = c.setting;
        project.source = c.source;
        EXPECT_DOUBLE_EQ(PreparedRenderProject::prepare(project, "/nonexistent", canvas)->canvasAspectRatio(), c.ratio);
    }
}

TEST(PreparedRenderProject, EventFilesAreReadOnceWhileUnchangedAndMissingOnesGiveNoEvents)
{
    MediaFixtures package;
    const auto file = package.folder() / "cursor-events.json";
    ASSERT_TRUE(writeCursorEventsFile(file, {testing::move(0.1, 0.2, 0.3), testing::move(0.2, 0.3, 0.4)}));
    RecordingProject project = plainProject(1);
    project.media.cursorEvents = "cursor-events.json";

    const auto first = PreparedRenderProject::prepare(project, package.folder(), canvas);
    const auto second = PreparedRenderProject::prepare(project, package.folder(), canvas);
    EXPECT_EQ(first->pointer().eventCount(), 2u);
    EXPECT_EQ(&first->pointer(), &second->pointer());

    // Rewritten with the same size: read afresh.
    ASSERT_TRUE(writeCursorEventsFile(file, {testing::move(0.1, 0.2, 0.3), testing::move(0.2, 0.9, 0.4)}));
    const auto rewritten = PreparedRenderProject::prepare(project, package.folder(), canvas);
    ASSERT_EQ(rewritten->pointer().eventCount(), 2u);
    EXPECT_EQ(rewritten->pointer().smoother().moveSamples()[1].x, 0.9);
    EXPECT_EQ(first->pointer().smoother().moveSamples()[1].x, 0.3); // a job under way keeps what it read

    struct Case {
        const char* name;
        std::optional<std::string> cursorEvents;
        std::string content; // written to "damaged.json"
    };
    const Case cases[] = {
        {"no file named", std::nullopt, ""},
        {"file missing", "gone.json", ""},
        {"outside the package", "../cursor-events.json", ""},
        {"damaged", "damaged.json", R"([{"timestamp":0.1,"x":0.2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        package.textFile("damaged.json", c.content);
        project.media.cursorEvents = c.cursorEvents;
        project.media.keyboardEvents = c.cursorEvents;
        const auto prepared = PreparedRenderProject::prepare(project, package.folder(), canvas);
        EXPECT_EQ(prepared->pointer().eventCount(), 0u);
        EXPECT_TRUE(prepared->pointer().smoother().isEmpty());
        EXPECT_TRUE(prepared->keys().events().empty());
    }
}

TEST(FrameRenderer, OnlyAMissingScreenPictureFailsAFrameAndTheRendererRecovers)
{
    MediaFixtures fixtures;
    const auto package = fixtures.folder() / "project.pallastrome";
    std::filesystem::create_directory(package);
    RecordingProject project = plainProject(2.0);
    project.clipSegments = {piece(0, 1, 0), piece(1, 2, 1.5)};
    FrameRenderer renderer(project, package, canvas, quickOptions());

    for (const bool sequential : {true, false}) {
        const auto failed = renderer.renderAt(0.5, sequential);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), MediaError::fileMissing);
    }
    // A time in the gap needs no picture.
    const auto gap = renderer.renderAt(1.2, false);
    ASSERT_TRUE(gap.has_value());
    EXPECT_TRUE(isBackground(gap->pixel(canvas.width() / 2, canvas.height() / 2)));

    ASSERT_FALSE(fixtures.colourCodedVideo("project.pallastrome/screen.mov", 10, 20, 5).empty());
    const auto later = renderer.renderAt(0.5, false);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(colourCodedFrameIndex(*later), 5);
}

MediaOverlay overlayAt(std::string path, NormalizedRect frame)
{
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.mediaPath = std::move(path);
    overlay.startTime = 0;
    overlay.duration = 2;
    overlay.frame = frame;
    overlay.opacity = 1;
    return overlay;
}

// Descriptors this process holds open on a file.
int openDescriptorsOf(const std::filesystem::path& file)
{
    int count = 0;
    const auto target = std::filesystem::canonical(file);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto linked = std::filesystem::read_symlink(entry.path(), error);
        if (!error && linked == target)
            ++count;
    }
    return count;
}

TEST(FrameRenderer, OverlaysOfOneVideoShareItsDecoderAndAStillShowsOnceItsFileExists)
{
    MediaFixtures package;
    std::filesystem::create_directory(package.folder() / "media");
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 5, 5).empty());
    ASSERT_FALSE(package.colourCodedVideo("media/clip.mov", 10, 20, 5).empty());
    RecordingProject project = plainProject(2.0);
    const MediaOverlay left = overlayAt("media/clip.mov", {0.02, 0.02, 0.2, 0.2});
    const MediaOverlay right = overlayAt("media/clip.mov", {0.78, 0.02, 0.2, 0.2});
    const MediaOverlay still = overlayAt("media/still.png", {0.0, 0.4, 0.1, 0.2});
    project.mediaOverlays = {left, right, still};
    FrameRenderer renderer(project, package.folder(), canvas, quickOptions());

    const auto overlayCentre = [&](const QImage& frame, const MediaOverlay& overlay) {
        return frame.pixel(int((overlay.frame.x + overlay.frame.width / 2) * canvas.width()),
                           int((overlay.frame.y + overlay.frame.height / 2) * canvas.height()));
    };
    const auto frameIndexOf = [](QRgb pixel) {
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.setPixel(0, 0, pixel);
        return colourCodedFrameIndex(dot);
    };
    auto frame = renderer.renderAt(0.65, false);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frameIndexOf(overlayCentre(*frame, left)), 6);
    EXPECT_EQ(overlayCentre(*frame, left), overlayCentre(*frame, right));
    EXPECT_EQ(openDescriptorsOf(package.folder() / "media/clip.mov"), 1);
    EXPECT_TRUE(isBackground(overlayCentre(*frame, still)));

    QImage red(8, 8, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((package.folder() / "media/still.png").string())));
    frame = renderer.renderAt(0.7, false);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(QColor(overlayCentre(*frame, still)), QColor(Qt::red));
    frame->save(QString::fromStdString((framesFolder() / "overlays.png").string()));
}

} // namespace
} // namespace pal
