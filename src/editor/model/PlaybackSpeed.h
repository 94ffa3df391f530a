#pragma once
// The preview speeds of the editor. A speed changes only how fast the editor's players run, never
// the project or an export.

#include <array>
#include <optional>
#include <string>

namespace pal {

enum class PlaybackSpeed { x1, x2, x4, x8 };

inline constexpr std::array<PlaybackSpeed, 4> allPlaybackSpeeds{PlaybackSpeed::x1, PlaybackSpeed::x2, PlaybackSpeed::x4,
                                                                PlaybackSpeed::x8};

// 1, 2, 4 or 8.
double playbackSpeedRawValue(PlaybackSpeed speed);
// Exactly 1, 2, 4 or 8; nothing for any other value.
std::optional<PlaybackSpeed> playbackSpeedFromRawValue(double raw);
// The rate the editor's players run at.
float playbackSpeedPlayerRate(PlaybackSpeed speed);
// "1×", "2×", "4×", "8×".
std::string playbackSpeedLabel(PlaybackSpeed speed);
// 1× → 2× → 4× → 8× → 1×.
PlaybackSpeed nextPlaybackSpeed(PlaybackSpeed speed);

} // namespace pal
