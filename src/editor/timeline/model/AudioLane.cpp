#include "editor/timeline/model/AudioLane.h"

#include "audio/AudioTimelineEngine.h"
#include "editor/timeline/model/CutTool.h"
#include "project/ProjectDocument.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {
namespace {

AudioTrack placeholderTrack()
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = "Audio";
    track.kind = AudioTrackKind::imported;
    track.role = AudioTrackRole::music;
    track.timeBase = AudioTimeBase::outputLocked;
    track.volume = 0.2;
    track.isDetached = true;
    return track;
}

bool isOutputLocked(const AudioTrack& track)
{
    return track.timeBase == AudioTimeBase::outputLocked;
}

} // namespace

AudioTrackBinding documentAudioTrackBinding(ProjectDocument& document, const Uuid& trackID)
{
    AudioTrackBinding binding;
    binding.get = [&document, trackID] {
        for (const auto& track : document.project().audioTracks) {
            if (track.id == trackID)
                return track;
        }
        return placeholderTrack();
    };
    binding.set = [&document, trackID](AudioTrack track) {
        const auto& tracks = document.project().audioTracks;
        const auto found =
            std::find_if(tracks.begin(), tracks.end(), [&](const AudioTrack& t) { return t.id == trackID; });
        if (found == tracks.end())
            return;
        const auto index = std::size_t(found - tracks.begin());
        document.modify([&](RecordingProject& p) { p.audioTracks[index] = std::move(track); });
    };
    return binding;
}

AudioLaneController::AudioLaneController(AudioTrackBinding track, AudioLaneHooks hooks)
    : m_track(std::move(track))
    , m_hooks(std::move(hooks))
    , m_media(std::make_shared<const LaneMedia>())
{
}

void AudioLaneController::setMedia(std::shared_ptr<const LaneMedia> media)
{
    m_media = media ? std::move(media) : std::make_shared<const LaneMedia>();
}

void AudioLaneController::setFrame(const TimelineGeometry& geometry, double trackHeight)
{
    m_geometry = geometry;
    m_trackHeight = trackHeight;
}

void AudioLaneController::call(const std::function<void()>& f) const
{
    if (f)
        f();
}

AudioTrack AudioLaneController::track() const
{
    return m_track.get ? m_track.get() : placeholderTrack();
}

void AudioLaneController::write(AudioTrack track)
{
    if (m_track.set)
        m_track.set(std::move(track));
}

void AudioLaneController::written(AudioTrack track)
{
    write(std::move(track));
    call(m_hooks.syncAudioTrackPlayers);
}

const TimelineMapper& AudioLaneController::screenMapper() const
{
    static const TimelineMapper none;
    return m_hooks.screenMapper ? m_hooks.screenMapper() : none;
}

double AudioLaneController::assetDuration() const
{
    return m_media->assetDuration(track().id);
}

double AudioLaneController::trimExtent() const
{
    const AudioTrack t = track();
    const double asset = m_media->assetDuration(t.id);
    if (isOutputLocked(t))
        return asset;
    const double recording = m_media->recordingDuration;
    return std::abs(recording - asset) <= AudioTimelineEngine::extentToleranceSeconds ? recording : asset;
}

std::vector<AudioClip> AudioLaneController::effectiveClips() const
{
    return AudioTimelineEngine::effectiveClips(track(), m_media->recordingDuration, assetDuration());
}

AudioTrack AudioLaneController::storingEffectiveClips()
{
    AudioTrack t = track();
    t.clips = AudioTimelineEngine::effectiveClips(t, m_media->recordingDuration, m_media->assetDuration(t.id));
    write(t);
    return t;
}

double AudioLaneController::clipTime(double t) const
{
    if (isOutputLocked(track()))
        return t;
    return screenMapper().clampedSourceTime(t);
}

std::pair<double, double> AudioLaneController::displayRange(const AudioClip& clip) const
{
    return rangeOf(clip, isOutputLocked(track()));
}

std::pair<double, double> AudioLaneController::rangeOf(const AudioClip& clip, bool outputLocked) const
{
    if (outputLocked)
        return std::minmax(clip.timelineStart, clip.timelineEnd);
    // Clip pieces placed out of source order can map the end before the start.
    const TimelineMapper& mapper = screenMapper();
    return std::minmax(mapper.nearestTimelineTime(clip.timelineStart), mapper.nearestTimelineTime(clip.timelineEnd));
}

std::vector<AudioDisplayPiece> AudioLaneController::displayPieces() const
{
    const AudioTrack t = track();
    return piecesOf(t, AudioTimelineEngine::effectiveClips(t, m_media->recordingDuration, m_media->assetDuration(t.id)));
}

