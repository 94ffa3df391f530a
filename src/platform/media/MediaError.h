#pragma once

#include <string_view>

namespace pal {

// Why a media file couldn't be opened or read.
enum class MediaError {
    fileMissing,
    permissionDenied,
    notMedia,
    damaged,
    noVideoTrack,
    noAudioTrack,
    unsupportedCodec,
    pictureTooLarge,
    decodingFailed,
    cancelled,
    invalidRequest,
    outOfMemory,
};

// A sentence to show the user.
std::string_view mediaErrorDescription(MediaError error);

} // namespace pal
