#pragma once
// The names of the media files a recording leaves in its package.

#include <string_view>

namespace pal {

inline constexpr std::string_view screenFileName = "screen.mov";
inline constexpr std::string_view systemAudioFileName = "system-audio.m4a";
inline constexpr std::string_view microphoneFileName = "microphone.m4a";
inline constexpr std::string_view cameraFileName = "camera.mov";

} // namespace pal