std::vector<AudioDisplayPiece> AudioLaneController::piecesOf(const AudioTrack& t, const std::vector<AudioClip>& clips) const
{
    std::vector<AudioDisplayPiece> pieces;
    if (isOutputLocked(t)) {
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const auto [lower, upper] = std::minmax(clips[i].timelineStart, clips[i].timelineEnd);
            pieces.push_back({{clips[i].id, 0}, clips[i], clips[i], lower, upper, i});
        }
        return pieces;
    }
    const TimelineMapper& mapper = screenMapper();
    const auto& runs = mapper.runs();
    auto addPart = [&](std::size_t i, std::size_t j) {
        const AudioClip& clip = clips[i];
        const auto& run = runs[j];
        if (run.isGap)
            return;
        const double a = std::max(clip.timelineStart, run.sourceStart);
        const double b = std::min(run.sourceEnd, clip.timelineEnd);
        if (!(a < b))
            return;
        AudioClip part = clip;
        part.timelineStart = a;
        part.timelineEnd = b;
        part.sourceStart = clip.sourceStart + (a - clip.timelineStart);
        const double lower = run.timelineStart + (a - run.sourceStart) / run.speed;
        const double upper = run.timelineStart + (b - run.sourceStart) / run.speed;
        pieces.push_back({{clip.id, j}, clip, part, lower, upper, i});
    };
    if (!mapper.sourceIntervalsAreDisjoint()) {
        for (std::size_t i = 0; i < clips.size(); ++i) {
            for (std::size_t j = 0; j < runs.size(); ++j)
                addPart(i, j);
        }
        return pieces;
    }
    // Runs that show disjoint stretches, sorted by source, end in order too: each clip looks only
    // at the runs its source stretch reaches, then takes them in timeline order.
    const auto& bySource = mapper.sourceRunsByStart();
    std::vector<std::size_t> reached;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const AudioClip& clip = clips[i];
        auto run = std::partition_point(bySource.begin(), bySource.end(), [&](const auto& r) {
            return r.sourceEnd <= clip.timelineStart;
        });
        reached.clear();
        for (; run != bySource.end() && run->sourceStart < clip.timelineEnd; ++run)
            reached.push_back(std::size_t(run->runIndex));
        std::sort(reached.begin(), reached.end());
        for (const std::size_t j : reached)
            addPart(i, j);
    }
    return pieces;
}

AudioLaneLayout AudioLaneController::layout() const
{
    AudioLaneLayout out;
    out.trackHeight = m_trackHeight;
    out.track = track();
    out.effectiveClips =
        AudioTimelineEngine::effectiveClips(out.track, m_media->recordingDuration, m_media->assetDuration(out.track.id));
    out.error = m_media->trackError(out.track.id);
    const auto& clips = out.effectiveClips;
    const std::optional<Uuid> selectedTrack = m_hooks.selectedTrackID.value();
    const std::optional<Uuid> selectedClip = m_hooks.selectedClipID.value();

    const bool outputLocked = isOutputLocked(out.track);
    // The pieces and the handles from the same effective clips: a default clip's id is new each time.
    for (auto& piece : piecesOf(out.track, clips)) {
        AudioLaneBlock block;
        block.placement = AudioBlock::placement(piece.rangeLower, piece.rangeUpper, m_geometry);
        if (piece.clipIndex > 0)
            block.previousEnd = clips[piece.clipIndex - 1].timelineEnd;
        if (piece.clipIndex + 1 < clips.size())
            block.nextStart = clips[piece.clipIndex + 1].timelineStart;
        block.isSelected = selectedTrack == out.track.id && selectedClip == piece.clip.id;
        block.badges = AudioBlock::badges(out.track, piece.clip, block.placement.width);
        block.piece = std::move(piece);
        out.blocks.push_back(std::move(block));
    }

    if (clips.empty())
        return out;
    auto x = [&](double t) { return m_geometry.xForTime(t); };
    const auto first = rangeOf(clips.front(), outputLocked);
    out.handles.push_back({x(first.first) + edgeHandleInset, first.first, edgeHandleHitWidth,
                           AudioHandleRole::trimStart, 0, HandleDoubleClick::none});
    for (std::size_t k = 1; k < clips.size(); ++k) {
        const AudioClip& p = clips[k - 1];
        const AudioClip& n = clips[k];
        const double pe = rangeOf(p, outputLocked).second;
        const double ns = rangeOf(n, outputLocked).first;
        const bool adjacent = std::abs(p.timelineEnd - n.timelineStart) < AudioTimelineEngine::adjacencyToleranceSeconds;
        if (adjacent && n.linksStartToPrevious.value_or(false)) {
            out.handles.push_back(
                {x(pe), pe, cutHandleHitWidth, AudioHandleRole::moveCut, k, HandleDoubleClick::unlink});
            continue;
        }
        const HandleDoubleClick dbl = adjacent ? HandleDoubleClick::link : HandleDoubleClick::none;
        out.handles.push_back({x(pe) - edgeHandleInset, pe, edgeHandleHitWidth, AudioHandleRole::trimEnd, k - 1, dbl});
        out.handles.push_back({x(ns) + edgeHandleInset, ns, edgeHandleHitWidth, AudioHandleRole::trimStart, k, dbl});
    }
    const auto last = rangeOf(clips.back(), outputLocked);
    out.handles.push_back({x(last.second) - edgeHandleInset, last.second, edgeHandleHitWidth,
                           AudioHandleRole::trimEnd, clips.size() - 1, HandleDoubleClick::none});
    return out;
}

