#pragma once
// The stage beside the export at the moments where the two have most ways to part: over a still
// screen while the pointer moves, inside a zoom's transition, on a piece at 2×, right after a cut and
// while an overlay fades in. At each moment the editor is paused there with its real players, and
// the stage's frame (from the players' pictures) and the export's frame (from its own decoders) are
// made at the same size; they are compared by their structural similarity and by where each puts
// the cursor on the canvas. The parity test holds the figures to their goals; the preview bench
// prints them.

#include "StageFixture.h"

#include "editor/preview/StageRenderer.h"
#include "project/RecordedEventFiles.h"
#include "render/FrameRenderer.h"
#include "render/compositor/CursorOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pal::testing {

// Mean structural similarity of the two pictures' luma over 8 × 8 windows a step of 4 apart: 1 for
// the same picture.
inline double structuralSimilarity(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const int w = x.width();
    const int h = x.height();
    std::vector<float> lx(std::size_t(w) * h);
    std::vector<float> ly(lx.size());
    for (int row = 0; row < h; ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < w; ++col) {
            lx[std::size_t(row) * w + col] = 0.299f * qRed(p[col]) + 0.587f * qGreen(p[col]) + 0.114f * qBlue(p[col]);
            ly[std::size_t(row) * w + col] = 0.299f * qRed(q[col]) + 0.587f * qGreen(q[col]) + 0.114f * qBlue(q[col]);
        }
    }
    constexpr int window = 8;
    constexpr int step = 4;
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    std::int64_t windows = 0;
    for (int top = 0; top + window <= h; top += step) {
        for (int left = 0; left + window <= w; left += step) {
            double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
            for (int row = top; row < top + window; ++row) {
                for (int col = left; col < left + window; ++col) {
                    const double u = lx[std::size_t(row) * w + col];
                    const double v = ly[std::size_t(row) * w + col];
                    mx += u;
                    my += v;
                    xx += u * u;
                    yy += v * v;
                    xy += u * v;
                }
            }
            constexpr double n = window * window;
            mx /= n;
            my /= n;
            const double vx = xx / n - mx * mx;
            const double vy = yy / n - my * my;
            const double cov = xy / n - mx * my;
            sum += ((2 * mx * my + c1) * (2 * cov + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2));
            ++windows;
        }
    }
    return windows ? sum / double(windows) : 0;
}

// Where a frame's inputs put the cursor's tip on the canvas; none without a cursor.
inline std::optional<QPointF> cursorOnCanvas(const FrameInputs& in, const QRectF& contentRect, QSizeF canvas)
{
    if (!in.cursor.position)
        return std::nullopt;
    return CanvasPlacement{contentRect, canvas, in.screenPose, in.zoom, in.crop}.place(*in.cursor.position);
}

struct ParityMoment {
    const char* name;
    double t;
};

struct ParityFigures {
    struct Moment {
        ParityMoment moment;
        double similarity = 0;
        // Pixels between the two cursors; none when neither draws one, infinite when one alone does.
        std::optional<double> cursorOffset;
    };
    std::vector<Moment> moments;
    double worstSimilarity() const
    {
        double worst = 1;
        for (const Moment& m : moments)
            worst = std::min(worst, m.similarity);
        return moments.empty() ? 0 : worst;
    }
    double worstCursorOffset() const
    {
        double worst = 0;
        for (const Moment& m : moments)
            worst = std::max(worst, m.cursorOffset.value_or(0));
        return worst;
    }
};

class StageParity {
public:
    // Pieces: source [0, 1.6] at 1×; [1.6, 2.6] at 2× (timeline 1.6 to 2.1); a cut leaves out
    // [2.6, 3.0]; [3.0, 4.0] at 1× (timeline 2.1 to 3.1). The recording holds no picture from
    // 1.0 s to 1.8 s of its own time. A zoom moves in from 0.2 s to its peak at 0.9 s, and a
    // highlight fades in from 2.5 s over half a second. Moments lie between the recording's frames,
    // so that no rounding decides which picture a moment shows.
    static RecordingProject project()
    {
        RecordingProject project = StageFixture::stageProject();
        project.media.cursorEvents = "cursor-events.json";
        project.trimRange = {0, 4};
        project.canvas.padding = 60;
        project.canvas.cornerRadius = 28;
        project.canvas.shadowEnabled = true;
        project.canvas.shadowOpacity = 0.6;
        project.canvas.background.value = CanvasBackground::Gradient{ColorComponents{0.2, 0.1, 0.5, 1},
                                                                     ColorComponents{0.9, 0.5, 0.3, 1}};
        const auto piece = [](double start, double end, double speed, double at) {
            ClipSegment segment;
            segment.id = Uuid::random();
            segment.sourceStart = start;
            segment.sourceEnd = end;
            segment.speed = speed;
            segment.timelineStart = at;
            return segment;
        };
        project.clipSegments = std::vector{piece(0, 1.6, 1, 0), piece(1.6, 2.6, 2, 1.6), piece(3.0, 4.0, 1, 2.1)};
        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = 0.2;
        zoom.peak = 0.9;
        zoom.end = 1.4;
        zoom.scale = 1.8;
        zoom.centerX = 0.35;
        zoom.centerY = 0.4;
        zoom.motionBlurIntensity = 1;
        project.zoomEvents = std::vector{zoom};
        MediaOverlay highlight;
        highlight.id = Uuid::random();
        highlight.startTime = 2.5;
        highlight.duration = 1.5;
        highlight.frame = {0.1, 0.15, 0.3, 0.3};
        highlight.effect = OverlayEffect{};
        highlight.animation = OverlayAnimation{OverlayAnimationPhase{OverlayAnimationKind::fade, 0.5}, std::nullopt};
        project.mediaOverlays = std::vector{highlight};
        return project;
    }

