// Which rows the timeline shows and how tall they make it, the panel's height rules, the order of the
// overlay rows, and the ruler's ticks, labels and scrub with its edge scrolling.
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "editor/timeline/RulerModel.h"
#include "editor/timeline/TimelineRows.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "support/TextContrast.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pal::timeline {
namespace {

using namespace testing;

std::vector<RowKind> kinds(const std::vector<TimelineRow>& rows)
{
    std::vector<RowKind> out;
    for (const auto& row : rows)
        out.push_back(row.kind);
    return out;
}

TEST(TimelineRowsTest, ClipAndZoomAlwaysShowAndTheirHeightsAddUpWithTheSpacing)
{
    RecordingProject project = EditorScreenFixture::recordingProject(10);
    project.camera.isDetached = false;
    auto rows = timelineRows(project, {});
    EXPECT_EQ(kinds(rows), (std::vector<RowKind>{RowKind::clip, RowKind::zoom}));
    EXPECT_DOUBLE_EQ(lanesHeight(rows), 102);

    project.mediaOverlays = std::vector<MediaOverlay>{overlay(0, 1, 1), overlay(1, 1, 2), overlay(2, 1, 3)};
    project.audioTracks = std::vector<AudioTrack>{audioTrack("Voice", AudioTrackKind::microphone, AudioTimeBase::sourceLocked),
                                                  audioTrack("Music", AudioTrackKind::library, AudioTimeBase::outputLocked)};
    rows = timelineRows(project, {});
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(lanesHeight(rows), 362);
    // Repeated rows: the second audio header dimmed, the overlay caption on the first row only.
    EXPECT_EQ(rows[1].symbol, "mic.fill");
    EXPECT_DOUBLE_EQ(rows[1].headerOpacity, 1.0);
    EXPECT_EQ(rows[2].symbol, "waveform");
    EXPECT_DOUBLE_EQ(rows[2].headerOpacity, 0.82);
    EXPECT_EQ(rows[4].title, "Overlays");
    EXPECT_DOUBLE_EQ(rows[4].headerOpacity, 1.0);
    EXPECT_DOUBLE_EQ(rows[5].headerOpacity, 0.0);
    EXPECT_DOUBLE_EQ(rows[6].headerOpacity, 0.0);
}

TEST(TimelineRowsTest, EachOptionalRowNeedsAllOfItsConditions)
{
    const RecordingProject all = everyRowProject();
    const RowConditions everything{true, true, true};
    EXPECT_EQ(kinds(timelineRows(all, everything)),
              (std::vector<RowKind>{RowKind::typing, RowKind::clip, RowKind::camera, RowKind::audio, RowKind::audio,
                                    RowKind::zoom, RowKind::shortcuts, RowKind::keySound, RowKind::overlay,
                                    RowKind::overlay, RowKind::overlay}));
    struct Case {
        const char* name;
        std::function<void(RecordingProject&, RowConditions&)> change;
        std::vector<RowKind> gone;
    };
    const Case cases[] = {
        {"no camera recording loaded", [](RecordingProject&, RowConditions& c) { c.hasCameraPlayer = false; }, {RowKind::camera}},
        {"the camera follows the clip", [](RecordingProject& p, RowConditions&) { p.camera.isDetached = false; }, {RowKind::camera}},
        {"no key presses", [](RecordingProject&, RowConditions& c) { c.hasKeyEvents = false; },
         {RowKind::shortcuts, RowKind::keySound}},
        {"labels hidden", [](RecordingProject& p, RowConditions&) { p.keyboardOverlaySettings.isVisible = false; }, {RowKind::shortcuts}},
        {"shortcuts not detached", [](RecordingProject& p, RowConditions&) { p.keyboardOverlaySettings.shortcutsIsDetached.reset(); },
         {RowKind::shortcuts}},
        {"no key-sound pack", [](RecordingProject& p, RowConditions&) { p.keyboardOverlaySettings.keySoundPack.reset(); },
         {RowKind::keySound}},
        {"the none pack", [](RecordingProject& p, RowConditions&) { p.keyboardOverlaySettings.keySoundPack = KeySoundPack::none; },
         {RowKind::keySound}},
        {"key sounds not detached", [](RecordingProject& p, RowConditions&) { p.keyboardOverlaySettings.keySoundIsDetached = false; },
         {RowKind::keySound}},
        {"no typing on the timeline", [](RecordingProject&, RowConditions& c) { c.showsTypingTrack = false; }, {RowKind::typing}},
        {"an audio track that follows the recording", [](RecordingProject& p, RowConditions&) { p.audioTracks.edit()[0].isDetached = false; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = all;
        RowConditions conditions = everything;
        c.change(project, conditions);
        const auto shown = kinds(timelineRows(project, conditions));
        for (const RowKind kind : c.gone)
            EXPECT_EQ(std::count(shown.begin(), shown.end(), kind), 0);
        EXPECT_EQ(shown.size(), 11u - std::max<std::size_t>(c.gone.size(), c.gone.empty() ? 1 : 0));
    }
}

TEST(TimelineRowsTest, TheTypingRowNeedsAPendingSuggestionThatTheClipTrackShows)
{
    RecordingProject project = everyRowProject();
    const TimelineMapper mapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
    EXPECT_TRUE(showsTypingTrack(project, mapper));
    project.typingSuggestions.edit()[0].isDismissed = true;
    EXPECT_FALSE(showsTypingTrack(project, mapper));
    project.typingSuggestions.edit()[0] = {Uuid::random(), 4.2, 4.8, false}; // in the cut between the pieces
    EXPECT_FALSE(showsTypingTrack(project, mapper));
}

TEST(TimelineRowsTest, TheResizeHandleKeepsThePanelWithinItsLimits)
{
    using namespace TimelineLayout;
    EXPECT_DOUBLE_EQ(shownPanelHeight(defaultPanelHeight, 800), 300);
    EXPECT_DOUBLE_EQ(resizedPanelHeight(300, -500, 800), 640);
    EXPECT_DOUBLE_EQ(resizedPanelHeight(300, 500, 800), 230);
    EXPECT_DOUBLE_EQ(resizedPanelHeight(300, -500, 500), 500);
    EXPECT_DOUBLE_EQ(resizedPanelHeight(300, -500, 200), 230);
    EXPECT_DOUBLE_EQ(shownPanelHeight(300, 200), 230);
    // A stored height above what the window leaves shows smaller and comes back when it grows.
    EXPECT_DOUBLE_EQ(shownPanelHeight(600, 400), 400);
    EXPECT_DOUBLE_EQ(shownPanelHeight(600, 900), 600);
    EXPECT_DOUBLE_EQ(viewportWidth(109), 1);
    EXPECT_DOUBLE_EQ(viewportWidth(200), 92);
}

TEST(TimelineRowsTest, OverlayRowsShowTheFrontMostFirst)
{
    std::vector<MediaOverlay> overlays{overlay(0, 1, 1), overlay(0, 1, 3), overlay(0, 1, 2), overlay(0, 1, 2)};
    const auto sorted = sortOverlaysFrontToBack(overlays);
    EXPECT_EQ(sorted[0].zIndex, 3);
    EXPECT_EQ(sorted[1].zIndex, 2);
    EXPECT_EQ(sorted[2].zIndex, 2);
    EXPECT_GT(sorted[1].id.toString(), sorted[2].id.toString());
    EXPECT_EQ(sorted[3].zIndex, 1);
}

TEST(TimelineRowsTest, TheCameraAndKeySoundRowsEditWithinWhatTheClipTrackShows)
{
    RecordingProject project = everyRowProject();
    const TimelineMapper mapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
    project.trimRange = {0.5, 12};
    EXPECT_EQ(cameraTrimRange(project, mapper), project.trimRange) << "no camera pieces yet";
    EXPECT_EQ(keySoundTrimRange(project, mapper), (TrimRange{0, 12}));
    project.cameraSegments = std::vector<ClipSegment>{piece(0, 12, 0)};
    EXPECT_EQ(cameraTrimRange(project, mapper), (TrimRange{0, 12}));
    EXPECT_EQ(keySoundTrimRange(project, TimelineMapper()), project.trimRange) << "nothing shown";
}

// --- The ruler ----------------------------------------------------------------------------------

std::vector<std::string> labels(const Ruler::Ticks& ticks)
{
    std::vector<std::string> out;
    for (const double t : ticks.major)
        out.push_back(timelineRulerLabel(t, ticks.interval));
    return out;
}

TEST(RulerTest, NinetySecondsAcrossAThousandPointsAreLabelledEveryTenSecondsWithThreeDotsBetween)
{
    const TimelineGeometry geometry{90, 1000, 0};
    const auto ticks = Ruler::ticks(geometry, 0, 1000, 90);
    EXPECT_DOUBLE_EQ(ticks.interval, 10);
    EXPECT_EQ(labels(ticks),
              (std::vector<std::string>{"0s", "10s", "20s", "30s", "40s", "50s", "1:00", "1:10", "1:20", "1:30"}));
    ASSERT_EQ(ticks.minor.size(), 27u);
    EXPECT_DOUBLE_EQ(ticks.minor[0], 2.5);
    EXPECT_DOUBLE_EQ(ticks.minor[2], 7.5);
    EXPECT_DOUBLE_EQ(ticks.minor[3], 12.5);
    EXPECT_DOUBLE_EQ(Ruler::labelCentreX(geometry.xForTime(0), 1000), 14);
    EXPECT_DOUBLE_EQ(Ruler::labelCentreX(geometry.xForTime(90), 1000), 986);
    EXPECT_DOUBLE_EQ(Ruler::labelCentreX(5, 20), 14) << "content narrower than two insets";
}

TEST(RulerTest, OnlyTheVisibleStretchWithAnIntervalEachSideHasTicks)
{
    // An hour 400 points a second wide, scrolled to the middle: 0.2-s steps from a step before the
    // visible start to a step after its end.
    const TimelineGeometry geometry{3600, 3600 * 400, 0};
    const double scrollX = 1800 * 400;
    const auto ticks = Ruler::ticks(geometry, scrollX, 1000, 3600);
    EXPECT_DOUBLE_EQ(ticks.interval, 0.2);
    EXPECT_NEAR(ticks.major.front(), 1799.8, 1e-6);
    EXPECT_NEAR(ticks.major.back(), 1802.6, 1e-6);
    EXPECT_LT(ticks.major.size(), 20u);
    EXPECT_EQ(labels(Ruler::ticks(geometry, scrollX, 1000, 3600)).front(), "1799.8s");

    // A timeline without length has one label at the start and no dots.
    const auto empty = Ruler::ticks({0.01, 800, 0}, 0, 800, 0);
    EXPECT_EQ(labels(empty), (std::vector<std::string>{"0.0s"}));
    EXPECT_TRUE(empty.minor.empty());
}

TEST(RulerTest, TheLabelsReadAtTheContrastOfSmallTextOnThePanel)
{
    applyDarkLook(*qApp);
    OpenPanel p(EditorScreenFixture::recordingProject(12), 12, 900);
    TimelineRulerView& ruler = p.panel->ruler();
    const QImage shot = p.window->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QFontMetricsF metrics(Theme::font(9, QFont::Medium, Theme::FontDesign::monospaced));
    const QPoint origin = ruler.mapTo(p.window.get(), QPoint(0, 0));
    std::vector<test::TextBox> boxes;
    for (const double t : ruler.ticks().major) {
        const QString text = QString::fromStdString(timelineRulerLabel(t, ruler.ticks().interval));
        const double x = ruler.stripLeft() + Ruler::labelCentreX(p.panel->geometry().xForTime(t), p.panel->geometry().width)
                         - p.lanes().scrollX();
        const double width = metrics.horizontalAdvance(text) + 2;
        const QRectF box(origin.x() + x - width / 2, origin.y() + TimelineRulerView::topInset + (TimelineRulerView::stripHeight - metrics.height()) / 2,
                         width, metrics.height());
        if (x - width / 2 < ruler.stripLeft() || x + width / 2 > ruler.width())
            continue;
        boxes.push_back({text, QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect(), 9, false});
    }
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_EQ(test::contrastFailures(shot, boxes).join("\n").toStdString(), "");
}

TEST(RulerTest, AScrubAtTheEdgeScrollsFasterTheCloserThePointerIsToIt)
{
    std::vector<double> scrubs;
    std::vector<double> scrolls;
    int ends = 0;
    RulerScrub scrub({[&](double t) { scrubs.push_back(t); }, [&] { ++ends; }, [&](double x) { scrolls.push_back(x); }});
    const TimelineGeometry geometry{100, 4000, 0};
    EXPECT_TRUE(scrub.change(1000 + 776, geometry, 1000, 800)) << "the first change starts the timer";
    EXPECT_FALSE(scrub.change(1000 + 776, geometry, 1000, 800));
    ASSERT_EQ(scrubs.size(), 2u);
    EXPECT_DOUBLE_EQ(scrubs[0], 1776.0 / 4000 * 100);

    // 24 points inside the right edge: half depth, 7.5 points a tick; the time under the pointer moves on.
    const auto next = scrub.tick({1000, 800, 5, 100});
    ASSERT_TRUE(next.has_value());
    EXPECT_DOUBLE_EQ(*next, 1007.5);
    EXPECT_DOUBLE_EQ(scrubs.back(), (776 + 1007.5) / 4000 * 100);
    // Beyond the edge: full speed; in the middle: nothing; at the content's end: nothing more.
    scrub.change(1000 + 830, geometry, 1000, 800);
    EXPECT_DOUBLE_EQ(*scrub.tick({1000, 800, 5, 100}), 1015);
    scrub.change(1000 + 400, geometry, 1000, 800);
    EXPECT_FALSE(scrub.tick({1000, 800, 5, 100}).has_value());
    scrub.change(3200 + 830, geometry, 3200, 800);
    const std::size_t before = scrubs.size();
    EXPECT_FALSE(scrub.tick({3200, 800, 5, 100}).has_value());
    EXPECT_EQ(scrubs.size(), before);
    // Near the left edge it goes back.
    scrub.change(1000 + 12, geometry, 1000, 800);
    EXPECT_DOUBLE_EQ(*scrub.tick({1000, 800, 5, 100}), 1000 - 0.75 * 15);

    scrub.end();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(scrub.isScrubbing());
    EXPECT_FALSE(scrub.tick({1000, 800, 5, 100}).has_value());
    EXPECT_DOUBLE_EQ(Ruler::scrubTime(geometry, -50), 0);
    EXPECT_DOUBLE_EQ(Ruler::scrubTime(geometry, 9000), 100);
    EXPECT_DOUBLE_EQ(Ruler::scrubTime({100, 0, 0}, 50), 0);
}

} // namespace
} // namespace pal::timeline
