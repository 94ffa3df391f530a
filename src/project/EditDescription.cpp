// Names of undo steps: what changed between two versions of a project, in a fixed order of rules.
#include "project/EditDescription.h"

#include "project/RecordingProject.h"

#include <cmath>

namespace pal {
namespace {


double nonNegative(double value) { return value > 0 ? value : 0; }

double totalSourceLength(const std::vector<ClipSegment>& pieces)
{
    double total = 0;
    for (const auto& piece : pieces)
        total += nonNegative(piece.sourceEnd - piece.sourceStart);
    return total;
}

double totalTimelineLength(const std::vector<AudioClip>& clips)
{
    double total = 0;
    for (const auto& clip : clips)
        total += nonNegative(clip.timelineEnd - clip.timelineStart);
    return total;
}

std::vector<ClipSegment> withoutScreenMotion(std::vector<ClipSegment> pieces)
{
    for (auto& piece : pieces)
        piece.screenMotion3D.reset();
    return pieces;
}

} // namespace

namespace editname {

std::optional<std::string> pieceListChangeName(const std::vector<ClipSegment>& before,
                                               const std::vector<ClipSegment>& after, std::string_view noun)
{
    if (before.size() == after.size())
        return std::nullopt;
    if (after.size() + 1 == before.size()
        && std::abs(totalSourceLength(before) - totalSourceLength(after)) < touchToleranceSeconds)
        return "Merge " + std::string(noun);
    return (after.size() > before.size() ? "Add " : "Delete ") + std::string(noun);
}

bool onlyScreenMotionChanged(const std::vector<ClipSegment>& before, const std::vector<ClipSegment>& after)
{
    return before.size() == after.size() && before != after && withoutScreenMotion(before) == withoutScreenMotion(after);
}

std::string keyboardSettingsChangeName(const KeyboardOverlaySettings& before, const KeyboardOverlaySettings& after)
{
    if (before.keySoundPack != after.keySoundPack || before.keySoundVolume != after.keySoundVolume
        || before.keySoundIsDetached != after.keySoundIsDetached)
        return "Edit Key Sound";
    return "Edit Shortcuts";
}

std::vector<std::pair<AudioTrack, AudioTrack>> changedAudioTrackPairs(const std::vector<AudioTrack>& before,
                                                                      const std::vector<AudioTrack>& after)
{
    std::vector<std::pair<AudioTrack, AudioTrack>> pairs;
    for (const auto& old : before) {
        const auto partner = std::find_if(after.begin(), after.end(), [&](const AudioTrack& t) { return t.id == old.id; });
        if (partner != after.end() && *partner != old)
            pairs.emplace_back(old, *partner);
    }
    return pairs;
}

bool isAudioPieceMerge(const std::vector<AudioTrack>& before, const std::vector<AudioTrack>& after)
{
    if (before.size() != after.size())
        return false;
    const auto pairs = changedAudioTrackPairs(before, after);
    if (pairs.size() != 1)
        return false;
    const auto& [old, changed] = pairs.front();
    return changed.clips.size() + 1 == old.clips.size()
           && std::abs(totalTimelineLength(old.clips) - totalTimelineLength(changed.clips)) < touchToleranceSeconds;
}

} // namespace editname

std::string RecordingProject::editDescription(const RecordingProject& before, const RecordingProject& after)
{
    using namespace editname;
    const auto& b = before;
    const auto& a = after;
    if (auto name = countChangeName(b.zoomEvents.items(), a.zoomEvents.items(), "Zoom"))
        return *name;
    if (auto name = countChangeName(b.mediaOverlays.items(), a.mediaOverlays.items(), "Overlay"))
        return *name;
    if (b.typingSuggestions != a.typingSuggestions)
        return b.clipSegments == a.clipSegments ? "Remove Typing Suggestion" : "Apply Typing Speed";
    if (auto name = pieceListChangeName(b.clipSegments, a.clipSegments, "Clip"))
        return *name;
    if (auto name = pieceListChangeName(b.cameraSegments, a.cameraSegments, "Camera Piece"))
        return *name;
    if (auto name = pieceListChangeName(b.keySoundSegments, a.keySoundSegments, "Key Sound Piece"))
        return *name;
    if (auto name = countChangeName(b.audioTracks.items(), a.audioTracks.items(), "Audio Track"))
        return *name;
    if (onlyScreenMotionChanged(b.clipSegments, a.clipSegments))
        return "Edit 3D Motion";
    if (b.clipSegments != a.clipSegments)
        return "Edit Clip";
    if (b.zoomEvents != a.zoomEvents)
        return "Edit Zoom";
    if (b.mediaOverlays != a.mediaOverlays)
        return "Edit Overlay";
    if (b.cameraSegments != a.cameraSegments)
        return "Edit Camera";
    if (b.keySoundSegments != a.keySoundSegments)
        return "Edit Key Sound";
    if (b.keyboardOverlaySettings != a.keyboardOverlaySettings)
        return keyboardSettingsChangeName(b.keyboardOverlaySettings, a.keyboardOverlaySettings);
    if (isAudioPieceMerge(b.audioTracks, a.audioTracks))
        return "Merge Audio Piece";
    if (b.audioTracks != a.audioTracks || b.audioDuckingSettings != a.audioDuckingSettings)
        return "Edit Audio";
    if (b.camera != a.camera)
        return "Edit Camera";
    if (b.canvas != a.canvas)
        return "Edit Canvas";
    if (b.cursor != a.cursor)
        return "Edit Cursor";
    if (b.deviceFrame != a.deviceFrame)
        return "Edit Device Frame";
    if (b.screenCrop != a.screenCrop)
        return "Edit Crop";
    if (b.trimRange != a.trimRange)
        return "Edit Trim";
    return "Edit";
}

} // namespace pal
