#include "audio/LiveSoundPlayers.h"
#include "support/LogLines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace pal {
namespace {

namespace fs = std::filesystem;

// Each sound file stands for a steady level for one second, so the mix shows which voices sound.
class Sounds {
public:
    explicit Sounds(std::map<std::string, float> levels) : m_levels(std::move(levels))
    {
        for (const auto& [relative, level] : m_levels) {
            fs::create_directories((root() / relative).parent_path());
            std::ofstream(root() / relative) << "sound";
        }
    }
    fs::path root() const { return fs::path(m_dir.path().toStdString()); }
    int opened = 0;
    SoundClipLoader loader()
    {
        return [this](const fs::path& file) -> std::expected<std::shared_ptr<const SoundClip>, std::string> {
            ++opened;
            const auto relative = fs::relative(file, root()).string();
            const auto level = m_levels.find(relative);
            if (level == m_levels.end() || level->second < 0)
                return std::unexpected(std::string("unreadable"));
            auto clip = std::make_shared<SoundClip>();
            clip->samples.assign(audioOutputSampleRate * 2, level->second);
            return clip;
        };
    }

private:
    QTemporaryDir m_dir;
    std::map<std::string, float> m_levels;
};

// The mixed level right after a play: the sum of the voices sounding.
float levelAfter(AudioOutput& output, const std::function<void()>& play)
{
    play();
    float frame[2] = {};
    output.pull(frame, 1);
    return frame[0];
}

TEST(LiveSoundPlayers, ClicksUseThreeVoicesInTurn)
{
    Sounds sounds({{"Sounds/click-classic.wav", 0.1f}});
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    LiveClickSoundPlayer player(*output, sounds.loader(), {sounds.root()});
    std::vector<float> levels;
    for (int i = 0; i < 4; ++i)
        levels.push_back(levelAfter(*output, [&] { player.play(ClickSoundOption::classic, 1.0); }));
    // Three voices sound; the fourth click restarts the first rather than adding a voice.
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_NEAR(levels[0], 0.1f, 1e-6);
    EXPECT_NEAR(levels[1], 0.2f, 1e-6);
    EXPECT_NEAR(levels[2], 0.3f, 1e-6);
    EXPECT_NEAR(levels[3], 0.3f, 1e-6);
    EXPECT_EQ(sounds.opened, 1);
    player.play(ClickSoundOption::none, 1.0);
    EXPECT_EQ(sounds.opened, 1);
    EXPECT_NEAR(levelAfter(*output, [&] { player.play(ClickSoundOption::classic, 0.5); }), 0.25f, 1e-6);
}

TEST(LiveSoundPlayers, KeyCategoriesPlayTheirFilesInTurnAndPreloadingLeavesNothingToOpen)
{
    Sounds sounds({{"KeySounds/brown/k1.wav", 0.001f},
                   {"KeySounds/brown/k2.wav", 0.002f},
                   {"KeySounds/brown/keys/A/f1.wav", 0.1f},
                   {"KeySounds/brown/keys/A/f2.wav", 0.25f}});
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    LiveKeySoundPlayer player(*output, sounds.loader(), {sounds.root()});
    player.preload(KeySoundPack::brown);
    const int openedByPreload = sounds.opened;
    EXPECT_EQ(openedByPreload, 4);

    std::vector<float> levels;
    for (int i = 0; i < 5; ++i)
        levels.push_back(levelAfter(*output, [&] { player.play("A", KeySoundPack::brown, 1.0); }));
    // f1, f1, f2, f2, then f1's first voice again.
    const std::vector<float> expected = {0.1f, 0.2f, 0.45f, 0.7f, 0.7f};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(levels[i], expected[i], 1e-5) << i;
    // A key without a category of its own takes the general sounds in file order.
    const float before = levelAfter(*output, [] {});
    EXPECT_NEAR(levelAfter(*output, [&] { player.play("Enter", KeySoundPack::brown, 1.0); }) - before, 0.001f, 1e-5);
    EXPECT_NEAR(levelAfter(*output, [&] { player.play("Space", KeySoundPack::brown, 1.0); }) - before, 0.003f, 1e-5);
    EXPECT_EQ(sounds.opened, openedByPreload) << "playing after a preload opens no file";
}

TEST(LiveSoundPlayers, MissingPacksAreLoggedOncePerPlayerAndUnreadableFilesStaySilent)
{
    Sounds sounds({{"KeySounds/blue/k1.wav", -1.0f}, {"KeySounds/blue/k2.wav", 0.2f}});
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    testing::LogLines log;
    LiveKeySoundPlayer player(*output, sounds.loader(), {sounds.root()});
    for (int i = 0; i < 3; ++i)
        player.play(KeySoundPack::red, 1.0);
    EXPECT_EQ(log.lines().filter("red").size(), 1);
    // The unreadable first file's turn is silent; the next press goes on with the second file.
    EXPECT_NEAR(levelAfter(*output, [&] { player.play(KeySoundPack::blue, 1.0); }), 0.0f, 1e-6);
    EXPECT_NEAR(levelAfter(*output, [&] { player.play(KeySoundPack::blue, 1.0); }), 0.2f, 1e-6);
    player.play(KeySoundPack::none, 1.0);
    player.preload(KeySoundPack::none);
}

} // namespace
} // namespace pal
