// What a stage frame shows, gathered from a render snapshot as the render worker gathers it: the
// three clocks, the zoom while a follow line is drawn, a gap in the Clip track, the phone in 3-D.

#include "editor/preview/StageRenderer.h"

#include "platform/media/MediaTime.h"
#include "project/RecordedEventFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace pal {
namespace {

namespace fs = std::filesystem;

QImage flatPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

PlayerFrame pictureAt(double timelineTime, double sourceTime, QColor colour = Qt::darkCyan)
{
    PlayerFrame frame;
    frame.image = flatPicture({320, 180}, colour);
    frame.sourceTime = MediaTime::fromSeconds(sourceTime);
    frame.timelineTime = timelineTime;
    frame.serial = 1;
    return frame;
}

ClipSegment piece(double sourceStart, double sourceEnd, std::optional<double> timelineStart = std::nullopt)
{
    ClipSegment segment;
    segment.id = Uuid::random();
    segment.sourceStart = sourceStart;
    segment.sourceEnd = sourceEnd;
    segment.timelineStart = timelineStart;
    return segment;
}

RecordingProject stageProject()
{
    RecordingProject project;
    project.source = {320, 180, 30};
    project.trimRange = {0, 4};
    project.clipSegments = std::vector{piece(0, 4)};
    project.canvas.padding = 40;
    return project;
}

ZoomEvent zoomOver(double start, double end, double scale)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = start;
    zoom.end = end;
    zoom.peak = (start + end) / 2;
    zoom.scale = scale;
    zoom.centerX = 0.3;
    zoom.centerY = 0.3;
    zoom.motionBlurIntensity = 1;
    // The mode that follows the pointer with its motion blurred.
    zoom.trackingMode = ZoomTrackingMode::threshold;
    return zoom;
}

class StageDerivationTest : public ::testing::Test {
protected:
    fs::path package() const { return fs::path(m_folder.path().toStdString()); }

    EditorRenderSnapshot snapshot(RecordingProject project, double playhead, std::optional<PlayerFrame> screen)
    {
        EditorRenderSnapshot snap;
        snap.project = std::make_shared<const RecordingProject>(std::move(project));
        snap.projectRevision = ++m_revision;
        snap.playheadTime = playhead;
        if (screen)
            snap.screen = *screen;
        return snap;
    }

    FrameInputs inputs(const EditorRenderSnapshot& snap, StageOptions options = {{640, 360}})
    {
        auto in = m_renderer.inputs(snap, package(), options);
        EXPECT_TRUE(in.has_value());
        return in ? *in : FrameInputs{};
    }

    QTemporaryDir m_folder;
    StageRenderer m_renderer;
    std::uint64_t m_revision = 0;
};

