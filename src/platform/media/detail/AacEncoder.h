#pragma once
// The one AAC set-up of the program: the settings of recorded tracks and of finished sound files
// mapped onto libavcodec's own "aac" encoder. Only .cpp files of this folder include it.

#include "platform/media/MediaTrackWriterSettings.h"
#include "platform/media/detail/LibavOwners.h"

#include <expected>
#include <string>

namespace pal::media_detail {

// An AAC-LC encoder for the settings, planar float in, not opened yet: the caller adds what its
// container asks for (a global header) first. The error is a sentence saying why.
std::expected<CodecContextPtr, std::string> makeAacEncoder(const AacOutputSettings& settings);

} // namespace pal::media_detail
