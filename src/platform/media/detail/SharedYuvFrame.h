#pragma once
// An encoder's input picture over a YUV payload's own planes. The frame holds the payload until the
// encoder lets it go, so the encoder reads the planes where they are instead of copying them first
// (an unowned picture is copied whole by the library on the way in: 3 MB a 1080p frame).

#include "platform/media/MediaTrackWriterPayload.h"
#include "platform/media/detail/LibavOwners.h"

#include <memory>

namespace pal::media_detail {

// The payload holds a well-formed YUV picture (both writers see to that before they encode it); null
// when it holds none or there is no memory.
FramePtr sharedYuvFrame(std::shared_ptr<const MediaTrackWriterPayload> payload);

} // namespace pal::media_detail
