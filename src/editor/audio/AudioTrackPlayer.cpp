#include "editor/audio/AudioTrackPlayer.h"

#include "audio/AudioSampleLoader.h"
#include "platform/audio/AudioFilePlayer.h"

namespace pal {

namespace {

class FileTrackPlayer final : public AudioTrackPlayer {
public:
    FileTrackPlayer(AudioOutput& output, const std::filesystem::path& file, MediaOpenOptions open)
        : m_player(output, file, std::move(open))
    {
    }
    double currentTime() const override { return m_player.currentTime(); }
    void seek(double seconds) override { m_player.seek(seconds); }
    void setVolume(float volume) override { m_player.setVolume(volume); }
    void setRate(double rate) override { m_player.setRate(rate); }
    void pause() override { m_player.pause(); }

private:
    AudioFilePlayer m_player;
};

} // namespace

AudioTrackPlayerFactory soundOutputTrackPlayers(AudioOutput& output)
{
    return [&output](const std::filesystem::path& file) -> std::unique_ptr<AudioTrackPlayer> {
        MediaOpenOptions open;
        open.allowedDemuxers = audioFileDemuxers();
        return std::make_unique<FileTrackPlayer>(output, file, std::move(open));
    };
}

} // namespace pal
