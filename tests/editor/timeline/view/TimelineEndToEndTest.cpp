// The timeline in the editor window, on a package with a real recording: a piece is moved by
// dragging it along the Clip lane, trimmed by dragging its handle, and the trim is undone and done
// again from the transport bar. After each step the project saved in the package is what the
// timeline's edits make of the one before, and nothing else in it changed.
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "editor/audio/AudioTrackPlayer.h"
#include "editor/model/EditorFollowers.h"
#include "project/ClipSegmentEdits.h"
#include "support/EditorWindow.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pal::timeline::end_to_end_test {
namespace {

using namespace std::chrono_literals;
using testing::drag;
using testing::piece;
using testing::sendMouse;

TEST(TimelineEndToEnd, AMoveAndATrimByPointerAreSavedAsTheEditsPredictThroughUndoAndRedo)
{
    pal::testing::EditorScreenFixture fixture;
    RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(8);
    project.trimRange = {0, 8};
    // A over 0–2, a gap, B over 4–5 (source 3–4), a gap, C over 6–8: moving and trimming B leaves
    // the timeline's length, and so the strip's scale, as it is.
    project.clipSegments = std::vector<ClipSegment>{piece(0, 2, 0), piece(3, 4, 4), piece(6, 8, 6)};
    const Uuid b = project.clipSegments[1].id;
    const pal::testing::OpenEditorWindow editor(fixture, "Timeline", project, 8);
    auto* panel = editor.view->findChild<TimelinePanel*>();
    ASSERT_NE(panel, nullptr);
    TimelineLanesView& lanes = panel->lanes();
    ProjectDocument& document = editor.session().document();
    std::size_t clip = panel->rows().size();
    for (std::size_t i = 0; i < panel->rows().size(); ++i)
        if (panel->rows()[i].kind == RowKind::clip)
            clip = i;
    ASSERT_LT(clip, panel->rows().size());
    // The window laid out: the strip has its width.
    pal::testing::runEventsFor(300ms);
    const TimelineGeometry geometry = lanes.frame().geometry;
    ASSERT_GT(geometry.pointsPerSecond(), 50) << "the strip is too narrow to drag on";
    // A point of the Clip lane at a place of the strip, half way down the lane.
    const auto onLane = [&](double stripX) {
        return QPointF(stripX - lanes.scrollX(), lanes.laneTop(clip) + lanes.lane(clip).height() / 2);
    };
    // The project.json the editor saves into the package, and the one the store writes for a
    // predicted project, as text.
    const auto fileText = [](const std::filesystem::path& package) {
        QFile file(QString::fromStdString((package / "project.json").string()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    };
    const auto saved = [&] {
        EXPECT_TRUE(document.save());
        return fileText(editor.package);
    };
    const auto written = [&](const RecordingProject& predicted) {
        const auto package = fixture.folder() / "Predicted.pallastrome";
        std::filesystem::create_directories(package);
        EXPECT_TRUE(ProjectStore::save(predicted, package).has_value());
        return fileText(package);
    };
    const auto settled = [&](std::size_t steps) {
        return pal::testing::waitFor([&] { return document.history().undoEntries().size() == steps; }, 30s);
    };
    (void)saved();
    const auto loaded = ProjectStore::load(editor.package);
    ASSERT_TRUE(loaded.has_value());
    const RecordingProject opened = *loaded;
    ASSERT_EQ(opened.clipSegments, project.clipSegments);

    // 1. B taken by its middle and dragged 0.7 s earlier: it starts at 3.3 s.
    const QPointF grab = onLane(geometry.xForTime(4.5));
    const QPointF dropped = grab - QPointF(std::round(0.7 * geometry.pointsPerSecond()), 0);
    drag(lanes, grab, dropped);
    sendMouse(lanes, QEvent::MouseButtonRelease, dropped);
    ASSERT_TRUE(settled(1)) << "the move is one undo step";
    const double movedTo = 4 + geometry.timeBetween(grab.x(), dropped.x());
    RecordingProject moved = opened;
    moved.clipSegments = clipedit::moveSegment(opened.clipSegments, b, opened.trimRange, movedTo, 8,
                                               ClipLaneController::moveSnapPoints / geometry.pointsPerSecond());
    EXPECT_NEAR(*moved.clipSegments[1].timelineStart, 3.3, 0.01);
    EXPECT_EQ(saved(), written(moved));

    // 2. B's start handle (5 points inside it) dragged 0.5 s later: B starts later in time and in
    // its source.
    const TimelineGeometry now = lanes.frame().geometry;
    const double bStart = *moved.clipSegments[1].timelineStart;
    const QPointF handle = onLane(now.xForTime(bStart) + 5);
    const QPointF trimmedTo = handle + QPointF(std::round(0.5 * now.pointsPerSecond()), 0);
    drag(lanes, handle, trimmedTo);
    sendMouse(lanes, QEvent::MouseButtonRelease, trimmedTo);
    ASSERT_TRUE(settled(2)) << "the trim is one undo step";
    const double trimmedAt = bStart + (now.timeForX(trimmedTo.x() + lanes.scrollX()) - now.timeForX(handle.x() + lanes.scrollX()));
    RecordingProject trimmed = moved;
    trimmed.clipSegments = clipedit::trimStart(moved.clipSegments, b, moved.trimRange, trimmedAt);
    EXPECT_NEAR(trimmed.clipSegments[1].sourceStart, 3.5, 0.01);
    EXPECT_EQ(saved(), written(trimmed));

    // 3. Undo and redo from the transport bar.
    TimelineTransportBar& transport = panel->transportBar();
    QTest::mouseClick(&transport.undoButton(), Qt::LeftButton);
    EXPECT_EQ(saved(), written(moved)) << "undone";
    QTest::mouseClick(&transport.redoButton(), Qt::LeftButton);
    EXPECT_EQ(saved(), written(trimmed)) << "done again";
}

// The light pixels (a waveform's white bars) in the strip columns x - 3 ... x + 3 of a lane as it
// draws itself (bars stand a column or two apart).
int lightPixelsAt(const LaneLayer& lane, double width, double x)
{
    QImage image(int(std::ceil(width)), int(std::ceil(lane.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        lane.render(painter, 0, width);
    }
    int light = 0;
    for (int column = int(x) - 3; column <= int(x) + 3; ++column)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(column, y);
            light += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return light;
}

TEST(TimelineEndToEnd, TheLanesShowTheSoundOfTheRecordingAndTheLengthAndSoundOfEachAudioFile)
{
    pal::testing::EditorScreenFixture fixture;
    // The program's own followers: they play the tracks on the sound server and analyse their files.
    fixture.followers =
        editorPlaybackFollowers(soundOutputTrackPlayers(), [](const std::filesystem::path&) { return nullptr; });
    RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(6);
    project.trimRange = {0, 6};
    // The recording's own sound: silent but for a loud tone from 3 s to 5 s.
    AudioTrack system = testing::audioTrack("System Audio", AudioTrackKind::system, AudioTimeBase::sourceLocked);
    system.role = AudioTrackRole::program;
    system.mediaPath = "system-audio.m4a";
    system.isDetached = false;
    // A tune of 2 s, shorter than the recording, placed without pieces of its own.
    AudioTrack tune = testing::audioTrack("Tune", AudioTrackKind::imported, AudioTimeBase::outputLocked);
    project.audioTracks = std::vector<AudioTrack>{system, tune};
    const auto package = fixture.folder() / "Sound.pallastrome";
    std::filesystem::create_directories(package / "audio");
    std::filesystem::copy_file(
        fixture.media.make("system.m4a", {"-f", "lavfi", "-i",
                                          "aevalsrc=if(between(t\\,3\\,5)\\,0.9*sin(2*PI*440*t)\\,0):s=48000:d=6",
                                          "-c:a", "aac"}),
        package / system.mediaPath);
    std::filesystem::copy_file(fixture.media.sineTone("tune.m4a", 2, 48000, 440, 0.9, 0.9), package / tune.mediaPath);

    const pal::testing::OpenEditorWindow editor(fixture, "Sound", project, 6);
    EditorViewModel& model = editor.session().viewModel();
    ASSERT_TRUE(pal::testing::waitFor([&] {
        return !model.waveformPeaks().empty() && model.audioAssetDurations().contains(tune.id)
               && model.audioWaveformPeaks().contains(tune.id);
    }, 60s)) << "the audio files were not analysed: " << model.waveformPeaks().size() << " "
               << model.audioAssetDurations().size() << " " << model.audioWaveformPeaks().size() << " "
               << model.audioTrackErrors().size();
    auto* panel = editor.view->findChild<TimelinePanel*>();
    ASSERT_NE(panel, nullptr);
    pal::testing::runEventsFor(200ms);
    TimelineLanesView& lanes = panel->lanes();
    const TimelineGeometry geometry = lanes.frame().geometry;
    std::optional<std::size_t> clipRow, tuneRow;
    for (std::size_t i = 0; i < panel->rows().size(); ++i) {
        if (panel->rows()[i].kind == RowKind::clip)
            clipRow = i;
        if (panel->rows()[i].trackID == tune.id)
            tuneRow = i;
    }
    ASSERT_TRUE(clipRow && tuneRow);

    const LaneLayer& clip = lanes.lane(*clipRow);
    EXPECT_GT(lightPixelsAt(clip, geometry.width, geometry.xForTime(4)), 4) << "the tone is drawn on the Clip lane";
    EXPECT_EQ(lightPixelsAt(clip, geometry.width, geometry.xForTime(1.5)), 0) << "the silence is not";

    LaneLayer& tuneLane = lanes.lane(*tuneRow);
    const auto items = tuneLane.accessibleItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items.front().name.toStdString().find("0:00 to 0:02"), std::string::npos)
        << "the tune's piece lasts as long as its file: " << items.front().name.toStdString();
    EXPECT_GT(lightPixelsAt(tuneLane, geometry.width, geometry.xForTime(1)), 4) << "the tune's sound is drawn";
}

} // namespace
} // namespace pal::timeline::end_to_end_test
