#include "platform/media/MediaError.h"

namespace pal {

std::string_view mediaErrorDescription(MediaError error)
{
    switch (error) {
    case MediaError::fileMissing: return "The media file is missing.";
    case MediaError::permissionDenied: return "Pallastrome isn't allowed to read the media file.";
    case MediaError::notMedia: return "The file isn't a movie or audio file Pallastrome can read.";
    case MediaError::damaged: return "The media file is damaged and can't be read.";
    case MediaError::noVideoTrack: return "The media file has no video.";
    case MediaError::noAudioTrack: return "The media file has no audio.";
    case MediaError::unsupportedCodec: return "The media file uses a video or audio format Pallastrome can't decode.";
    case MediaError::pictureTooLarge: return "The video's pictures are too large for Pallastrome to read.";
    case MediaError::decodingFailed: return "Part of the media file couldn't be decoded.";
    case MediaError::cancelled: return "Reading the media file was cancelled.";
    case MediaError::invalidRequest: return "The media file was asked for with settings Pallastrome can't use.";
    case MediaError::outOfMemory: return "There isn't enough memory to read the media file.";
    }
    return "The media file couldn't be read.";
}

} // namespace pal
