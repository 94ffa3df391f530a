#include "editor/timeline/model/KeyRowEdits.h"

#include "features/overlays/KeyboardLabel.h"
#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/overlays/TypingSpeedUp.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pal::timeline {

namespace shortcutrow {

std::vector<KeyboardEvent> shownEvents(std::span<const KeyboardEvent> events, bool showsSingleKeys)
{
    std::vector<KeyboardEvent> shown;
    for (const KeyboardEvent& event : events) {
        if (showsSingleKeys || !event.modifiers.isEmpty())
            shown.push_back(event);
    }
    return shown;
}

std::vector<Badge> badges(std::span<const KeyboardEvent> events, const KeyboardOverlaySettings& settings,
                          const TimelineMapper& screenMapper, const TimelineGeometry& geometry)
{
    std::vector<Badge> out;
    for (const KeyboardEvent& event : events) {
        if (!settings.showsSingleKeys && event.modifiers.isEmpty())
            continue;
        const std::optional<double> t = screenMapper.timelineTime(event.timestamp);
        if (!t)
            continue;
        out.push_back({event.id, KeyboardShortcutOverlayView::signature(event), keyboardLabel(event),
                       geometry.xForTime(*t), settings.hiddenEventIDs.contains(event.id)});
    }
    return out;
}

RecordingProject togglingLabel(const RecordingProject& project, const Uuid& eventID)
{
    RecordingProject out = project;
    std::set<Uuid>& hidden = out.keyboardOverlaySettings.hiddenEventIDs;
    if (!hidden.erase(eventID))
        hidden.insert(eventID);
    return out;
}

RecordingProject hidingAll(const RecordingProject& project, const std::string& label)
{
    RecordingProject out = project;
    out.keyboardOverlaySettings.hiddenSignatures.insert(label);
    return out;
}

} // namespace shortcutrow

namespace typingrow {

std::vector<TypingSuggestion> pending(const RecordingProject& project)
{
    std::vector<TypingSuggestion> out;
    for (const TypingSuggestion& suggestion : project.typingSuggestions) {
        if (!suggestion.isDismissed)
            out.push_back(suggestion);
    }
    // Total order over doubles: NaN last.
    const auto key = [](double v) { return std::tuple(std::isnan(v), std::isnan(v) ? 0.0 : v); };
    std::stable_sort(out.begin(), out.end(), [&](const TypingSuggestion& a, const TypingSuggestion& b) {
        return std::tuple(key(a.start), key(a.end)) < std::tuple(key(b.start), key(b.end));
    });
    return out;
}

std::vector<Block> blocks(std::span<const TypingSuggestion> pendingSuggestions, const TimelineMapper& screenMapper,
                          const TimelineGeometry& geometry)
{
    std::vector<Block> out;
    for (const TypingSuggestion& suggestion : pendingSuggestions) {
        for (const TimelineInterval& range : timelineRanges(suggestion, screenMapper)) {
            const double xb = geometry.xForTime(range.lower);
            const double width = std::max(geometry.xForTime(range.upper) - xb, minimumBlockWidth);
            out.push_back({suggestion.id, range.lower, range.upper, xb, width, width >= labelledBlockWidth});
        }
    }
    return out;
}

bool isSelected(const Block& block, const std::optional<Uuid>& selectedID, const std::optional<double>& selectedStart)
{
    if (selectedID != block.suggestionID)
        return false;
    const double s = selectedStart.value_or(-INFINITY);
    return std::abs(s - block.start) <= selectionTolerance;
}

std::optional<RecordingProject> applyingSpeed(const RecordingProject& project, std::span<const TypingSuggestion> suggestions,
                                              double factor)
{
    if (suggestions.empty())
        return std::nullopt;
    std::set<Uuid> ids;
    for (const TypingSuggestion& suggestion : suggestions)
        ids.insert(suggestion.id);
    RecordingProject out = project;
    out.clipSegments = applySpeedUp(suggestions, project.clipSegments.items(), factor, project.trimRange.start,
                                    project.trimRange.end);
    std::erase_if(out.typingSuggestions.edit(), [&](const TypingSuggestion& s) { return ids.contains(s.id); });
    return out;
}

std::optional<RecordingProject> dismissing(const RecordingProject& project, const Uuid& id)
{
    const auto& all = project.typingSuggestions.items();
    const auto found = std::find_if(all.begin(), all.end(), [&](const TypingSuggestion& s) { return s.id == id; });
    if (found == all.end())
        return std::nullopt;
    RecordingProject out = project;
    out.typingSuggestions.edit()[std::size_t(found - all.begin())].isDismissed = true;
    return out;
}

} // namespace typingrow

RecordingProject resettingAllCutsAndTrims(const RecordingProject& project, double recordingDuration)
{
    RecordingProject out = project;
    out.clipSegments = std::vector<ClipSegment>{};
    out.cameraSegments = std::vector<ClipSegment>{};
    out.keySoundSegments = std::vector<ClipSegment>{};
    const auto& tracks = project.audioTracks.items();
    if (std::any_of(tracks.begin(), tracks.end(),
                    [](const AudioTrack& t) { return t.timeBase == AudioTimeBase::sourceLocked && !t.clips.empty(); })) {
        for (AudioTrack& track : out.audioTracks.edit()) {
            if (track.timeBase == AudioTimeBase::sourceLocked)
                track.clips = std::vector<AudioClip>{};
        }
    }
    if (std::isfinite(recordingDuration) && recordingDuration > 0)
        out.trimRange = {0, recordingDuration};
    return out;
}

} // namespace pal::timeline
