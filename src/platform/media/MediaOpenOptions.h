#pragma once

#include <stop_token>
#include <string>
#include <vector>

namespace pal {

enum class MediaType { video, audio };

// How a media file may be opened. Only local files are read (no other protocol, ever), and only by
// the demuxers listed here, so a file whose content is a playlist or another container that could
// reach for further files is refused whatever its name says.
struct MediaOpenOptions {
    // Demuxer names as libavformat knows them; "mov" covers the whole mov/mp4/m4a family.
    std::vector<std::string> allowedDemuxers = movFamilyDemuxers();
    // Requesting a stop makes a pending open, probe or read give up with MediaError::cancelled.
    std::stop_token stopToken;

    static std::vector<std::string> movFamilyDemuxers() { return {"mov", "mp4", "m4a"}; }
};

} // namespace pal
