#include "editor/model/EditorFollowers.h"

#include "editor/audio/EditorPlaybackFollowers.h"
#include "editor/audio/EditorSoundEffects.h"
#include "editor/audio/PlaybackContext.h"
#include "editor/model/EditorViewModel.h"
#include "platform/media/MediaClock.h"

#include <memory>

namespace pal {
namespace {

// The model seen as the sound players' playback context.
class ViewModelContext final : public PlaybackContext {
public:
    explicit ViewModelContext(EditorViewModel& model) : m_model(model) {}
    const RecordingProject& project() const override { return m_model.project(); }
    const std::filesystem::path& packagePath() const override { return m_model.packagePath(); }
    const TimelineMapper& screenMapper() override { return m_model.screenMapper(); }
    const TimelineMapper& keySoundMapper() override { return m_model.keySoundMapper(); }
    // Everything that reads the playhead here places sound.
    double currentTime() const override { return m_model.playheadTimeNow(); }
    double screenDuration() const override { return m_model.screenDuration(); }
    bool isPlaying() const override { return m_model.isPlaying(); }
    double playbackRate() const override { return m_model.playbackRate(); }
    int previewUpdateFPS() const override { return m_model.previewUpdateFPS(); }
    double soundLatencySeconds() const override { return m_model.soundLatencySeconds(); }
    double clockSeconds() const override { return steadyMediaClock()->seconds(); }

private:
    EditorViewModel& m_model;
};

// Clicks and keys for a model that has no sound output.
class SilentSoundEffects final : public EditorSoundEffects {
public:
    void playClick(ClickSoundOption, double, double) override {}
    void playKey(const std::string&, KeySoundPack, double, double) override {}
};

class Followers final : public EditorPlaybackFollower {
public:
    Followers(EditorViewModel& model, AudioTrackPlayerFactory makeTrackPlayer, OverlayVideoPlayerFactory makeOverlayPlayer)
        : m_context(model), m_effects(makeEffects(model)),
          m_followers(m_context, std::move(makeTrackPlayer), std::move(makeOverlayPlayer), *m_effects,
                      model.clickTimestamps(), model.sortedKeyboardEvents())
    {
    }

    void updateAudioPlayback(double time, bool forceSeek, double tolerance) override
    {
        m_followers.audio().updateAudioPlayback(time, forceSeek, tolerance);
    }
    void setAudioRate(float rate) override { m_followers.audio().setRateOfAllPlayers(rate); }
    void pauseAudio() override { m_followers.audio().pauseAllPlayers(); }
    void syncAudioTrackPlayers() override { m_followers.audio().syncAudioTrackPlayers(); }
    void syncOverlayPlayers(double time, double tolerance) override { m_followers.overlays().syncOverlayPlayers(time, tolerance); }
    void updateOverlayPlayers(double time) override { m_followers.overlays().updateOverlayPlayers(time); }
    void playDueClickSounds(double time) override { m_followers.sounds().playDueClickSounds(time); }
    void playDueKeySounds(double time) override { m_followers.sounds().playDueKeySounds(time); }
    void resetSoundSchedules(double time) override { m_followers.sounds().resetSoundSchedules(time); }
    void tearDown() override { m_followers.tearDown(); }
    const AudioTrackAnalysis* analysis() const override { return &m_followers.audio().analysis(); }
    std::shared_ptr<OverlayVideoPlayer> overlayPlayer(const MediaOverlay& overlay) override
    {
        return m_followers.overlays().overlayPlayer(overlay);
    }
    std::vector<std::pair<Uuid, std::shared_ptr<OverlayVideoPlayer>>> overlayPlayers() const override
    {
        return m_followers.overlays().players();
    }

private:
    static std::unique_ptr<EditorSoundEffects> makeEffects(EditorViewModel& model)
    {
        if (model.clickSoundPlayer() && model.keySoundPlayer())
            return std::make_unique<LiveEditorSoundEffects>(*model.clickSoundPlayer(), *model.keySoundPlayer());
        return std::make_unique<SilentSoundEffects>();
    }

    ViewModelContext m_context;
    std::unique_ptr<EditorSoundEffects> m_effects;
    EditorPlaybackFollowers m_followers;
};

} // namespace

EditorPlaybackFollowerFactory editorPlaybackFollowers(AudioTrackPlayerFactory makeTrackPlayer,
                                                      OverlayVideoPlayerFactory makeOverlayPlayer)
{
    return [makeTrackPlayer = std::move(makeTrackPlayer),
            makeOverlayPlayer = std::move(makeOverlayPlayer)](EditorViewModel& model) -> std::unique_ptr<EditorPlaybackFollower> {
        return std::make_unique<Followers>(model, makeTrackPlayer, makeOverlayPlayer);
    };
}

} // namespace pal
