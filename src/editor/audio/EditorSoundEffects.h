#pragma once
// What plays the click and key sounds of editor playback. The live implementation plays them on the
// program's sound output; the scheduler only decides when. Main thread only.

#include "audio/LiveSoundPlayers.h"

#include <string>

namespace pal {

class EditorSoundEffects {
public:
    virtual ~EditorSoundEffects() = default;
    virtual void playClick(ClickSoundOption option, double volume) = 0;
    // The key's own category sound when the pack has one, else the pack's general sound.
    virtual void playKey(const std::string& keyLabel, KeySoundPack pack, double volume) = 0;
    // Decodes the pack's sounds ahead of the first press.
    virtual void preloadKeySounds(KeySoundPack pack) = 0;
};

class LiveEditorSoundEffects final : public EditorSoundEffects {
public:
    explicit LiveEditorSoundEffects(AudioOutput& output = AudioOutput::shared(), SoundClipLoader loader = loadSoundClip,
                                    std::vector<std::filesystem::path> resourceRoots = {})
        : m_clicks(output, loader, resourceRoots)
        , m_keys(output, loader, resourceRoots)
    {
    }
    void playClick(ClickSoundOption option, double volume) override { m_clicks.play(option, volume); }
    void playKey(const std::string& keyLabel, KeySoundPack pack, double volume) override
    {
        m_keys.play(keyLabel, pack, volume);
    }
    void preloadKeySounds(KeySoundPack pack) override { m_keys.preload(pack); }

private:
    LiveClickSoundPlayer m_clicks;
    LiveKeySoundPlayer m_keys;
};

} // namespace pal
