#pragma once
// The edit list of one track of a QuickTime or MP4 movie, read from the file's own boxes.
// libavformat applies edit lists while it demuxes and keeps the table to itself, but the time a
// track's first shown edit begins is needed to know when its first picture can appear.
// Only the boxes on the way are read (moov, mvhd, trak, tkhd, edts, elst); sizes are checked against
// their parents and the file, so a damaged or hostile file costs a bounded amount of reading.

#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

namespace pal {

// Where the first edit of the track (by its track id) that shows media starts on the movie's
// timeline: the total length of the empty edits before it, in the movie's time scale. Nothing when
// the track has no edit list or only empty edits. A track id the file doesn't have gives nothing too.
// A file that isn't a readable regular file fails as the media layer says (fileMissing,
// permissionDenied, notMedia); one whose boxes contradict each other fails with damaged.
std::expected<std::optional<MediaTime>, MediaError> readFirstShownEditStart(const std::filesystem::path& path,
                                                                           std::uint32_t trackID);

} // namespace pal
