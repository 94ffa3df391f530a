// The stage and the export draw the same frame: for moments across a project with every look on,
// the stage's frame from the editor's players and the export's frame from its own decoders, at the
// same size, differ by at most 2 levels per channel on all but 0.1 % of the pixels; and at the
// moments where the two have most ways to part (a still screen under a moving pointer, a zoom's
// transition, a 2x piece, a cut, an overlay fading in) they agree at 1080p with a structural
// similarity of at least 0.99 and the cursor within a pixel.

#include "StageFixture.h"
#include "StageParity.h"

#include "editor/preview/StageRenderer.h"
#include "render/FrameRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pal {
namespace {

using testing::waitFor;

constexpr QSize paritySize{960, 540};

RecordingProject fullLookProject()
{
    RecordingProject project = testing::StageFixture::stageProject(true);
    project.canvas.padding = 60;
    project.canvas.cornerRadius = 28;
    project.canvas.shadowEnabled = true;
    project.canvas.shadowOpacity = 0.6;
    project.canvas.background.value = CanvasBackground::Gradient{ColorComponents{0.2, 0.1, 0.5, 1},
                                                                 ColorComponents{0.9, 0.5, 0.3, 1}};
    // A tilted second half, a zoom with motion blur, a highlight and a blur overlay.
    ClipSegment first;
    first.id = Uuid::random();
    first.sourceStart = 0;
    first.sourceEnd = 2;
    ClipSegment second = first;
    second.id = Uuid::random();
    second.sourceStart = 2;
    second.sourceEnd = 4;
    ScreenMotion3D tilt;
    tilt.startPose.tiltX = 18;
    tilt.startPose.tiltY = -12;
    tilt.endPose = tilt.startPose;
    second.screenMotion3D = tilt;
    project.clipSegments = std::vector{first, second};
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0.4;
    zoom.peak = 1.0;
    zoom.end = 1.8;
    zoom.scale = 1.8;
    zoom.centerX = 0.35;
    zoom.centerY = 0.4;
    zoom.motionBlurIntensity = 1;
    project.zoomEvents = std::vector{zoom};
    MediaOverlay highlight;
    highlight.id = Uuid::random();
    highlight.startTime = 2.2;
    highlight.duration = 1.5;
    highlight.frame = {0.1, 0.15, 0.3, 0.3};
    highlight.effect = OverlayEffect{};
    MediaOverlay blur = highlight;
    blur.id = Uuid::random();
    blur.startTime = 0.2;
    blur.duration = 3.5;
    blur.frame = {0.6, 0.55, 0.3, 0.3};
    blur.zIndex = 1;
    blur.effect = OverlayEffect{OverlayEffect::Blur{0.8}};
    project.mediaOverlays = std::vector{highlight, blur};
    return project;
}

// Share of pixels where a channel differs by more than `levels`.
double shareDiffering(const QImage& a, const QImage& b, int levels)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::int64_t differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > levels || std::abs(qGreen(p[col]) - qGreen(q[col])) > levels
                || std::abs(qBlue(p[col]) - qBlue(q[col])) > levels || std::abs(qAlpha(p[col]) - qAlpha(q[col])) > levels)
                ++differing;
    }
    return double(differing) / (double(x.width()) * x.height());
}

TEST(StageParityTest, TheStagesFrameIsTheExportsFrameAtTheSameSize)
{
    testing::EditorScreenFixture fixture;
    const RecordingProject project = fullLookProject();
    const auto package = fixture.package("Parity", project, 0);
    std::filesystem::copy_file(fixture.media.patternVideo("parity-screen.mp4", 30, 4, {640, 360}), package / "screen.mp4");
    std::filesystem::copy_file(fixture.media.patternVideo("parity-camera.mp4", 30, 4, {240, 240}), package / "camera.mp4");
    EditorSessionServices services{fixture.settings(), fixture.notifications, mainThreadScheduler()};
    EditorSession session(testing::EditorScreenFixture::loaded(project), package, std::move(services));
    EditorViewModel& model = session.viewModel();
    const auto state = model.renderState();

    // Seeks are made once the recording has loaded and the compositions made at opening are in
    // both players (a seek made while they change over can leave the camera where it was).
    ASSERT_TRUE(waitFor(
        [&] {
            const auto snap = state->snapshot();
            return model.duration() > 0 && !snap.screen.image.isNull() && snap.camera && !snap.camera->image.isNull()
                   && snap.compositionGeneration == model.compositionRebuildGeneration()
                   && snap.screen.generation == snap.compositionGeneration
                   && snap.camera->generation == snap.compositionGeneration;
        },
        std::chrono::seconds(60)));

    StageRenderer stage;
    FrameRenderer exporter(project, package, paritySize);
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        // Frame times of the 30/s recording, spread over its 4 s.
        const double t = (3 + i * 6) / 30.0;
        SCOPED_TRACE(t);
        model.seek(t);
        const bool arrived = waitFor(
            [&] {
                const auto snap = state->snapshot();
                return !snap.screen.image.isNull() && std::abs(snap.screen.timelineTime - t) < 1e-6 && snap.camera
                       && !snap.camera->image.isNull() && std::abs(snap.camera->timelineTime - t) < 1e-6;
            },
            std::chrono::seconds(60));
        const auto seen = state->snapshot();
        ASSERT_TRUE(arrived) << "screen " << seen.screen.image.isNull() << " " << seen.screen.timelineTime << " camera "
                             << (seen.camera ? seen.camera->image.isNull() : -1) << " "
                             << (seen.camera ? seen.camera->timelineTime : -1);
        const auto shown = stage.render(state->snapshot(), package, {paritySize, RenderQuality::full, false});
        ASSERT_TRUE(shown.has_value());
        const auto exported = exporter.renderAt(t, false);
        ASSERT_TRUE(exported.has_value());
        ASSERT_EQ(shown->size(), exported->size());
        const double share = shareDiffering(*shown, *exported, 2);
        worst = std::max(worst, share);
        EXPECT_LE(share, 0.001);
    }
    ::testing::Test::RecordProperty("largest share of differing pixels", std::to_string(worst));
    std::printf("largest share of pixels differing by more than 2 levels: %.5f\n", worst);
    session.tearDown();
}

TEST(StageParityTest, BetweenPicturesAtCutsAndInTransitionsTheStageDrawsTheExportsFrameAt1080p)
{
    testing::EditorScreenFixture fixture;
    std::string failure;
    const testing::ParityFigures figures = testing::StageParity::measure(fixture, {1920, 1080}, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(figures.moments.size(), testing::StageParity::moments().size());
    for (const auto& measured : figures.moments) {
        SCOPED_TRACE(measured.moment.name);
        EXPECT_GE(measured.similarity, 0.99);
        // Every moment shows the pointer.
        ASSERT_TRUE(measured.cursorOffset.has_value());
        EXPECT_LE(*measured.cursorOffset, 1.0);
    }
    std::printf("parity: worst SSIM %.4f, worst cursor offset %.2f px over %zu times\n", figures.worstSimilarity(),
                figures.worstCursorOffset(), figures.moments.size());
}

} // namespace
} // namespace pal
