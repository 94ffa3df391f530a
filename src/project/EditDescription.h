#pragma once
// The helpers behind RecordingProject::editDescription, one per kind of field.

#include "project/AudioTrack.h"
#include "project/ClipSegment.h"
#include "project/KeyboardOverlaySettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pal::editname {

// "Add <noun>" or "Delete <noun>" when the lists differ in length.
template <class T>
std::optional<std::string> countChangeName(const std::vector<T>& before, const std::vector<T>& after,
                                           std::string_view noun)
{
    if (before.size() == after.size())
        return std::nullopt;
    return (after.size() > before.size() ? "Add " : "Delete ") + std::string(noun);
}

// As countChangeName, but one piece fewer with the same total source length (within 0.001 s) is a merge.
std::optional<std::string> pieceListChangeName(const std::vector<ClipSegment>& before,
                                               const std::vector<ClipSegment>& after, std::string_view noun);

// Same pieces apart from their 3-D motion.
bool onlyScreenMotionChanged(const std::vector<ClipSegment>& before, const std::vector<ClipSegment>& after);

// "Edit Key Sound" when the sound pack, volume or detachment changed, else "Edit Shortcuts".
std::string keyboardSettingsChangeName(const KeyboardOverlaySettings& before, const KeyboardOverlaySettings& after);

// Tracks present in both lists (matched by id, first match) whose contents changed.
std::vector<std::pair<AudioTrack, AudioTrack>> changedAudioTrackPairs(const std::vector<AudioTrack>& before,
                                                                      const std::vector<AudioTrack>& after);

// One track lost one clip while its clips' total length stayed the same.
bool isAudioPieceMerge(const std::vector<AudioTrack>& before, const std::vector<AudioTrack>& after);

} // namespace pal::editname
