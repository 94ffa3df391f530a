#pragma once
// A look at the boxes of an ISO media file (mov, mp4, m4a) before the demuxer reads it. The demuxer
// sizes its sample index from the counts the file states and, for runs of samples that carry no
// per-sample fields, walks every stated sample: a file of a few kilobytes claiming millions of
// samples costs gigabytes and minutes before it is refused. Every count that sizes such work is
// checked here against what the file can hold, and a file whose counts can't be true is refused.
//
// The boxes are walked as the demuxer walks them: from where it starts (after any ID3v2 tags), box
// after box whatever their type, into every box it reads children from. Tables put where no writer
// puts them (inside a sample description, its `wave` or a `meta` box), where the demuxer still finds
// them, are checked wherever they lie. So any file the demuxer may open is checked, whatever its
// first box is.
//
// A movie box anywhere but at the top is refused too: no writer nests one, and the demuxer, which
// reads it as a movie of its own, spent seconds on one inside a track. So is a fragment that follows
// a track without a usable number in its header: the demuxer then spends half a second on each of the
// fragment's runs.
//
// Only the box headers, the sample-to-chunk table and the tracks' numbers are read. Nothing is
// refused for a box cut off by the end of the file (a recording stopped by a crash ends that way);
// the demuxer handles that.

#include "platform/media/MediaError.h"

#include <cstdint>
#include <expected>
#include <stop_token>

namespace pal::media_detail {

// `fd` is open for reading; its offset is not used. A file that is no ISO media file at all reads as
// boxes that soon stop making sense, and passes. damaged when a count can't be true, notMedia
// for compressed movie headers (which would hide their counts from this look), cancelled when a
// stop is requested meanwhile. Reads a few kilobytes per top-level box (a fragment of a recording).
std::expected<void, MediaError> checkMovieSampleTables(int fd, std::uint64_t fileSize, std::stop_token stop = {});

} // namespace pal::media_detail
