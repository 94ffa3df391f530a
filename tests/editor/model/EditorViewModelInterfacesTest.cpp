// What the editor's screens take from the view model: the tracks' analyses and players, the overlay
// players, players that a view may keep, and a snapshot a render worker takes on its own thread.

#include "FakeEditorMedia.h"
#include "platform/media/MediaFixtures.h"
#include "project/PieceFixtures.h"
#include "project/ProjectFixtures.h"
#include "support/EventLoopWait.h"
#include "support/ManualScheduler.h"

#include "editor/audio/AudioTrackAnalysis.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/model/EditorViewModel.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixtures::piece;
using testing::FakeMediaServices;
using testing::FakePlayer;
using testing::waitFor;

// A track player that plays nothing; the analyses decode the real files.
struct SilentTrackPlayer final : AudioTrackPlayer {
    double currentTime() const override { return 0; }
    void seek(double) override {}
    void setVolume(float) override {}
    void setRate(double) override {}
    void pause() override {}
};

struct StillOverlayPlayer final : OverlayVideoPlayer {
    void seek(double, double) override {}
    void play(double) override {}
    void pause() override {}
    double currentTime() const override { return 0; }
    bool isPlaying() const override { return false; }
    QImage currentFrame() const override { return picture; }
    QImage picture;
};

AudioTrack audioTrack(std::string file, AudioTrackKind kind)
{
    AudioTrack track;
    track.id = Uuid::random();
    track.kind = kind;
    track.role = kind == AudioTrackKind::microphone ? AudioTrackRole::voice : AudioTrackRole::music;
    track.timeBase = AudioTimeBase::outputLocked;
    track.mediaPath = std::move(file);
    track.isDetached = false;
    return track;
}

MediaOverlay overlay(std::string file, double start, double duration)
{
    MediaOverlay made;
    made.id = Uuid::random();
    made.mediaPath = std::move(file);
    made.startTime = start;
    made.duration = duration;
    return made;
}

class EditorViewModelInterfacesTest : public ::testing::Test {
protected:
    void open(RecordingProject project)
    {
        project.clipSegments = std::vector<ClipSegment>{piece(1, 0, 10, 0)};
        project.trimRange = {0, 10};
        document = std::make_unique<ProjectDocument>(std::move(project), media.folder(), scheduler, 1h, 1h);
        auto makeTrackPlayer = [this](const fs::path& file) -> std::unique_ptr<AudioTrackPlayer> {
            trackPlayersMade.push_back(file.filename().string());
            return std::make_unique<SilentTrackPlayer>();
        };
        auto makeOverlayPlayer = [this](const fs::path&) -> std::unique_ptr<OverlayVideoPlayer> {
            auto player = std::make_unique<StillOverlayPlayer>();
            player->picture = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
            player->picture.fill(Qt::red);
            return player;
        };
        model = std::make_unique<EditorViewModel>(
            *document, std::vector<CursorEvent>{}, std::vector<KeyboardEvent>{}, std::set<EditorProjectLoadWarning>{},
            EditorViewModelEnvironment{services, scheduler, editorPlaybackFollowers(makeTrackPlayer, makeOverlayPlayer)});
    }
    bool analysesDone()
    {
        return waitFor([&] {
            scheduler.advance(0ms);
            return model->follower()->analysis()->runningTrackIDs().empty();
        });
    }

    test::MediaFixtures media;
    testing::ManualScheduler scheduler;
    FakeMediaServices services;
    std::vector<std::string> trackPlayersMade;
    std::unique_ptr<ProjectDocument> document;
    std::unique_ptr<EditorViewModel> model;
};

TEST_F(EditorViewModelInterfacesTest, TracksAnalysesArePublishedAndNewTracksGetPlayersWithoutBeingAsked)
{
    media.sineTone("mic.m4a", 2.0, 48000, 440, 0.5, 0.5);
    media.sineTone("music.m4a", 3.0, 48000, 220, 0.3, 0.3);
    const AudioTrack mic = audioTrack("mic.m4a", AudioTrackKind::microphone);
    const AudioTrack missing = audioTrack("gone.m4a", AudioTrackKind::imported);
    RecordingProject project = testing::sampleProject();
    project.audioTracks = std::vector<AudioTrack>{missing, mic};
    open(project);
    int durations = 0;
    int peaks = 0;
    int primary = 0;
    QObject::connect(model.get(), &EditorViewModel::audioAssetDurationsChanged, [&] { ++durations; });
    QObject::connect(model.get(), &EditorViewModel::audioWaveformPeaksChanged, [&] { ++peaks; });
    QObject::connect(model.get(), &EditorViewModel::waveformPeaksChanged, [&] { ++primary; });
    ASSERT_TRUE(analysesDone());

    EXPECT_EQ(trackPlayersMade, std::vector<std::string>{"mic.m4a"});
    EXPECT_NEAR(model->audioAssetDurations().at(mic.id), 2.0, 0.05);
    EXPECT_FALSE(model->audioAssetDurations().contains(missing.id));
    EXPECT_EQ(model->audioWaveformPeaks().at(mic.id).size(), 400u);
    EXPECT_EQ(model->waveformPeaks(), model->audioWaveformPeaks().at(mic.id)) << "the microphone is the primary waveform";
    EXPECT_TRUE(model->voiceActivity().contains(mic.id));
    EXPECT_EQ(model->audioTrackErrors().at(missing.id), "Audio file is missing");
    EXPECT_GE(durations, 1);
    EXPECT_GE(peaks, 1);
    EXPECT_GE(primary, 1);

    // A track added by an edit gets its player and its analysis; one removed loses its results.
    const AudioTrack music = audioTrack("music.m4a", AudioTrackKind::imported);
    document->modify([&](RecordingProject& p) { p.audioTracks = std::vector<AudioTrack>{mic, music}; });
    ASSERT_TRUE(analysesDone());
    EXPECT_EQ(trackPlayersMade, (std::vector<std::string>{"mic.m4a", "music.m4a"}));
    EXPECT_NEAR(model->audioAssetDurations().at(music.id), 3.0, 0.05);
    EXPECT_FALSE(model->audioTrackErrors().contains(missing.id));
    EXPECT_FALSE(model->voiceActivity().contains(music.id)) << "music gets no voice envelope";

    // An edit that leaves the tracks' files as they are makes no player.
    document->modify([](RecordingProject& p) { p.audioTracks.edit()[1].volume = 0.5; });
    scheduler.advance(0ms);
    EXPECT_EQ(trackPlayersMade.size(), 2u);
}