    static std::vector<ParityMoment> moments()
    {
        return {
            {"inside the zoom's transition", 0.51},
            {"still screen, pointer moving (early)", 1.11},
            {"still screen, pointer moving (late)", 1.55},
            {"on the 2x piece", 1.905},
            {"right after the cut", 2.1 + 1 / 60.0},
            {"overlay fading in", 2.705},
        };
    }

    // A recording of 4 s at 30 frames a second, 640 × 360, without pictures from 1.0 s to 1.8 s.
    static std::filesystem::path recording(test::MediaFixtures& media)
    {
        return media.make("parity-still.mp4", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=4", "-vf",
                                               "select='not(between(t,1.0,1.8))'", "-fps_mode", "vfr", "-c:v",
                                               "libx264", "-pix_fmt", "yuv420p"});
    }

    // Opens the project and measures each moment at `size`; `failure` says what went wrong when
    // the figures are empty.
    static ParityFigures measure(EditorScreenFixture& fixture, QSize size, std::string& failure)
    {
        ParityFigures figures;
        const RecordingProject project = StageParity::project();
        const auto package = fixture.package("Parity", project, 0);
        std::filesystem::copy_file(recording(fixture.media), package / *project.media.screen);
        if (!writeCursorEventsFile(package / "cursor-events.json", StageFixture::sweepingPointer(4))) {
            failure = "the pointer file couldn't be written";
            return figures;
        }
        EditorSessionServices services{fixture.settings(), fixture.notifications, mainThreadScheduler()};
        EditorSession session(EditorScreenFixture::loaded(project), package, std::move(services));
        EditorViewModel& model = session.viewModel();
        const auto state = model.renderState();
        if (!waitFor(
                [&] {
                    const auto snap = state->snapshot();
                    return model.duration() > 0 && !snap.screen.image.isNull()
                           && snap.compositionGeneration == model.compositionRebuildGeneration()
                           && snap.screen.generation == snap.compositionGeneration;
                },
                std::chrono::seconds(60))) {
            failure = "the recording didn't open";
            session.tearDown();
            return figures;
        }
        StageRenderer stage;
        FrameRenderer exporter(project, package, size);
        const FrameCompositor exportCompositor = exporter.makeCompositor();
        for (const ParityMoment& moment : moments()) {
            // A seek may show what it decoded on its way before its own picture: the picture counts
            // once the seek has completed.
            const auto seeks = model.player().statistics().seeksCompleted;
            model.seek(moment.t);
            const auto arrived = waitFor(
                [&] {
                    const auto snap = state->snapshot();
                    return model.player().statistics().seeksCompleted > seeks && !snap.screen.image.isNull()
                           && std::abs(snap.screen.timelineTime - moment.t) < 1e-6;
                },
                std::chrono::seconds(60));
            if (!arrived) {
                const auto seen = state->snapshot();
                failure = std::string("no picture at ") + moment.name + " (the picture on hand is of "
                          + std::to_string(seen.screen.timelineTime) + " s, the playhead at "
                          + std::to_string(seen.playheadTime) + " s)";
                break;
            }
            const auto snap = state->snapshot();
            const StageOptions options{size, RenderQuality::full, false};
            const auto shown = stage.render(snap, package, options);
            const auto stageInputs = stage.inputs(snap, package, options);
            const auto times = exporter.prepared().sourceTimes(moment.t);
            const auto exported = exporter.renderAt(moment.t, false);
            const auto exportInputs = exporter.frameInputs(times.screen, times.camera, false, moment.t);
            if (!shown || !stageInputs || !exported || !exportInputs) {
                failure = std::string("no frame at ") + moment.name;
                break;
            }
            ParityFigures::Moment measured{moment, structuralSimilarity(*shown, *exported), std::nullopt};
            const auto ours = cursorOnCanvas(*stageInputs, stage.lastScreenFrame(), QSizeF(size));
            const auto theirs = cursorOnCanvas(*exportInputs, exportCompositor.contentRect(*exportInputs), QSizeF(size));
            if (ours && theirs)
                measured.cursorOffset = std::hypot(ours->x() - theirs->x(), ours->y() - theirs->y());
            else if (ours || theirs)
                measured.cursorOffset = INFINITY;
            figures.moments.push_back(measured);
        }
        session.tearDown();
        return figures;
    }
};

} // namespace pal::testing
