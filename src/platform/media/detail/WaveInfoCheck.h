#pragma once
// A look at the chunks of a WAVE file before the demuxer reads it. The demuxer makes a zeroed
// buffer of the size each entry of an INFO list states before it reads the entry: a file of a few
// hundred bytes whose entry claims gigabytes cost half a gigabyte of memory and seconds of zeroing
// before it was refused. An entry that claims more bytes than the file has left can't be true.

#include "platform/media/MediaError.h"

#include <cstdint>
#include <expected>

namespace pal::media_detail {

// `fd` is open for reading; its offset is not used. Anything that isn't a RIFF WAVE file passes, as
// do chunks cut off by the end of the file (a recording stopped by a crash ends that way); damaged
// when an INFO entry claims more than the rest of the file. Reads the chunk headers only.
std::expected<void, MediaError> checkWaveInfoEntries(int fd, std::uint64_t fileSize);

} // namespace pal::media_detail
