#include "editor/timeline/model/OverlayLaneEdits.h"

#include <algorithm>

namespace pal::timeline::overlaylane {
namespace {

bool isStored(const RecordingProject& project, const Uuid& id)
{
    const auto& overlays = project.mediaOverlays.items();
    return std::any_of(overlays.begin(), overlays.end(), [&](const MediaOverlay& o) { return o.id == id; });
}

} // namespace

std::int64_t frontZIndex(std::span<const MediaOverlay> overlays, std::int64_t whenEmpty)
{
    if (overlays.empty())
        return whenEmpty;
    std::int64_t highest = overlays.front().zIndex;
    for (const MediaOverlay& overlay : overlays)
        highest = std::max(highest, overlay.zIndex);
    return highest + 1;
}

AddedOverlay addingOverlay(const RecordingProject& project, MediaOverlay overlay)
{
    RecordingProject out = project;
    const Uuid id = overlay.id;
    out.mediaOverlays.edit().push_back(std::move(overlay));
    return {std::move(out), id};
}

std::optional<AddedOverlay> duplicatingOverlay(const RecordingProject& project, const MediaOverlay& original,
                                               double timelineDuration)
{
    if (!isStored(project, original.id))
        return std::nullopt;
    MediaOverlay copy = original;
    copy.id = Uuid::random();
    copy.startTime = std::min(original.startTime + original.duration, std::max(0.0, timelineDuration - original.duration));
    copy.zIndex = frontZIndex(project.mediaOverlays.items(), original.zIndex + 1);
    return addingOverlay(project, std::move(copy));
}

std::optional<RecordingProject> updatingOverlay(const RecordingProject& project, const MediaOverlay& edited)
{
    const auto& overlays = project.mediaOverlays.items();
    const auto found = std::find_if(overlays.begin(), overlays.end(), [&](const MediaOverlay& o) { return o.id == edited.id; });
    if (found == overlays.end())
        return std::nullopt;
    RecordingProject out = project;
    out.mediaOverlays.edit()[std::size_t(found - overlays.begin())] = edited;
    return out;
}

std::optional<RecordingProject> deletingOverlay(const RecordingProject& project, const Uuid& id)
{
    if (!isStored(project, id))
        return std::nullopt;
    RecordingProject out = project;
    std::erase_if(out.mediaOverlays.edit(), [&](const MediaOverlay& o) { return o.id == id; });
    return out;
}

} // namespace pal::timeline::overlaylane