LaneHit AudioLaneController::hitTest(QPointF at, const AudioLaneLayout& layout) const
{
    return laneHitTest(at, m_trackHeight, m_cutToolActive, layout);
}

std::optional<LaneCursor> AudioLaneController::hoverCursor(std::optional<double> x, const AudioLaneLayout& layout) const
{
    if (m_cutToolActive)
        return std::nullopt;
    if (!x)
        return LaneCursor::arrow;
    if (isOverHandle(*x, layout.handles))
        return LaneCursor::resizeLeftRight;
    if (isOutputLocked(layout.track)) {
        for (const auto& block : layout.blocks) {
            const double lower = m_geometry.xForTime(block.piece.rangeLower);
            const double upper = m_geometry.xForTime(block.piece.rangeUpper);
            if (lower <= *x && *x <= upper)
                return LaneCursor::openHand;
        }
    }
    return LaneCursor::arrow;
}

// --- Edits --------------------------------------------------------------------------------------

void AudioLaneController::selectClip(const Uuid& clipID)
{
    call(m_hooks.onClearSelection);
    const AudioTrack t = track();
    if (!t.clips.empty()) {
        m_hooks.selectedClipID.assign(clipID);
    } else {
        const AudioTrack stored = storingEffectiveClips();
        m_hooks.selectedClipID.assign(stored.clips.empty() ? std::nullopt
                                                           : std::optional<Uuid>(stored.clips.front().id));
    }
    m_hooks.selectedTrackID.assign(t.id);
    call(m_hooks.onSelect);
}

void AudioLaneController::replaceClip(const AudioClip& clip)
{
    AudioTrack t = track();
    const auto& clips = t.clips.items();
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const AudioClip& c) { return c.id == clip.id; });
    if (found == clips.end())
        return;
    t.clips[std::size_t(found - clips.begin())] = clip;
    written(std::move(t));
}

void AudioLaneController::split(double t)
{
    AudioTrack current = track();
    if (!isOutputLocked(current) && !screenMapper().sourceTime(t))
        return;
    const double u = clipTime(t);
    current = storingEffectiveClips();
    const auto& clips = current.clips.items();
    const auto target =
        std::find_if(clips.begin(), clips.end(), [u](const AudioClip& c) { return c.timelineStart < u && u < c.timelineEnd; });
    if (target == clips.end())
        return;
    const auto left = AudioTimelineEngine::splitClip(current, target->id, u, m_media->recordingDuration,
                                                     m_media->assetDuration(current.id));
    write(current);
    if (!left)
        return;
    call(m_hooks.onClearSelection);
    m_hooks.selectedTrackID.assign(current.id);
    m_hooks.selectedClipID.assign(left);
    call(m_hooks.onSelect);
    call(m_hooks.syncAudioTrackPlayers);
}

void AudioLaneController::trimStart(std::size_t i, double t)
{
    AudioTrack current = storingEffectiveClips();
    if (i >= current.clips.size())
        return;
    const std::optional<double> previousEnd =
        i > 0 ? std::optional<double>(current.clips[i - 1].timelineEnd) : std::nullopt;
    current.clips[i] = AudioTimelineEngine::trimStart(current.clips[i], clipTime(t), previousEnd);
    written(std::move(current));
}

void AudioLaneController::trimEnd(std::size_t i, double t)
{
    AudioTrack current = storingEffectiveClips();
    if (i >= current.clips.size())
        return;
    const std::optional<double> nextStart =
        i + 1 < current.clips.size() ? std::optional<double>(current.clips[i + 1].timelineStart) : std::nullopt;
    current.clips[i] = AudioTimelineEngine::trimEnd(current.clips[i], clipTime(t), nextStart, trimExtent());
    written(std::move(current));
}

