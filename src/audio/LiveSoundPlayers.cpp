#include "audio/LiveSoundPlayers.h"

#include <cmath>

namespace pal {

namespace {

float gainOf(double volume)
{
    return std::isfinite(volume) ? float(std::clamp(volume, 0.0, 1.0)) : 0.0f;
}

} // namespace

VoicePool::~VoicePool()
{
    for (const auto& voice : m_all)
        m_output.removeSource(voice.get());
}

std::vector<std::shared_ptr<AudioVoice>> VoicePool::make(const std::filesystem::path& file, int count)
{
    std::vector<std::shared_ptr<AudioVoice>> voices;
    auto clip = m_loader(file);
    if (!clip)
        return voices; // an unreadable file gives no voice; nothing is logged
    for (int i = 0; i < count; ++i) {
        voices.push_back(m_output.makeVoice(*clip));
        m_all.push_back(voices.back());
    }
    return voices;
}

LiveClickSoundPlayer::LiveClickSoundPlayer(AudioOutput& output, SoundClipLoader loader, std::vector<std::filesystem::path> roots)
    : m_voices(output, std::move(loader))
    , m_roots(std::move(roots))
{
}

const std::vector<std::shared_ptr<AudioVoice>>& LiveClickSoundPlayer::pool(ClickSoundOption option)
{
    if (const auto found = m_pools.find(option); found != m_pools.end())
        return found->second;
    const auto url = m_roots.empty() ? ClickSoundPlayer::soundURL(option) : ClickSoundPlayer::soundURL(option, m_roots);
    auto& made = m_pools[option];
    if (url)
        made = m_voices.make(*url, voicesPerOption);
    return made;
}

void LiveClickSoundPlayer::preload(ClickSoundOption option)
{
    if (option != ClickSoundOption::none)
        pool(option);
}

void LiveClickSoundPlayer::play(ClickSoundOption option, double volume, double heardAt)
{
    if (option == ClickSoundOption::none)
        return;
    const auto& voices = pool(option);
    if (voices.empty())
        return;
    auto& next = m_nextIndex[option];
    const auto index = next % voices.size();
    next = index + 1;
    voices[index]->play(gainOf(volume), heardAt);
}

LiveKeySoundPlayer::LiveKeySoundPlayer(AudioOutput& output, SoundClipLoader loader, std::vector<std::filesystem::path> roots)
    : m_voices(output, std::move(loader))
    , m_roots(std::move(roots))
{
}

const std::vector<LiveKeySoundPlayer::Pool>& LiveKeySoundPlayer::variationPools(KeySoundPack pack)
{
    if (const auto found = m_pools.find(pack); found != m_pools.end())
        return found->second;
    const auto files = m_roots.empty() ? KeySoundPlayer::packFileURLs(pack) : KeySoundPlayer::packFileURLs(pack, m_roots);
    auto& pools = m_pools[pack];
    for (const auto& file : files)
        pools.push_back(m_voices.make(file, voicesPerFile)); // an unreadable file keeps its place, empty
    return pools;
}

const LiveKeySoundPlayer::Pool& LiveKeySoundPlayer::categoryPlayers(KeySoundPack pack, KeySoundKeyCategory category)
{
    auto& byCategory = m_categoryPools[pack];
    if (const auto found = byCategory.find(category); found != byCategory.end())
        return found->second;
    const auto files = m_roots.empty() ? KeySoundPlayer::categoryFileURLs(pack, category)
                                       : KeySoundPlayer::categoryFileURLs(pack, category, m_roots);
    auto& players = byCategory[category];
    for (const auto& file : files)
        for (auto& voice : m_voices.make(file, voicesPerFile))
            players.push_back(std::move(voice));
    return players;
}

void LiveKeySoundPlayer::preload(KeySoundPack pack)
{
    if (pack == KeySoundPack::none)
        return;
    variationPools(pack);
    for (const auto category : allCases<KeySoundKeyCategory>())
        categoryPlayers(pack, category);
}

void LiveKeySoundPlayer::play(KeySoundPack pack, double volume, double heardAt)
{
    if (pack == KeySoundPack::none)
        return;
    const auto& pools = variationPools(pack);
    if (pools.empty())
        return;
    auto& nextVariation = m_nextVariation[pack];
    const auto v = nextVariation % pools.size();
    nextVariation = v + 1;
    const auto& pool = pools[v];
    if (pool.empty())
        return; // the turn moves on all the same
    auto& counters = m_nextInPool[pack];
    counters.resize(pools.size(), 0);
    const auto p = counters[v]++;
    pool[p % pool.size()]->play(gainOf(volume), heardAt);
}

void LiveKeySoundPlayer::play(const std::string& keyLabel, KeySoundPack pack, double volume, double heardAt)
{
    if (pack == KeySoundPack::none)
        return;
    const auto category = keySoundCategory(keyLabel);
    if (!category) {
        play(pack, volume, heardAt);
        return;
    }
    const auto& players = categoryPlayers(pack, *category);
    if (players.empty()) {
        play(pack, volume, heardAt);
        return;
    }
    auto& next = m_nextInCategory[pack][*category];
    const auto index = next % players.size();
    next = index + 1;
    players[index]->play(gainOf(volume), heardAt);
}

} // namespace pal
