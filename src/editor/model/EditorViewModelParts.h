#pragma once
// What the files of the editor's view model share. Not for use outside it.

#include "platform/media/MediaTime.h"
#include "project/RecordingProject.h"
#include "project/Uuid.h"

#include <string>
#include <utility>
#include <vector>

namespace pal::editorviewmodel {

inline MediaTime playerTime(double seconds)
{
    return MediaTime::fromSeconds(seconds).value_or(MediaTime{});
}

// Which file each audio track plays: what the track players are made for.
inline std::vector<std::pair<Uuid, std::string>> trackFiles(const RecordingProject& project)
{
    std::vector<std::pair<Uuid, std::string>> files;
    files.reserve(project.audioTracks.size());
    for (const auto& track : project.audioTracks)
        files.emplace_back(track.id, track.mediaPath);
    return files;
}

} // namespace pal::editorviewmodel
