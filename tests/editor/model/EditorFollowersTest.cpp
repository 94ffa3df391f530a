#include "FakeEditorMedia.h"
#include "project/PieceFixtures.h"
#include "project/ProjectFixtures.h"
#include "support/ManualScheduler.h"

#include "editor/model/EditorFollowers.h"
#include "editor/model/EditorViewModel.h"

#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A track player that only notes what it was asked.
struct NotedPlayer final : AudioTrackPlayer {
    std::vector<std::string>& calls;
    explicit NotedPlayer(std::vector<std::string>& notes) : calls(notes) {}
    double currentTime() const override { return 0; }
    void seek(double seconds) override { calls.push_back("seek " + std::to_string(int(seconds))); }
    void setVolume(float) override {}
    void setRate(double rate) override { calls.push_back("rate " + std::to_string(int(rate))); }
    void pause() override { calls.push_back("pause"); }
};

// The view model's transport reaches the audio-track players through the adapter: a track's player is
// made from the package's file, plays at the model's rate and pauses with it.
TEST(EditorFollowers, TheModelsTransportDrivesTheTrackPlayers)
{
    QTemporaryDir dir;
    const fs::path package = dir.path().toStdString();
    std::ofstream(package / "music.m4a") << "not decoded by the noted player";
    RecordingProject project = testing::sampleProject();
    project.clipSegments = std::vector<ClipSegment>{fixtures::piece(1, 0, 10, 0)};
    project.trimRange = {0, 10};
    AudioTrack music;
    music.id = Uuid::random();
    music.name = "Music";
    music.mediaPath = "music.m4a";
    project.audioTracks = std::vector<AudioTrack>{music};

    testing::ManualScheduler scheduler;
    testing::FakeMediaServices media;
    ProjectDocument document(std::move(project), package, scheduler, 1h, 1h);
    std::vector<fs::path> opened;
    std::vector<std::string> calls;
    auto makeTrackPlayer = [&](const fs::path& file) -> std::unique_ptr<AudioTrackPlayer> {
        opened.push_back(file);
        return std::make_unique<NotedPlayer>(calls);
    };
    EditorViewModelEnvironment environment{media, scheduler,
                                           editorPlaybackFollowers(makeTrackPlayer, [](const fs::path&) { return nullptr; })};
    EditorViewModel model(document, {}, {}, {}, std::move(environment));
    ASSERT_EQ(opened, std::vector<fs::path>{package / "music.m4a"});

    media.durationDone(10.0);
    media.completeBuild(media.builds.size() - 1);
    media.players.at(0)->completeSeek(media.players.at(0)->seeks.size() - 1);
    scheduler.advance(0ms);
    calls.clear();
    model.play();
    scheduler.advance(0ms);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "rate 1"), calls.end());
    model.pause();
    scheduler.advance(0ms);
    EXPECT_EQ(calls.back(), "pause");
}

} // namespace
} // namespace pal
