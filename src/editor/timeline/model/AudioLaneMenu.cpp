// The piece menu of an audio lane: which commands a clip offers, and what they do to the track.
// Every command that changes the track writes it, brings the players up to date and ends the edit.

#include "editor/timeline/model/AudioLane.h"

#include "audio/AudioTimelineEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pal::timeline {
namespace {

constexpr double largestFinite = std::numeric_limits<double>::max();
constexpr double lowestFinite = std::numeric_limits<double>::lowest();

} // namespace

AudioClip AudioLaneController::untrimmedClip(const AudioClip& clip) const
{
    const auto clips = effectiveClips();
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const AudioClip& c) { return c.id == clip.id; });
    if (found == clips.end())
        return clip;
    const auto i = std::size_t(found - clips.begin());
    const std::optional<double> previousEnd = i > 0 ? std::optional<double>(clips[i - 1].timelineEnd) : std::nullopt;
    const std::optional<double> nextStart =
        i + 1 < clips.size() ? std::optional<double>(clips[i + 1].timelineStart) : std::nullopt;
    const double startTarget = clip.loops ? lowestFinite : clip.timelineStart - clip.sourceStart;
    const double endTarget = clip.loops ? screenMapper().timelineDuration() : largestFinite;
    const AudioClip started = AudioTimelineEngine::trimStart(clip, startTarget, previousEnd);
    return AudioTimelineEngine::trimEnd(started, endTarget, nextStart, trimExtent());
}

std::optional<Uuid> AudioLaneController::storedIdentifier(const AudioClip& clip)
{
    if (!track().clips.empty())
        return clip.id;
    const AudioTrack stored = storingEffectiveClips();
    return stored.clips.empty() ? std::nullopt : std::optional<Uuid>(stored.clips.front().id);
}

TimelinePieceMenu::Context AudioLaneController::menuContext(const AudioClip& clip) const
{
    const AudioTrack t = track();
    TimelinePieceMenu::Context c;
    c.kind = TimelinePieceMenu::Kind::audioClip;
    const double playhead = m_hooks.currentTime ? m_hooks.currentTime() : 0.0;
    const std::optional<double> at = t.timeBase == AudioTimeBase::outputLocked ? std::optional<double>(playhead) : screenMapper().sourceTime(playhead);
    c.canSplitAtPlayhead = at && *at - clip.timelineStart > splitMarginSeconds && clip.timelineEnd - *at > splitMarginSeconds;
    const double asset = m_media->assetDuration(t.id);
    c.canRemoveCutBefore =
        AudioTimelineEngine::cutRemovalStatus(t, clip.id, CutSide::before, asset) == AudioCutRemovalStatus::removable;
    c.canRemoveCutAfter =
        AudioTimelineEngine::cutRemovalStatus(t, clip.id, CutSide::after, asset) == AudioCutRemovalStatus::removable;
    c.canResetTrim = untrimmedClip(clip) != clip;
    c.canDelete = effectiveClips().size() > 1;
    c.canResetAllCutsAndTrims = bool(m_hooks.onResetAllCutsAndTrims);
    return c;
}

TimelinePieceMenuActions AudioLaneController::menuActions(const AudioClip& clip)
{
    TimelinePieceMenuActions a = TimelinePieceMenuActions::inert();
    a.currentSpeed = 1.0;
    a.currentVolume = clip.volume;
    a.volumeInherits = true;
    a.isMuted = clip.isMuted;
    a.currentZoomScale = 2.0;

    // Looks the clip up by its stored identifier, changes it, and ends the edit.
    auto editStored = [this, clip](const std::function<void(AudioClip&)>& change) {
        const auto id = storedIdentifier(clip);
        if (!id)
            return;
        AudioTrack t = track();
        for (std::size_t i = 0; i < t.clips.size(); ++i) {
            if (t.clips[i].id == *id) {
                change(t.clips[i]);
                written(std::move(t));
                call(m_hooks.onDragEnd);
                return;
            }
        }
    };
    a.setVolume = [editStored](std::optional<double> v) {
        editStored([v](AudioClip& c) {
            c.volume = v ? std::optional<double>(std::clamp(std::isnan(*v) ? 0.0 : *v, 0.0, 1.0)) : std::nullopt;
        });
    };
    a.setMuted = [editStored](bool muted) { editStored([muted](AudioClip& c) { c.isMuted = muted; }); };
    a.splitAtPlayhead = [this] {
        split(m_hooks.currentTime ? m_hooks.currentTime() : 0.0);
        call(m_hooks.onDragEnd);
    };
    auto removeCut = [this, clip](CutSide side) {
        AudioTrack t = track();
        const auto joined = AudioTimelineEngine::removeCut(t, clip.id, side, m_media->assetDuration(t.id));
        if (!joined)
            return;
        write(t);
        call(m_hooks.onClearSelection);
        m_hooks.selectedTrackID.assign(t.id);
        m_hooks.selectedClipID.assign(joined);
        call(m_hooks.syncAudioTrackPlayers);
        call(m_hooks.onDragEnd);
    };
    a.removeCutBefore = [removeCut] { removeCut(CutSide::before); };
    a.removeCutAfter = [removeCut] { removeCut(CutSide::after); };
    a.resetTrim = [this, clip, editStored] {
        AudioClip untrimmed = untrimmedClip(clip);
        if (untrimmed == clip)
            return;
        editStored([&untrimmed](AudioClip& c) {
            untrimmed.id = c.id;
            c = untrimmed;
        });
    };
    a.deletePiece = [this, clip] {
        AudioTrack t = storingEffectiveClips();
        if (t.clips.size() < 2)
            return;
        std::erase_if(t.clips.edit(), [&](const AudioClip& c) { return c.id == clip.id; });
        written(std::move(t));
        if (m_hooks.selectedClipID.value() == clip.id)
            m_hooks.selectedClipID.assign(std::nullopt);
        call(m_hooks.onDragEnd);
    };
    if (m_hooks.onResetAllCutsAndTrims)
        a.resetAllCutsAndTrims = m_hooks.onResetAllCutsAndTrims;
    return a;
}

std::optional<TimelinePieceMenuContent> AudioLaneController::blockMenu(std::size_t blockIndex)
{
    const AudioLaneLayout current = layout();
    if (blockIndex >= current.blocks.size())
        return std::nullopt;
    const AudioClip& clip = current.blocks[blockIndex].piece.clip;
    return TimelinePieceMenuContent(menuContext(clip), menuActions(clip));
}

} // namespace pal::timeline
