#include "editor/audio/OverlayVideoPlayers.h"

#include "editor/audio/PlaybackFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using testing::OverlayPlayerRecorder;
using testing::TestPlaybackContext;

MediaOverlay overlay(std::string mediaPath, double start, double duration, std::optional<double> sourceDuration = {})
{
    MediaOverlay o;
    o.id = Uuid::random();
    o.mediaPath = std::move(mediaPath);
    o.startTime = start;
    o.duration = duration;
    o.sourceDuration = sourceDuration;
    return o;
}

class OverlayVideoPlayersTest : public ::testing::Test {
protected:
    void SetUp() override { context.package = std::filesystem::temp_directory_path(); }
    testing::OverlayPlayerLog& playerFor(const MediaOverlay& o)
    {
        EXPECT_NE(players.overlayPlayer(o), nullptr);
        return *recorder.made.back();
    }

    TestPlaybackContext context;
    OverlayPlayerRecorder recorder;
    OverlayVideoPlayers players{context, recorder.factory()};
};

TEST_F(OverlayVideoPlayersTest, OnlyVideosGetAPlayerKeptByTheOverlay)
{
    struct Case {
        const char* path;
        bool video;
    };
    const Case cases[] = {{"media/a.mov", true}, {"media/b.MP4", true}, {"media/c.m4v", true},
                          {"media/d.png", false}, {"media/e.gif", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(players.overlayPlayer(overlay(c.path, 0, 1)) != nullptr, c.video) << c.path;

    const auto video = overlay("media/clip.mov", 0, 1);
    context.project_.mediaOverlays.push_back(video);
    const auto first = players.overlayPlayer(video);
    auto moved = video;
    moved.mediaPath = "media/other.mov";
    EXPECT_EQ(players.overlayPlayer(moved), first) << "a changed file keeps the player made first";
    EXPECT_EQ(recorder.made.back()->file, context.package / "media/clip.mov");
    EXPECT_EQ(players.overlayPlayer(overlay("../../etc/x.mov", 0, 1)) != nullptr, true);
    EXPECT_EQ(recorder.made.back()->file, std::filesystem::path()) << "a name leading out of the package opens nothing";
}

TEST_F(OverlayVideoPlayersTest, SeeksPlaceThePlayerInsideItsStretch)
{
    struct Case {
        const char* what;
        MediaOverlay o;
        double t;
        std::optional<double> position; // absent: inactive, paused
    };
    const Case cases[] = {
        {"active at its start", overlay("a.mov", 2, 3), 2, 0},
        {"inactive at its end", overlay("a.mov", 2, 3), 5, std::nullopt},
        {"inactive before", overlay("a.mov", 2, 3), 1.9, std::nullopt},
        {"a 1 s video in a 4 s overlay holds its last frame", overlay("a.mov", 0, 4, 1.0), 3, 1 - 1.0 / 600},
        {"no length: no cap", overlay("a.mov", 0, 4), 3, 3},
        {"zero length: no cap", overlay("a.mov", 0, 4, 0.0), 3, 3},
        {"a length that is not a number: no cap", overlay("a.mov", 0, 4, std::numeric_limits<double>::quiet_NaN()), 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.project_.mediaOverlays = std::vector{c.o};
        auto& log = playerFor(c.o);
        players.syncOverlayPlayers(c.t, 1.0 / 30);
        if (c.position) {
            ASSERT_EQ(log.seeks.size(), 1u);
            EXPECT_DOUBLE_EQ(log.seeks[0].first, *c.position);
            EXPECT_DOUBLE_EQ(log.seeks[0].second, 1.0 / 30);
        } else {
            EXPECT_TRUE(log.seeks.empty());
        }
        EXPECT_EQ(log.rate, 0) << "paused while the editor is";
    }
}

TEST_F(OverlayVideoPlayersTest, TicksTouchAPlayerOnlyWhenItsOverlayStartsEndsOrMoves)
{
    auto o = overlay("media/clip.mp4", 2, 3);
    context.project_.mediaOverlays = std::vector{o};
    context.playing = true;
    context.rate = 2;
    auto& log = playerFor(o);

    players.updateOverlayPlayers(1);
    EXPECT_TRUE(log.seeks.empty()) << "inactive and never applied: left alone";
    players.updateOverlayPlayers(2.5);
    ASSERT_EQ(log.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(log.seeks[0].first, 0.5);
    EXPECT_EQ(log.seeks[0].second, 0) << "tick updates seek exactly";
    EXPECT_EQ(log.rate, 2);
    players.updateOverlayPlayers(2.6);
    players.updateOverlayPlayers(3.0);
    EXPECT_EQ(log.seeks.size(), 1u) << "a running overlay video plays on its own clock";

    context.project_.mediaOverlays.edit()[0].startTime = 1;
    players.updateOverlayPlayers(3.1);
    ASSERT_EQ(log.seeks.size(), 2u) << "moved in time: sought again";
    EXPECT_DOUBLE_EQ(log.seeks[1].first, 2.1);

    players.updateOverlayPlayers(4.0);
    EXPECT_EQ(log.rate, 0) << "paused once its stretch ends";

    // Pausing the editor while the overlay shows leaves its player paused at the playhead.
    context.playing = false;
    players.syncOverlayPlayers(2.0, 0);
    EXPECT_DOUBLE_EQ(log.seeks.back().first, 1.0);
    EXPECT_EQ(log.rate, 0);

    // Deleted: paused and dropped at the next tick, with its state.
    context.project_.mediaOverlays = std::vector<MediaOverlay>{};
    players.updateOverlayPlayers(2.0);
    EXPECT_FALSE(log.alive);
    EXPECT_GE(log.pauses, 1);
    EXPECT_EQ(players.playerCount(), 0u);
}

TEST_F(OverlayVideoPlayersTest, APlayerMadeDuringPlaybackStartsAtTheNextTick)
{
    context.playing = true;
    auto o = overlay("clip.mov", 0, 10);
    context.project_.mediaOverlays = std::vector{o};
    players.updateOverlayPlayers(4);
    auto& log = playerFor(o);
    EXPECT_TRUE(log.seeks.empty());
    players.updateOverlayPlayers(4.1);
    ASSERT_EQ(log.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(log.seeks[0].first, 4.1);
    EXPECT_EQ(log.rate, 1);
}

} // namespace
} // namespace pal
