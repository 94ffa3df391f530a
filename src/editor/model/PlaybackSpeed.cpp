#include "editor/model/PlaybackSpeed.h"

namespace pal {
namespace {

constexpr std::array<float, 4> playerRates{1, 2, 4, 8};

} // namespace

double playbackSpeedRawValue(PlaybackSpeed speed)
{
    return playerRates[std::size_t(speed)];
}

std::optional<PlaybackSpeed> playbackSpeedFromRawValue(double raw)
{
    for (const PlaybackSpeed speed : allPlaybackSpeeds)
        if (playbackSpeedRawValue(speed) == raw)
            return speed;
    return std::nullopt;
}

float playbackSpeedPlayerRate(PlaybackSpeed speed)
{
    return playerRates[std::size_t(speed)];
}

std::string playbackSpeedLabel(PlaybackSpeed speed)
{
    return std::to_string(int(playerRates[std::size_t(speed)])) + "\u00D7";
}

PlaybackSpeed nextPlaybackSpeed(PlaybackSpeed speed)
{
    return allPlaybackSpeeds[(std::size_t(speed) + 1) % allPlaybackSpeeds.size()];
}

} // namespace pal