TEST_F(EditorViewModelInterfacesTest, PlayersAViewHoldsOutliveTheirDroppingAndAWorkerSnapshotsThemWithTheProject)
{
    RecordingProject project = testing::sampleProject();
    project.audioTracks = std::vector<AudioTrack>{};
    project.media.camera = "camera.mov";
    const MediaOverlay video = overlay("media/clip.MP4", 1, 4);
    const MediaOverlay still = overlay("media/photo.png", 1, 4);
    project.mediaOverlays = std::vector<MediaOverlay>{video, still};
    open(project);

    // Overlay players: made once per video overlay, none for a picture.
    const auto overlayView = model->overlayPlayer(video);
    ASSERT_NE(overlayView, nullptr);
    EXPECT_EQ(model->overlayPlayer(video), overlayView);
    EXPECT_EQ(model->overlayPlayer(still), nullptr);

    // The camera's media proves unusable: the view that shows it keeps a valid, empty, paused player.
    const auto cameraView = model->cameraPlayer();
    ASSERT_NE(cameraView, nullptr);
    int cameraChanged = 0;
    QObject::connect(model.get(), &EditorViewModel::cameraPlayerChanged, [&] { ++cameraChanged; });
    services.durationDone(10.0);
    services.completeBuild(0);
    services.failBuild(1, TimelineCompositionError{TimelineCompositionError::Kind::media, MediaError::fileMissing});
    EXPECT_EQ(model->cameraPlayer(), nullptr);
    EXPECT_EQ(cameraChanged, 1);
    EXPECT_EQ(cameraView->currentItem(), nullptr);
    EXPECT_EQ(cameraView->rate(), 0.0f);

    // A worker snapshots from its own thread while the GUI thread edits: each snapshot's project is
    // the one of its revision, and the pictures are the players' latest.
    auto& screen = static_cast<FakePlayer&>(model->player());
    screen.frame.image = QImage(16, 9, QImage::Format_ARGB32_Premultiplied);
    screen.frame.generation = 7;
    screen.frame.timelineTime = 1.5;
    const auto state = model->renderState();
    const std::uint64_t firstRevision = state->snapshot().projectRevision;
    std::atomic<bool> done = false;
    std::vector<EditorRenderSnapshot> taken;
    std::thread worker([&] {
        while (!done)
            taken.push_back(state->snapshot());
    });
    for (int i = 1; i <= 50; ++i)
        document->modify([i](RecordingProject& p) { p.clipSegments.edit()[0].sourceEnd = 10 - i * 0.01; });
    done = true;
    worker.join();
    taken.push_back(state->snapshot());
    for (const EditorRenderSnapshot& snapshot : taken) {
        ASSERT_NE(snapshot.project, nullptr);
        const auto edits = snapshot.projectRevision - firstRevision;
        EXPECT_DOUBLE_EQ(snapshot.project->clipSegments[0].sourceEnd, 10 - double(edits) * 0.01);
        EXPECT_EQ(snapshot.screen.generation, 7u);
        EXPECT_FALSE(snapshot.camera.has_value()) << "no camera player any more";
        ASSERT_EQ(snapshot.overlays.size(), 1u);
        EXPECT_EQ(snapshot.overlays[0].overlayID, video.id);
        EXPECT_EQ(snapshot.overlays[0].image.pixel(0, 0), QColor(Qt::red).rgb());
    }
    EXPECT_EQ(taken.back().projectRevision, firstRevision + 50);
    // The lists of a revision are the document's own, not copies.
    EXPECT_TRUE(taken.back().project->mediaOverlays.sharesStorageWith(document->project().mediaOverlays));

    // Deleting the overlay drops its player from the model, not from the view that holds it.
    document->modify([](RecordingProject& p) { p.mediaOverlays = std::vector<MediaOverlay>{}; });
    model->seek(2);
    EXPECT_TRUE(state->snapshot().overlays.empty());
    EXPECT_FALSE(overlayView->currentFrame().isNull());

    // Torn down, the state lets go of the players; what a view holds stays.
    model->tearDown();
    model.reset();
    EXPECT_TRUE(state->snapshot().screen.image.isNull());
    EXPECT_EQ(cameraView->currentItem(), nullptr);
}

} // namespace
} // namespace pal
