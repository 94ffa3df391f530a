// The view model over the real media services and players, on a package with a recorded file.

#include "platform/media/MediaFixtures.h"
#include "project/PieceFixtures.h"
#include "project/ProjectFixtures.h"
#include "support/EventLoopWait.h"

#include "editor/model/EditorViewModel.h"

#include <gtest/gtest.h>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using fixtures::piece;
using testing::waitFor;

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
    ASSERT_TRUE(waitFor([&] { return swaps == 1; }));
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
    ASSERT_TRUE(waitFor([&] { return !model->isPlaying(); }, 5s));
    EXPECT_EQ(model->currentTime(), 3.0);

    model->tearDown();
    EXPECT_EQ(model->player().currentItem(), nullptr);
}

TEST_F(EditorPlaybackOnFilesTest, AFileThatIsNotMediaIsReportedAndOpeningStillSucceeds)
{
    fixtures.textFile("screen.mov", "not a movie");
    RecordingProject project = testing::sampleProject();
    project.media.screen = "screen.mov";
    auto model = open(project);
    ASSERT_TRUE(waitFor([&] { return model->loadError().has_value(); }));
    EXPECT_EQ(model->loadError(), std::string(EditorViewModel::screenLoadFailedText));
    EXPECT_EQ(model->duration(), 0.0);
    model->play();
    model->seek(1);
    EXPECT_EQ(model->currentTime(), 1.0);
}

} // namespace
} // namespace pal