TEST_F(StageDerivationTest, TheClocksAreThePlayheadAndWhereTheProjectMapsItWhateverPictureIsOnHand)
{
    // Pieces [0,2] at 1x, then source [2,3] at 2x from timeline 2: timeline 2.25 shows source 2.5.
    RecordingProject project = stageProject();
    ClipSegment fast = piece(2, 3);
    fast.speed = 2;
    project.clipSegments = std::vector{piece(0, 2), fast};

    struct Case {
        const char* name;
        double playhead;
        std::optional<PlayerFrame> screen;
        StageClocks expected;
    };
    const Case cases[] = {
        // The recording holds no picture after 1.0 until the screen changes again: that picture
        // stands in, and what is drawn over it is of the playhead.
        {"still screen", 1.9, pictureAt(1.0, 1.0), {1.9, 1.9, std::nullopt}},
        // A seek to 2.25 still under way shows the old picture under the new moment.
        {"seek on its way", 2.25, pictureAt(1.0, 1.0), {2.25, 2.5, std::nullopt}},
        {"picture of the playhead", 2.25, pictureAt(2.25, 2.5), {2.25, 2.5, std::nullopt}},
        {"no picture yet", 2.25, std::nullopt, {2.25, 2.5, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snap = snapshot(project, c.playhead, c.screen);
        const auto in = m_renderer.inputs(snap, package(), {{640, 360}});
        EXPECT_EQ(m_renderer.lastClocks(), c.expected);
        // Without a picture where the screen is due there is nothing to draw yet.
        EXPECT_EQ(in.has_value(), c.screen.has_value());
    }
}

TEST_F(StageDerivationTest, OverAStillScreenTheCursorZoomAndOverlaysAreThoseOfThePlayhead)
{
    // The pointer sweeps right while the screen stays still from 1.845 s to 2.395 s, a zoom follows
    // it and an overlay fades in: the frame at 2.35 over the picture of 1.845 draws everything but
    // the picture as the frame over a picture of 2.35 does.
    RecordingProject project = stageProject();
    project.media.cursorEvents = "cursor-events.json";
    std::vector<CursorEvent> pointer;
    for (int i = 0; i <= 240; ++i)
        pointer.push_back({i / 60.0, 0.1 + 0.8 * i / 240.0, 0.5, CursorType::arrow, CursorEventKind::move});
    ASSERT_TRUE(writeCursorEventsFile(package() / "cursor-events.json", pointer));
    project.zoomEvents = std::vector{zoomOver(1.5, 3.5, 2.0)};
    MediaOverlay highlight;
    highlight.id = Uuid::random();
    highlight.startTime = 2.0;
    highlight.duration = 1.5;
    highlight.frame = {0.1, 0.1, 0.3, 0.3};
    highlight.effect = OverlayEffect{};
    highlight.animation = OverlayAnimation{OverlayAnimationPhase{OverlayAnimationKind::fade, 0.5}, std::nullopt};
    project.mediaOverlays = std::vector{highlight};

    const FrameInputs stale = inputs(snapshot(project, 2.35, pictureAt(1.845, 1.845)));
    const FrameInputs fresh = inputs(snapshot(project, 2.35, pictureAt(2.35, 2.35)));
    const FrameInputs earlier = inputs(snapshot(project, 1.89, pictureAt(1.845, 1.845)));
    EXPECT_EQ(stale.cursor, fresh.cursor);
    EXPECT_EQ(stale.zoom, fresh.zoom);
    EXPECT_EQ(stale.zoomBlurSample, fresh.zoomBlurSample);
    ASSERT_EQ(stale.overlays.size(), 1u);
    ASSERT_EQ(fresh.overlays.size(), 1u);
    EXPECT_EQ(stale.overlays[0].state, fresh.overlays[0].state);
    // And the pointer did move over the still stretch.
    EXPECT_NE(stale.cursor, earlier.cursor);
}

TEST_F(StageDerivationTest, ALineBeingDrawnShowsTheCanvasUnzoomedAndUnblurred)
{
    RecordingProject project = stageProject();
    project.zoomEvents = std::vector{zoomOver(0.5, 3.5, 2.0)};
    // Between start and peak the zoom moves, so it has a blur sample too.
    const auto snap = snapshot(project, 1.2, pictureAt(1.2, 1.2));

    const FrameInputs zoomed = inputs(snap);
    EXPECT_GT(zoomed.zoom.scale, 1.0);
    EXPECT_GT(zoomed.zoomBlurSample.intensity, 0.0);

    const FrameInputs drawing = inputs(snap, {{640, 360}, RenderQuality::full, true});
    EXPECT_EQ(drawing.zoom, ZoomState::identity());
    EXPECT_EQ(drawing.zoomBlurSample.intensity, 0.0);
    // The rest of the frame is the same frame.
    EXPECT_TRUE(drawing.screenImage.has_value());
}

TEST_F(StageDerivationTest, AGapInTheClipTrackShowsBackgroundOverlaysAndTheBubbleButNoScreen)
{
    RecordingProject project = stageProject();
    // Timeline [0,1] shows source [0,1]; [1,2] is a gap; [2,4] shows source [1,3].
    project.clipSegments = std::vector{piece(0, 1, 0.0), piece(1, 3, 2.0)};
    project.media.camera = "camera.mp4";
    project.camera.enabled = true;
    project.camera.isDetached = true;
    project.cameraSegments = std::vector{piece(0, 4, 0.0)};
    MediaOverlay highlight;
    highlight.id = Uuid::random();
    highlight.startTime = 0;
    highlight.duration = 4;
    highlight.frame = {0.1, 0.1, 0.3, 0.3};
    highlight.effect = OverlayEffect{};
    project.mediaOverlays = std::vector{highlight};

    // The player has no picture in empty time.
    auto snap = snapshot(project, 1.5, std::nullopt);
    PlayerFrame camera = pictureAt(1.5, 1.5, Qt::magenta);
    snap.camera = camera;

    const FrameInputs in = inputs(snap);
    EXPECT_FALSE(m_renderer.lastClocks().screenSourceTime.has_value());
    EXPECT_FALSE(in.screenImage.has_value());
    EXPECT_EQ(in.screenPose, ScreenMotionPose::identity());
    EXPECT_EQ(in.cursor, CursorFrameState::none());
    EXPECT_FALSE(in.keyboardLabel.has_value());
    ASSERT_EQ(in.overlays.size(), 1u);
    EXPECT_EQ(in.overlays[0].state.id(), highlight.id);
    ASSERT_TRUE(in.cameraImage.has_value());
    EXPECT_EQ(in.cameraLayers.size(), 1u);
}

TEST_F(StageDerivationTest, APhoneRecordingIn3DIsDrawnWholeWhateverTheCrop)
{
    RecordingProject project = stageProject();
    project.screenCrop = {0.25, 0.25, 0.5, 0.5};
    CaptureSourceMetadata::DeviceInfo phone;
    phone.deviceClass = "iPhone";
    project.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, phone};
    project.deviceFrame.enabled = true;
    project.deviceFrame.renderMode = DeviceFrameRenderMode::threeD;

    const FrameInputs in = inputs(snapshot(project, 1.0, pictureAt(1.0, 1.0)));
    ASSERT_NE(m_renderer.prepared(), nullptr);
    EXPECT_TRUE(m_renderer.prepared()->showsDeviceModel3D());
    EXPECT_EQ(in.crop, CropRegion::fullFrame());

    // The same recording flat on the canvas keeps its crop.
    project.deviceFrame.enabled = false;
    const FrameInputs flat = inputs(snapshot(project, 1.0, pictureAt(1.0, 1.0)));
    EXPECT_EQ(flat.crop, (CropRegion{0.25, 0.25, 0.5, 0.5}));
}

TEST_F(StageDerivationTest, WhilePlayingInQualityTheBubbleEasesIntoANewPlaceOverOnePreviewFrame)
{
    RecordingProject project = stageProject();
    project.media.camera = "camera.mp4";
    project.camera.enabled = true;
    const auto bubbleAt = [&](double centerX, double time) {
        project.camera.centerX = centerX;
        auto snap = snapshot(project, time, pictureAt(time, time));
        snap.camera = pictureAt(time, time, Qt::magenta);
        return snap;
    };
    const double frame = 1.0 / 60;
    struct Step {
        double time;
        double centerX;        // the style's
        double easedCenterX;   // drawn while playing in quality
    };
    // The style jumps at the second frame; drawn, the bubble sets off there and arrives one preview
    // frame (two recording frames) later. A seek back shows the style where it is at once.
    const Step steps[] = {
        {1.0, 0.2, 0.2},
        {1.0 + frame, 0.8, 0.2},
        {1.0 + 2 * frame, 0.8, 0.5},
        {1.0 + 3 * frame, 0.8, 0.8},
        {1.0 + 4 * frame, 0.8, 0.8},
        {0.5, 0.3, 0.3},
    };
    for (const bool animates : {true, false}) {
        StageRenderer renderer;
        for (const Step& step : steps) {
            SCOPED_TRACE(::testing::Message() << "animates " << animates << " at " << step.time);
            const auto in = renderer.inputs(bubbleAt(step.centerX, step.time), package(),
                                            {{640, 360}, RenderQuality::full, false, animates});
            ASSERT_TRUE(in.has_value());
            ASSERT_EQ(in->cameraLayers.size(), 1u);
            EXPECT_NEAR(in->cameraLayers[0].rect.centerX, animates ? step.easedCenterX : step.centerX, 1e-9);
            // Only the place eases; the size is the style's all along.
            EXPECT_NEAR(in->cameraLayers[0].rect.widthFraction, project.camera.sizeFraction, 1e-9);
        }
    }
}

TEST_F(StageDerivationTest, TheBubbleShrinksWithTheZoomByItsFactor)
{
    RecordingProject project = stageProject();
    project.media.camera = "camera.mp4";
    project.camera.enabled = true;
    ZoomEvent zoom = zoomOver(0.5, 3.5, 1.75);
    zoom.trackingMode = ZoomTrackingMode::region;
    zoom.holdDuration = 1;
    project.zoomEvents = std::vector{zoom};
    struct Case {
        const char* name;
        bool shrinks;
        double factor;
        double k; // share of the bubble's size kept at zoom 1.75
    };
    // p = (1.75 - 1) / 1.5 = 0.5, k = 1 - p (1 - factor).
    const Case cases[] = {
        {"half", true, 0.5, 0.75},
        {"a factor above 1 is 1", true, 1.4, 1.0},
        {"a factor below 0 is 0", true, -1.0, 0.5},
        {"shrinking off", false, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.camera.shrinksDuringZoom = c.shrinks;
        project.camera.zoomShrinkFactor = c.factor;
        auto snap = snapshot(project, 2.0, pictureAt(2.0, 2.0));
        snap.camera = pictureAt(2.0, 2.0, Qt::magenta);
        const FrameInputs in = inputs(snap);
        ASSERT_NEAR(in.zoom.scale, 1.75, 1e-9);
        ASSERT_EQ(in.cameraLayers.size(), 1u);
        const CameraGeometry::Rect& rect = in.cameraLayers[0].rect;
        EXPECT_NEAR(rect.widthFraction, project.camera.sizeFraction * c.k, 1e-9);
        // Only the size: the centre stays.
        EXPECT_NEAR(rect.centerX, project.camera.centerX, 1e-9);
        EXPECT_NEAR(rect.centerY, project.camera.centerY, 1e-9);
    }
}

} // namespace
} // namespace pal
