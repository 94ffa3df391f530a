// The view model over the real media services and players, on a package with a recorded file.

#include "platform/media/MediaFixtures.h"
#include "project/PieceFixtures.h"
#include "project/ProjectFixtures.h"
#include "support/EventLoopWait.h"

#include "editor/model/EditorViewModel.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using fixtures::piece;
using testing::waitFor;

// Opening real files and building their timeline: a limit that holds on a slow machine (a loaded one,
// or a build under a sanitiser); a passing run waits only as long as the work takes.
constexpr auto fileWork = 60s;

class EditorPlaybackOnFilesTest : public ::testing::Test {
protected:
    std::unique_ptr<EditorViewModel> open(RecordingProject project)
    {
        document = std::make_unique<ProjectDocument>(std::move(project), fixtures.folder(), mainThreadScheduler(), 1h, 1h);
        return std::make_unique<EditorViewModel>(*document, std::vector<CursorEvent>{}, std::vector<KeyboardEvent>{},
                                                 std::set<EditorProjectLoadWarning>{},
                                                 EditorViewModelEnvironment{*services, mainThreadScheduler()});
    }

    test::MediaFixtures fixtures;
    std::unique_ptr<EditorMediaServices> services = makeEditorMediaServices();
    std::unique_ptr<ProjectDocument> document;
};

TEST_F(EditorPlaybackOnFilesTest, OpeningPlaysTheEditedTimelineOfTheRecording)
{
    // 0–1 s, a gap of 1 s, then 1–3 s at double speed: 3 s of timeline from 3 s of recording.
    fixtures.frameNumberVideo("screen.mp4", 30, 3.0, 30);
    RecordingProject project = testing::sampleProject();
    project.media.screen = "screen.mp4";
    project.media.camera = "camera.mov"; // not there
    project.clipSegments = std::vector<ClipSegment>{piece(1, 0, 1, 0), piece(2, 1, 3, 2, 2)};
    project.trimRange = {0, 3};
    auto model = open(project);

    int swaps = 0;
    QObject::connect(model.get(), &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    ASSERT_TRUE(waitFor([&] { return swaps == 1; }, fileWork));
    EXPECT_NEAR(model->duration(), 3.0, 0.05);
    EXPECT_FALSE(model->loadError().has_value());
    // The missing camera was found out by its build and dropped.
    EXPECT_EQ(model->cameraPlayer(), nullptr);
    EXPECT_TRUE(model->mediaLoadWarnings().contains(EditorProjectLoadWarning::cameraUnavailable));

    const auto item = model->player().currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->durationTicks(), 3 * 600);
    ASSERT_EQ(item->segments().size(), 3u);
    EXPECT_EQ(item->segments()[1].kind, CompositionSegment::Kind::empty);

    // Plays to the end of the edited timeline and rests there.
    model->seek(2.5);
    model->play();
    ASSERT_TRUE(waitFor([&] { return !model->isPlaying(); }, fileWork));
    EXPECT_EQ(model->currentTime(), 3.0);

    model->tearDown();
    EXPECT_EQ(model->player().currentItem(), nullptr);
}

// A recording whose length is not on the players' 1/600-s grid: playback ends on the last picture,
// and Play there starts again from the start and keeps playing.
TEST_F(EditorPlaybackOnFilesTest, PlayAfterPlayingToTheEndStartsOver)
{
    fixtures.frameNumberVideo("screen.mp4", 30, 2.0, 30);
    RecordingProject project = testing::sampleProject();
    project.source.fps = 30;
    project.media.screen = "screen.mp4";
    project.clipSegments = std::vector<ClipSegment>{piece(1, 0, 1.9991, 0)};
    project.trimRange = {0, 1.9991};
    auto model = open(project);
    int swaps = 0;
    QObject::connect(model.get(), &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    ASSERT_TRUE(waitFor([&] { return swaps == 1; }, fileWork));

    model->seek(1.5);
    model->play();
    ASSERT_TRUE(waitFor([&] { return !model->isPlaying(); }, fileWork));
    // The player's own report of where it stopped comes last: the end of its composition, on the grid.
    ASSERT_TRUE(waitFor([&] { return model->currentTime() < 1.9991; }, fileWork));
    EXPECT_NEAR(model->currentTime(), 1.9991, 1.0 / 600);

    model->play();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->currentTime(), 0.0);
    ASSERT_TRUE(waitFor([&] { return model->currentTime() > 0.1 || !model->isPlaying(); }, fileWork));
    EXPECT_TRUE(model->isPlaying());
    EXPECT_LT(model->currentTime(), 1.5);
    model->tearDown();
}

