#pragma once
// The live click and key sounds of editor playback: prepared voices on the program's sound output,
// used in turn, so a sound that is still ringing is restarted only after its siblings. Sound files
// are decoded once, when a sound's pool is made; playing never opens a file. Main thread only.

#include "audio/ClickSoundPlayer.h"
#include "audio/KeySoundPlayer.h"
#include "platform/audio/AudioOutput.h"

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

// Decodes a sound file into a clip; tests count the files it is asked for.
using SoundClipLoader = std::function<std::expected<std::shared_ptr<const SoundClip>, std::string>(const std::filesystem::path&)>;

// Voices made on an output and taken off it again when their owner goes.
class VoicePool {
public:
    VoicePool(AudioOutput& output, SoundClipLoader loader) : m_output(output), m_loader(std::move(loader)) {}
    ~VoicePool();
    VoicePool(const VoicePool&) = delete;
    VoicePool& operator=(const VoicePool&) = delete;

    // `count` voices of the file, or none when it can't be decoded.
    std::vector<std::shared_ptr<AudioVoice>> make(const std::filesystem::path& file, int count);

private:
    AudioOutput& m_output;
    SoundClipLoader m_loader;
    std::vector<std::shared_ptr<AudioVoice>> m_all;
};

class LiveClickSoundPlayer {
public:
    static constexpr int voicesPerOption = 3;

    explicit LiveClickSoundPlayer(AudioOutput& output = AudioOutput::shared(), SoundClipLoader loader = loadSoundClip,
                                  std::vector<std::filesystem::path> resourceRoots = {});

    // Loads the option's sound ahead of its first use, so no play waits for the file.
    void preload(ClickSoundOption option);
    // Plays the option's sound at the volume (0 to 1), at once or heard at a moment of the output's
    // clock; none plays nothing.
    void play(ClickSoundOption option, double volume, double heardAt = std::numeric_limits<double>::quiet_NaN());

private:
    const std::vector<std::shared_ptr<AudioVoice>>& pool(ClickSoundOption option);

    VoicePool m_voices;
    std::vector<std::filesystem::path> m_roots;
    std::map<ClickSoundOption, std::vector<std::shared_ptr<AudioVoice>>> m_pools;
    std::map<ClickSoundOption, std::size_t> m_nextIndex;
};

class LiveKeySoundPlayer {
public:
    static constexpr int voicesPerFile = 2;

    explicit LiveKeySoundPlayer(AudioOutput& output = AudioOutput::shared(), SoundClipLoader loader = loadSoundClip,
                                std::vector<std::filesystem::path> resourceRoots = {});

    // Loads every sound of the pack ahead of use.
    void preload(KeySoundPack pack);
    // The sound of one press: the key's category sounds when the pack has them, else its general sounds;
    // at once or heard at a moment of the output's clock.
    void play(const std::string& keyLabel, KeySoundPack pack, double volume,
              double heardAt = std::numeric_limits<double>::quiet_NaN());
    // The pack's next general sound, whatever the key.
    void play(KeySoundPack pack, double volume, double heardAt = std::numeric_limits<double>::quiet_NaN());

private:
    using Pool = std::vector<std::shared_ptr<AudioVoice>>;
    const std::vector<Pool>& variationPools(KeySoundPack pack);
    const Pool& categoryPlayers(KeySoundPack pack, KeySoundKeyCategory category);

    VoicePool m_voices;
    std::vector<std::filesystem::path> m_roots;
    std::map<KeySoundPack, std::vector<Pool>> m_pools;
    std::map<KeySoundPack, std::size_t> m_nextVariation;
    std::map<KeySoundPack, std::vector<std::size_t>> m_nextInPool;
    std::map<KeySoundPack, std::map<KeySoundKeyCategory, Pool>> m_categoryPools;
    std::map<KeySoundPack, std::map<KeySoundKeyCategory, std::size_t>> m_nextInCategory;
};

} // namespace pal
