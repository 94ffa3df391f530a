#pragma once
// What plays the click and key sounds of editor playback. The live implementation plays them on the
// editor's own sound players; the schedules only decide when. Main thread only.

#include "audio/LiveSoundPlayers.h"

#include <string>

namespace pal {

class EditorSoundEffects {
public:
    virtual ~EditorSoundEffects() = default;
    // Heard at that moment of the sound output's clock (at once when it has passed).
    virtual void playClick(ClickSoundOption option, double volume, double heardAt) = 0;
    // The key's own category sound when the pack has one, else the pack's general sound.
    virtual void playKey(const std::string& keyLabel, KeySoundPack pack, double volume, double heardAt) = 0;
};

// Plays on players that the editor owns (and preloads the key sounds of as the pack changes).
class LiveEditorSoundEffects final : public EditorSoundEffects {
public:
    LiveEditorSoundEffects(LiveClickSoundPlayer& clicks, LiveKeySoundPlayer& keys) : m_clicks(clicks), m_keys(keys) {}
    void playClick(ClickSoundOption option, double volume, double heardAt) override
    {
        m_clicks.play(option, volume, heardAt);
    }
    void playKey(const std::string& keyLabel, KeySoundPack pack, double volume, double heardAt) override
    {
        m_keys.play(keyLabel, pack, volume, heardAt);
    }

private:
    LiveClickSoundPlayer& m_clicks;
    LiveKeySoundPlayer& m_keys;
};

} // namespace pal
