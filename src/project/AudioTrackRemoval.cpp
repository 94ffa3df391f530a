#include "project/AudioTrackRemoval.h"

#include <algorithm>

namespace pal {

std::optional<RecordingProject> removingAudioClip(const RecordingProject& project, const Uuid& trackID,
                                                  const Uuid& clipID)
{
    const auto& tracks = project.audioTracks;
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const AudioTrack& t) { return t.id == trackID; });
    if (found == tracks.end())
        return std::nullopt;
    if (found->clips.size() < 2)
        return removingAudioTrack(project, *found);
    const auto index = std::size_t(found - tracks.begin());
    RecordingProject changed = project;
    std::erase_if(changed.audioTracks[index].clips.edit(), [&](const AudioClip& c) { return c.id == clipID; });
    return changed;
}

std::optional<RecordingProject> removingAudioTrack(const RecordingProject& project, const AudioTrack& track)
{
    if (track.isCaptured())
        return std::nullopt;
    RecordingProject changed = project;
    std::erase_if(changed.audioTracks.edit(), [&](const AudioTrack& t) { return t.id == track.id; });
    return changed;
}

} // namespace pal