void AudioLaneController::moveCut(std::size_t previous, std::size_t next, double t)
{
    AudioTrack current = storingEffectiveClips();
    if (previous >= current.clips.size() || next >= current.clips.size())
        return;
    auto [p, n] = AudioTimelineEngine::moveCut(current.clips[previous], current.clips[next], clipTime(t), trimExtent());
    current.clips[previous] = std::move(p);
    current.clips[next] = std::move(n);
    written(std::move(current));
}

void AudioLaneController::setCutLinked(std::size_t i, bool linked)
{
    AudioTrack current = storingEffectiveClips();
    if (i >= current.clips.size())
        return;
    if (linked)
        current.clips[i].linksStartToPrevious = true;
    else
        current.clips[i].linksStartToPrevious.reset();
    written(std::move(current));
    call(m_hooks.onDragEnd);
}

// --- Gestures -----------------------------------------------------------------------------------

void AudioLaneController::dragHandle(const AudioLaneHandle& handle, double t)
{
    switch (handle.role) {
    case AudioHandleRole::trimStart:
        trimStart(handle.clipIndex, t);
        break;
    case AudioHandleRole::trimEnd:
        trimEnd(handle.clipIndex, t);
        break;
    case AudioHandleRole::moveCut:
        if (handle.clipIndex > 0)
            moveCut(handle.clipIndex - 1, handle.clipIndex, t);
        break;
    }
}

void AudioLaneController::doubleClickHandle(std::size_t handleIndex)
{
    const AudioLaneLayout current = layout();
    if (handleIndex >= current.handles.size())
        return;
    const AudioLaneHandle& handle = current.handles[handleIndex];
    if (handle.doubleClick == HandleDoubleClick::none)
        return;
    // The cut lies before the later clip of the pair.
    const std::size_t later = handle.role == AudioHandleRole::trimEnd ? handle.clipIndex + 1 : handle.clipIndex;
    setCutLinked(later, handle.doubleClick == HandleDoubleClick::link);
}

void AudioLaneController::clickEmpty()
{
    call(m_hooks.onClearSelection);
}

void AudioLaneController::cutToolClick(double x)
{
    split(cutToolSplitTime(m_geometry, x));
}

std::unique_ptr<AudioLaneController::BlockGesture> AudioLaneController::pressBlock(std::size_t blockIndex, QPointF at)
{
    const AudioLaneLayout current = layout();
    if (blockIndex >= current.blocks.size())
        return nullptr;
    const AudioLaneBlock& block = current.blocks[blockIndex];
    AudioClip clip = block.piece.clip;
    // The default clip of a track without stored clips gets a new id at every look; a press stores
    // it and the drag works on the stored clip, or its steps would name a clip that is never stored.
    if (current.track.clips.empty()) {
        const AudioTrack stored = storingEffectiveClips();
        if (block.piece.clipIndex < stored.clips.size())
            clip = stored.clips[block.piece.clipIndex];
    }
    auto gesture = std::make_unique<BlockGesture>(*this, block, std::move(clip), at);
    gesture->moveTo(at);
    return gesture;
}

std::unique_ptr<AudioLaneController::HandleGesture> AudioLaneController::pressHandle(std::size_t handleIndex, QPointF at)
{
    const AudioLaneLayout current = layout();
    if (handleIndex >= current.handles.size())
        return nullptr;
    return std::make_unique<HandleGesture>(*this, handleIndex, current.handles[handleIndex], at);
}

AudioLaneController::BlockGesture::BlockGesture(AudioLaneController& lane, const AudioLaneBlock& block, AudioClip clip,
                                                 QPointF pressAt)
    : m_lane(lane)
    , m_drag(pressAt, std::move(clip), lane.track().id, isOutputLocked(lane.track()))
    , m_previousEnd(block.previousEnd)
    , m_nextStart(block.nextStart)
{
}

LaneFeedback AudioLaneController::BlockGesture::moveTo(QPointF at)
{
    m_lane.selectClip(m_drag.original().id);
    const auto step = m_drag.moveTo(at, {m_previousEnd, m_nextStart, m_lane.screenMapper().timelineDuration()},
                                    m_lane.m_geometry, m_lane.m_guides);
    if (step.change)
        m_lane.replaceClip(*step.change);
    return {step.guide, step.cursor};
}

LaneFeedback AudioLaneController::BlockGesture::finish()
{
    const auto end = m_drag.finish();
    m_lane.call(m_lane.m_hooks.onDragEnd);
    return {end.guide, end.cursor};
}

void AudioLaneController::endHandleDrag(const AudioLaneHandle&)
{
    call(m_hooks.onDragEnd);
}

} // namespace pal::timeline
