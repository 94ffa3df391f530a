#include "editor/audio/OverlayMoviePlayer.h"

#include "editor/audio/PlaybackFixtures.h"
#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using testing::processEventsUntil;

// 20 colour-coded frames at 10 per second: frame n shows from n / 10 s.
class OverlayMoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = media.colourCodedVideo("overlay.mp4", 10, 20, 5);
        ASSERT_FALSE(file.empty());
    }
    // Waits until the player shows the frame.
    bool shows(OverlayMoviePlayer& player, int frame)
    {
        return processEventsUntil([&] { return colourCodedFrameIndex(player.currentFrame()) == frame; },
                                  std::chrono::seconds(5));
    }

    test::MediaFixtures media;
    std::filesystem::path file;
};

TEST_F(OverlayMoviePlayerTest, ShowsThePictureOnScreenAtEachSeekAndHoldsTheLastOne)
{
    OverlayMoviePlayer player(file, QSize(32, 24));
    struct Case {
        double seconds;
        int frame;
    };
    for (const Case& c : {Case{1.05, 10}, Case{0.3, 3}, Case{1.99, 19}, Case{0, 0}, Case{9, 19}}) {
        player.seek(c.seconds, 0);
        EXPECT_TRUE(shows(player, c.frame)) << c.seconds << " s shows " << colourCodedFrameIndex(player.currentFrame());
    }
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0) << "a seek past the end stands at the end";
    EXPECT_EQ(player.currentFrame().size(), QSize(32, 24));
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(OverlayMoviePlayerTest, RunsOnItsOwnClockUntilTheEnd)
{
    OverlayMoviePlayer player(file);
    player.seek(1.5, 0);
    player.play(2);
    EXPECT_TRUE(player.isPlaying());
    // At twice the speed the last frame comes within a quarter of a second, and there it stops.
    EXPECT_TRUE(shows(player, 19));
    EXPECT_TRUE(processEventsUntil([&] { return !player.isPlaying(); }, std::chrono::seconds(2)));
    EXPECT_DOUBLE_EQ(player.currentTime(), 2.0);

    // Paused first: a seek while running would go on from 0.5 s for as long as the pause takes.
    player.pause();
    player.seek(0.5, 0);
    const double pausedAt = player.currentTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_DOUBLE_EQ(player.currentTime(), pausedAt);
    EXPECT_TRUE(shows(player, 5));
}

TEST_F(OverlayMoviePlayerTest, AFileThatIsNotAMovieShowsNothing)
{
    const auto text = media.textFile("notes.mov", "not a movie");
    const auto sound = media.waveFile("sound.mov", 1);
    for (const auto& path : {media.folder() / "missing.mov", text, sound, std::filesystem::path()}) {
        SCOPED_TRACE(path.string());
        OverlayMoviePlayer player(path);
        player.seek(0.5, 0);
        player.play(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        EXPECT_TRUE(player.currentFrame().isNull());
    }
}

} // namespace
} // namespace pal
