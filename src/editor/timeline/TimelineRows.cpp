#include "editor/timeline/TimelineRows.h"

#include "features/overlays/TypingSpeedUp.h"

#include <algorithm>

namespace pal::timeline {

namespace TimelineLayout {

double shownPanelHeight(double panelHeight, double maximumPanelHeight)
{
    const double upper = std::max(minPanelHeight, std::min(maximumPanelHeight, maxPanelHeight));
    return std::min(panelHeight, upper);
}

double resizedPanelHeight(double startHeight, double dy, double maximumPanelHeight)
{
    const double upper = std::max(minPanelHeight, std::min(maximumPanelHeight, maxPanelHeight));
    return std::min(upper, std::max(minPanelHeight, startHeight - dy));
}

double viewportWidth(double contentWidth)
{
    return std::max(1.0, contentWidth - gutterWidth - gutterGap);
}

} // namespace TimelineLayout

bool showsTypingTrack(const RecordingProject& project, const TimelineMapper& screenMapper)
{
    for (const TypingSuggestion& suggestion : project.typingSuggestions) {
        if (!suggestion.isDismissed && !timelineRanges(suggestion, screenMapper).empty())
            return true;
    }
    return false;
}

bool showsShortcutsTrack(const RecordingProject& project, bool hasKeyEvents)
{
    const KeyboardOverlaySettings& keys = project.keyboardOverlaySettings;
    return hasKeyEvents && keys.isVisible && keys.shortcutsIsDetached.value_or(false);
}

bool showsKeySoundTrack(const RecordingProject& project, bool hasKeyEvents)
{
    const KeyboardOverlaySettings& keys = project.keyboardOverlaySettings;
    return hasKeyEvents && keys.keySoundPack.value_or(KeySoundPack::none) != KeySoundPack::none
           && keys.keySoundIsDetached.value_or(false);
}

bool showsCameraTrack(const RecordingProject& project, bool hasCameraPlayer)
{
    return hasCameraPlayer && project.camera.isDetached;
}

std::vector<TimelineRow> timelineRows(const RecordingProject& project, const RowConditions& conditions)
{
    using namespace TimelineLayout;
    std::vector<TimelineRow> rows;
    const auto add = [&rows](RowKind kind, double height, std::string symbol, std::string title) -> TimelineRow& {
        TimelineRow row;
        row.kind = kind;
        row.height = height;
        row.symbol = std::move(symbol);
        row.title = std::move(title);
        rows.push_back(std::move(row));
        return rows.back();
    };
    if (conditions.showsTypingTrack)
        add(RowKind::typing, editTrackHeight, "keyboard", "Typing");
    add(RowKind::clip, clipTrackHeight, "film.fill", "Clip");
    if (showsCameraTrack(project, conditions.hasCameraPlayer))
        add(RowKind::camera, clipTrackHeight, "video.fill", "Camera");
    std::size_t audioIndex = 0;
    for (const AudioTrack& track : project.audioTracks) {
        if (!track.isDetached)
            continue;
        TimelineRow& row = add(RowKind::audio, editTrackHeight,
                               track.kind == AudioTrackKind::microphone ? "mic.fill" : "waveform", track.name);
        row.headerOpacity = audioIndex++ == 0 ? 1.0 : 0.82;
        row.trackID = track.id;
    }
    add(RowKind::zoom, editTrackHeight, "plus.magnifyingglass", "Zoom");
    if (showsShortcutsTrack(project, conditions.hasKeyEvents))
        add(RowKind::shortcuts, editTrackHeight, "command", "Shortcuts");
    if (showsKeySoundTrack(project, conditions.hasKeyEvents))
        add(RowKind::keySound, editTrackHeight, "keyboard", "Key Sound");
    for (std::size_t i = 0; i < project.mediaOverlays.size(); ++i) {
        TimelineRow& row = add(RowKind::overlay, editTrackHeight, "square.stack", "Overlays");
        row.headerOpacity = i == 0 ? 1.0 : 0.0;
        row.overlayIndex = i;
    }
    return rows;
}

double lanesHeight(const std::vector<TimelineRow>& rows)
{
    double height = 0;
    for (const TimelineRow& row : rows)
        height += row.height;
    if (rows.size() > 1)
        height += TimelineLayout::rowSpacing * double(rows.size() - 1);
    return height;
}

std::vector<MediaOverlay> sortOverlaysFrontToBack(std::vector<MediaOverlay> overlays)
{
    std::stable_sort(overlays.begin(), overlays.end(), [](const MediaOverlay& a, const MediaOverlay& b) {
        if (a.zIndex != b.zIndex)
            return a.zIndex > b.zIndex;
        return a.id.toString() > b.id.toString();
    });
    return overlays;
}

namespace {

std::optional<TrimRange> contentSpan(const TimelineMapper& screenMapper)
{
    const auto& runs = screenMapper.contentRuns();
    if (runs.empty())
        return std::nullopt;
    TrimRange span{runs.front().sourceStart, runs.front().sourceEnd};
    for (const auto& run : runs) {
        span.start = std::min(span.start, run.sourceStart);
        span.end = std::max(span.end, run.sourceEnd);
    }
    return span;
}

} // namespace

TrimRange cameraTrimRange(const RecordingProject& project, const TimelineMapper& screenMapper)
{
    if (!project.camera.isDetached || project.cameraSegments.empty())
        return project.trimRange;
    return contentSpan(screenMapper).value_or(project.trimRange);
}

TrimRange keySoundTrimRange(const RecordingProject& project, const TimelineMapper& screenMapper)
{
    return contentSpan(screenMapper).value_or(project.trimRange);
}

} // namespace pal::timeline