// A timing edit under the playhead while playing: playback never stops, the pictures change over to
// the new timeline, and every picture (also as a render worker takes it on its own thread) says
// which timeline and file instant it shows and which composition it belongs to.
TEST_F(EditorPlaybackOnFilesTest, ATimingEditWhilePlayingChangesOverWithoutStopping)
{
    fixtures.frameNumberVideo("screen.mp4", 60, 8.0, 120);
    RecordingProject project = testing::sampleProject();
    project.media.screen = "screen.mp4";
    project.audioTracks = std::vector<AudioTrack>{};
    project.clipSegments = std::vector<ClipSegment>{piece(1, 0, 4, 0), piece(2, 4, 8, 4)};
    project.trimRange = {0, 8};
    auto model = open(project);
    int swaps = 0;
    QObject::connect(model.get(), &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    ASSERT_TRUE(waitFor([&] { return swaps == 1; }, fileWork));

    struct Seen {
        PlayerFrame frame;
        int number = -1;
    };
    std::vector<Seen> seen;
    model->player().addFrameConsumer(QSize(240, 32), [&] {
        PlayerFrame frame = model->player().currentFrame();
        const int number = test::shownFrameNumber(frame.image);
        seen.push_back({std::move(frame), number});
    });
    int stops = 0;
    QObject::connect(model.get(), &EditorViewModel::isPlayingChanged, [&](bool playing) { stops += !playing; });
    model->seek(0.5);
    model->play();
    // Every tick of the playhead from here on finds the screen player running.
    int pausedTicks = 0;
    QObject::connect(&model->playbackClock(), &EditorPlaybackClock::currentTimeChanged,
                     [&] { pausedTicks += model->player().rate() == 0.0f; });
    ASSERT_TRUE(waitFor([&] { return model->currentTime() > 1.0; }, fileWork));

    // The piece under the playhead now starts half a second later in the recording.
    const std::uint64_t before = model->compositionRebuildGeneration();
    document->modify([](RecordingProject& p) { p.clipSegments.edit()[0].sourceStart = 0.5; });
    ASSERT_TRUE(waitFor([&] { return swaps == 2; }, fileWork));
    const std::uint64_t after = model->compositionRebuildGeneration();
    ASSERT_GT(after, before);
    ASSERT_TRUE(waitFor([&] {
        return std::ranges::count_if(seen, [&](const Seen& s) { return s.frame.generation == after; }) >= 10;
    }, fileWork));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(pausedTicks, 0);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->player().rate(), 1.0f);

    // Before the change a picture shows source = timeline. After it the first piece shows source 0.5–4
    // over timeline 0–3.5, nothing shows in the gap up to 4 s, and the second piece still shows
    // source = timeline from 4 s on (where a slow machine may be by the time the change is made).
    const auto inNewGap = [&](const PlayerFrame& frame) {
        return frame.generation == after && frame.timelineTime >= 3.5 && frame.timelineTime < 4.0;
    };
    double lastTimeline = 0;
    for (const Seen& s : seen) {
        EXPECT_GE(s.frame.timelineTime, lastTimeline) << "the picture never goes back";
        lastTimeline = s.frame.timelineTime;
        if (inNewGap(s.frame)) {
            EXPECT_TRUE(s.frame.image.isNull()) << "a picture in the gap, at " << s.frame.timelineTime;
            EXPECT_FALSE(s.frame.sourceTime.has_value());
            continue;
        }
        ASSERT_TRUE(s.frame.sourceTime.has_value());
        const double offset = s.frame.generation == after && s.frame.timelineTime < 3.5 ? 0.5 : 0.0;
        EXPECT_NEAR(s.frame.sourceTime->seconds(), s.frame.timelineTime + offset, 1.0 / 60 + 1e-6);
        EXPECT_EQ(s.number, int(std::lround(s.frame.sourceTime->seconds() * 60)));
    }

    // A render worker takes the same picture, with the project of the latest revision.
    EditorRenderSnapshot taken;
    std::thread([&] { taken = model->renderState()->snapshot(); }).join();
    ASSERT_NE(taken.project, nullptr);
    EXPECT_EQ(taken.project->clipSegments[0].sourceStart, 0.5);
    EXPECT_EQ(taken.screen.generation, after);
    if (inNewGap(taken.screen))
        EXPECT_TRUE(taken.screen.image.isNull());
    else
        EXPECT_EQ(test::shownFrameNumber(taken.screen.image),
                  int(std::lround(taken.screen.sourceTime.value_or(MediaTime{}).seconds() * 60)));
    model->tearDown();
}

TEST_F(EditorPlaybackOnFilesTest, AFileThatIsNotMediaIsReportedAndOpeningStillSucceeds)
{
    fixtures.textFile("screen.mov", "not a movie");
    RecordingProject project = testing::sampleProject();
    project.media.screen = "screen.mov";
    auto model = open(project);
    ASSERT_TRUE(waitFor([&] { return model->loadError().has_value(); }, fileWork));
    EXPECT_EQ(model->loadError(), std::string(EditorViewModel::screenLoadFailedText));
    EXPECT_EQ(model->duration(), 0.0);
    model->play();
    model->seek(1);
    EXPECT_EQ(model->currentTime(), 1.0);
}

} // namespace
} // namespace pal
