#include "editor/timeline/model/ClipLane.h"

#include "audio/AudioTimelineEngine.h"
#include "audio/KeySoundScheduler.h"
#include "editor/timeline/model/CutTool.h"
#include "project/ClipSegmentEdits.h"
#include "project/ProjectDocument.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace pal::timeline {
namespace {

using Run = TimelineMapper::Run;

// The pieces by id, for the piece behind each run, as the row is laid out at every step of a drag.
// Runs mostly come in the order of the stored pieces, so the piece after the last one found is
// tried first; the sorted index is built only when that guess misses. (Ids are unique in a list.)
class PieceIndex {
public:
    explicit PieceIndex(const std::vector<ClipSegment>& list)
        : m_list(list)
    {
    }
    const ClipSegment* find(const std::optional<Uuid>& id)
    {
        if (!id)
            return nullptr;
        if (m_next < m_list.size() && m_list[m_next].id == *id)
            return &m_list[m_next++];
        if (m_next > 0 && m_next <= m_list.size() && m_list[m_next - 1].id == *id) // a run cut into fragments
            return &m_list[m_next - 1];
        if (m_byID.empty()) {
            m_byID.reserve(m_list.size());
            for (std::size_t i = 0; i < m_list.size(); ++i)
                m_byID.emplace_back(m_list[i].id, i);
            std::sort(m_byID.begin(), m_byID.end());
        }
        const auto at = std::lower_bound(m_byID.begin(), m_byID.end(), *id,
                                         [](const auto& entry, const Uuid& key) { return entry.first < key; });
        if (at == m_byID.end() || at->first != *id)
            return nullptr;
        m_next = at->second + 1;
        return &m_list[at->second];
    }
    // Guesses the piece at `position` next.
    void rewind(std::size_t position) { m_next = position; }

private:
    const std::vector<ClipSegment>& m_list;
    std::vector<std::pair<Uuid, std::size_t>> m_byID;
    std::size_t m_next = 0;
};

const ClipSegment* findPiece(const std::vector<ClipSegment>& list, const Uuid& id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const ClipSegment& p) { return p.id == id; });
    return found != list.end() ? &*found : nullptr;
}

void call(const std::function<void()>& f)
{
    if (f)
        f();
}

} // namespace

ClipLaneController::ClipLaneController(ProjectDocument& document, ClipLaneRow row, ClipLaneHooks hooks)
    : m_document(document)
    , m_row(std::move(row))
    , m_hooks(std::move(hooks))
    , m_media(std::make_shared<const LaneMedia>())
{
}

void ClipLaneController::setMedia(std::shared_ptr<const LaneMedia> media)
{
    m_media = media ? std::move(media) : std::make_shared<const LaneMedia>();
}

void ClipLaneController::setFrame(const TimelineGeometry& geometry, double trackHeight)
{
    m_geometry = geometry;
    m_trackHeight = trackHeight;
}

const RecordingProject& ClipLaneController::project() const
{
    return m_document.project();
}

const std::vector<ClipSegment>& ClipLaneController::segments() const
{
    return project().*m_row.segments;
}

void ClipLaneController::writeSegments(std::vector<ClipSegment> list)
{
    auto member = m_row.segments;
    m_document.modify([&](RecordingProject& p) { p.*member = std::move(list); });
}

const TimelineMapper& ClipLaneController::mapper() const
{
    static const TimelineMapper none;
    return m_row.mapper ? m_row.mapper(project()) : none;
}

void ClipLaneController::commit()
{
    m_document.commitCheckpoint();
}

TrimRange ClipLaneController::effectiveTrimRange() const
{
    return m_row.trimRangeOverride ? m_row.trimRangeOverride(project()) : project().trimRange;
}

std::vector<ClipSegment> ClipLaneController::effectiveSegments() const
{
    const auto& stored = segments();
    if (!stored.empty())
        return stored;
    if (m_row.seedSegments)
        return m_row.seedSegments(project());
    return clipedit::normalizedSegments({}, effectiveTrimRange());
}

void ClipLaneController::seedSegmentsIfNeeded()
{
    if (segments().empty())
        writeSegments(effectiveSegments());
}

std::optional<Uuid> ClipLaneController::resolvedSegmentID(const Run& run)
{
    seedSegmentsIfNeeded();
    if (run.segmentID)
        return run.segmentID;
    const auto& list = segments();
    return list.empty() ? std::nullopt : std::optional<Uuid>(list.front().id);
}

SnapOwner ClipLaneController::smartGuideOwnerID(const Uuid& id) const
{
    return SnapOwner::piece(m_row.pieceKind, id);
}

// --- Layout -------------------------------------------------------------------------------------

ClipLaneLayout ClipLaneController::layout() const
{
    ClipLaneLayout out;
    out.trackHeight = m_trackHeight;
    const TimelineMapper& rowMapper = mapper();
    for (const auto& run : rowMapper.runs()) {
        if (!run.isGap)
            out.contentRuns.push_back(run);
    }
    const auto& runs = out.contentRuns;
    PieceIndex storedPieces(segments());
    auto storedPiece = [&](const std::optional<Uuid>& id) { return storedPieces.find(id); };

    // Fragments: the runs cut to the source the Clip row shows, when this row is given its mapper.
    std::vector<CameraGapDisplay::Fragment> fragments;
    std::vector<CameraGapDisplay::Interval> intervals;
    if (m_row.screenGapMapper)
        intervals = CameraGapDisplay::visibleSourceIntervals(m_row.screenGapMapper(project()));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (intervals.empty()) {
            fragments.push_back({runs[i], i, true});
        } else {
            auto parts = CameraGapDisplay::fragments(i, runs[i], intervals);
            fragments.insert(fragments.end(), parts.begin(), parts.end());
        }
    }

    const std::optional<Uuid> selected = m_hooks.selectedSegmentID.value();
    const bool isClipRow = m_row.pieceKind == TimelinePieceMenu::Kind::clipPiece;
    out.blocks.reserve(fragments.size());
    for (const auto& fragment : fragments) {
        const Run& sourceRun = runs[fragment.sourceRunIndex];
        ClipLaneBlock block;
        block.run = fragment.run;
        block.sourceRun = sourceRun;
        block.sourceRunIndex = fragment.sourceRunIndex;
        block.placement = ClipBlock::placement(fragment.run, m_geometry);
        block.moveOrigin = sourceRun.timelineStart;
        block.moveDuration = std::max(sourceRun.timelineEnd - sourceRun.timelineStart, 0.0);
        block.showsTrailingSeam = fragment.sourceRunIndex + 1 < runs.size() && fragment.isLastFragment;
        block.isSelected = sourceRun.segmentID && sourceRun.segmentID == selected;
        if (isClipRow) {
            if (const ClipSegment* piece = storedPiece(sourceRun.segmentID)) {
                block.hidesCursor = piece->hidesCursor.value_or(false);
                block.hasScreenMotion = piece->screenMotion3D.has_value();
            }
        }
        block.badges =
            ClipBlock::badges(fragment.run.speed, block.hidesCursor, block.hasScreenMotion, block.placement.width);
        out.blocks.push_back(std::move(block));
    }

    // Handles.
    storedPieces.rewind(1); // handles look up the later run of each pair
    if (!runs.empty()) {
        const std::size_t n = runs.size();
        auto x = [&](double t) { return m_geometry.xForTime(t); };
        out.handles.push_back({x(runs[0].timelineStart), runs[0].timelineStart, leadingHandleHitWidth,
                               ClipHandleRole::trimStart, 0, HandleDoubleClick::none, true});
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const Run& a = runs[i];
            const Run& b = runs[i + 1];
            const bool touching = std::abs(b.timelineStart - a.timelineEnd) < touchToleranceSeconds;
            const ClipSegment* later = storedPiece(b.segmentID);
            if (touching && later && later->linksStartToPrevious.value_or(false)) {
                out.handles.push_back({x(a.timelineEnd), a.timelineEnd, rollHandleHitWidth, ClipHandleRole::rollCut, i,
                                       HandleDoubleClick::unlink, false});
                continue;
            }
            const HandleDoubleClick dbl = touching ? HandleDoubleClick::link : HandleDoubleClick::none;
            out.handles.push_back({x(a.timelineEnd) - cutHandleInset, a.timelineEnd, cutHandleHitWidth,
                                   ClipHandleRole::trimEnd, i, dbl, false});
            out.handles.push_back({x(b.timelineStart) + cutHandleInset, b.timelineStart, cutHandleHitWidth,
                                   ClipHandleRole::trimStart, i + 1, dbl, false});
        }
        out.handles.push_back({x(runs[n - 1].timelineEnd), runs[n - 1].timelineEnd, leadingHandleHitWidth,
                               ClipHandleRole::trimEnd, n - 1, HandleDoubleClick::none, false});
    }

    // Gaps that can be closed.
    if (m_hooks.onCloseGap) {
        for (const auto& run : rowMapper.runs()) {
            if (!run.isGap)
                continue;
            const double startX = m_geometry.xForTime(run.timelineStart);
            const double endX = m_geometry.xForTime(run.timelineEnd);
            const double w = endX - startX - gapMargin;
            if (!(w > gapMinimumWidth))
                continue;
            out.gaps.push_back({startX + gapMargin / 2, w, run.timelineStart, w > gapLabelMinimumWidth});
        }
    }
    return out;
}

std::optional<TimelineMapper::Run> ClipLaneController::sourceRunOfBlock(std::size_t blockIndex) const
{
    std::vector<CameraGapDisplay::Interval> intervals;
    if (m_row.screenGapMapper)
        intervals = CameraGapDisplay::visibleSourceIntervals(m_row.screenGapMapper(project()));
    std::size_t contentIndex = 0;
    std::size_t blocksBefore = 0;
    for (const auto& run : mapper().runs()) {
        if (run.isGap)
            continue;
        const std::size_t blocks =
            intervals.empty() ? 1 : CameraGapDisplay::fragments(contentIndex, run, intervals).size();
        if (blockIndex < blocksBefore + blocks)
            return run;
        blocksBefore += blocks;
        ++contentIndex;
    }
    return std::nullopt;
}

LaneHit ClipLaneController::hitTest(QPointF at, const ClipLaneLayout& layout) const
{
    return laneHitTest(at, m_trackHeight, m_cutToolActive, layout);
}

std::optional<LaneCursor> ClipLaneController::hoverCursor(std::optional<double> x, const ClipLaneLayout& layout) const
{
    if (m_cutToolActive)
        return std::nullopt;
    if (!x)
        return LaneCursor::arrow;
    if (isOverHandle(*x, layout.handles))
        return LaneCursor::resizeLeftRight;
    if (m_row.canMove) {
        for (const auto& run : layout.contentRuns) {
            if (*x >= m_geometry.xForTime(run.timelineStart) && *x <= m_geometry.xForTime(run.timelineEnd))
                return LaneCursor::openHand;
        }
    }
    return LaneCursor::arrow;
}

LevelScale ClipLaneController::levelScale() const
{
    const RecordingProject& p = project();
    switch (m_row.pieceKind) {
    case TimelinePieceMenu::Kind::cameraPiece:
        return [](double) { return 1.0; };
    case TimelinePieceMenu::Kind::keySoundPiece: {
        const double defaultVolume = p.keyboardOverlaySettings.keySoundVolume.value_or(0.8);
        return [rowMapper = mapper(), pieces = segments(), defaultVolume](double t) {
            return KeySoundScheduler::volume(t, rowMapper, pieces, defaultVolume);
        };
    }
    default:
        break;
    }
    // The attached track the waveform stands for: the microphone, else system or device audio.
    const AudioTrack* track = nullptr;
    for (const auto& candidate : p.audioTracks) {
        if (!candidate.isDetached && candidate.kind == AudioTrackKind::microphone) {
            track = &candidate;
            break;
        }
    }
    if (!track) {
        for (const auto& candidate : p.audioTracks) {
            if (!candidate.isDetached
                && (candidate.kind == AudioTrackKind::system || candidate.kind == AudioTrackKind::device)) {
                track = &candidate;
                break;
            }
        }
    }
    if (!track)
        return [](double) { return 1.0; };
    const double duration = m_media->recordingDuration;
    auto clips = AudioTimelineEngine::effectiveClips(*track, duration, m_media->assetDuration(track->id));
    std::unordered_map<Uuid, ClipSegment> piecesByID;
    for (const auto& piece : segments())
        piecesByID.emplace(piece.id, piece);
    return [track = *track, clips = std::move(clips), piecesByID = std::move(piecesByID),
            rowMapper = mapper()](double t) {
        const auto clip = std::find_if(clips.begin(), clips.end(),
                                       [t](const AudioClip& c) { return c.timelineStart <= t && t < c.timelineEnd; });
        if (clip == clips.end())
            return 0.0;
        const double g = AudioTimelineEngine::clipGain(track, *clip, t);
        const double v = AudioTimelineEngine::pieceVolume(track, rowMapper, piecesByID, t);
        const double level = g * v;
        return level > 0 ? std::min(level, 1.0) : 0.0;
    };
}

// --- Edits --------------------------------------------------------------------------------------

void ClipLaneController::selectPiece(const Run& run)
{
    call(m_hooks.onClearSelection);
    const auto id = resolvedSegmentID(run);
    if (!id)
        return;
    m_hooks.selectedSegmentID.assign(id);
    m_hooks.otherSelectedSegmentID.assign(std::nullopt);
    call(m_hooks.onSelectPiece);
}

void ClipLaneController::movePiece(const Run& run, double proposedStart)
{
    seedSegmentsIfNeeded();
    if (!run.segmentID)
        return;
    const double limit = std::max(m_geometry.duration, mapper().timelineDuration());
    const double pointsPerSecond = std::max(m_geometry.width / m_geometry.duration, 1e-6);
    const double tolerance = moveSnapPoints / pointsPerSecond;
    writeSegments(clipedit::moveSegment(segments(), *run.segmentID, effectiveTrimRange(), proposedStart, limit,
                                        tolerance));
}

void ClipLaneController::trimPieceStart(std::size_t i, const std::vector<Run>& runs, double t)
{
    seedSegmentsIfNeeded();
    if (i >= runs.size() || segments().empty())
        return;
    const Uuid id = runs[i].segmentID.value_or(segments().front().id);
    writeSegments(clipedit::trimStart(segments(), id, effectiveTrimRange(), t));
}

void ClipLaneController::trimPieceEnd(std::size_t i, const std::vector<Run>& runs, double t)
{
    seedSegmentsIfNeeded();
    if (i >= runs.size() || segments().empty())
        return;
    const Uuid id = runs[i].segmentID.value_or(segments().back().id);
    writeSegments(clipedit::trimEnd(segments(), id, effectiveTrimRange(), t, m_media->recordingDuration));
}

void ClipLaneController::rollCut(std::size_t i, std::size_t j, const std::vector<Run>& runs, double t)
{
    seedSegmentsIfNeeded();
    if (i >= runs.size() || j >= runs.size() || !runs[i].segmentID || !runs[j].segmentID)
        return;
    writeSegments(clipedit::moveCut(segments(), *runs[i].segmentID, *runs[j].segmentID, effectiveTrimRange(), t,
                                    m_media->recordingDuration));
}

void ClipLaneController::setCutLinked(const Run& later, bool linked)
{
    seedSegmentsIfNeeded();
    if (!later.segmentID || !findPiece(segments(), *later.segmentID))
        return;
    std::vector<ClipSegment> list = segments();
    for (auto& piece : list) {
        if (piece.id == *later.segmentID) {
            if (linked)
                piece.linksStartToPrevious = true;
            else
                piece.linksStartToPrevious.reset();
            break;
        }
    }
    writeSegments(std::move(list));
    commit();
}

void ClipLaneController::splitPiece(double t)
{
    seedSegmentsIfNeeded();
    auto result = clipedit::split(segments(), effectiveTrimRange(), t);
    if (!result)
        return;
    const Uuid first = result->firstHalfID;
    writeSegments(std::move(result->segments));
    call(m_hooks.onClearSelection);
    m_hooks.selectedSegmentID.assign(first);
    m_hooks.otherSelectedSegmentID.assign(std::nullopt);
}

// --- Gestures -----------------------------------------------------------------------------------

void ClipLaneController::dragHandle(const ClipLaneHandle& handle, double t)
{
    const auto runs = layout().contentRuns;
    switch (handle.role) {
    case ClipHandleRole::trimStart:
        trimPieceStart(handle.runIndex, runs, t);
        break;
    case ClipHandleRole::trimEnd:
        trimPieceEnd(handle.runIndex, runs, t);
        break;
    case ClipHandleRole::rollCut:
        rollCut(handle.runIndex, handle.runIndex + 1, runs, t);
        break;
    }
}

void ClipLaneController::endHandleDrag(const ClipLaneHandle& handle)
{
    // A trimmed start leaves room at the timeline's start; the Clip row closes it in the same step.
    if (handle.isLeading && m_hooks.onCloseGap)
        m_hooks.onCloseGap(0.0);
    commit();
}

void ClipLaneController::doubleClickHandle(std::size_t handleIndex)
{
    const ClipLaneLayout current = layout();
    if (handleIndex >= current.handles.size())
        return;
    const ClipLaneHandle& handle = current.handles[handleIndex];
    if (handle.doubleClick == HandleDoubleClick::none)
        return;
    const std::size_t later = handle.role == ClipHandleRole::trimEnd || handle.role == ClipHandleRole::rollCut
                                  ? handle.runIndex + 1
                                  : handle.runIndex;
    if (later < current.contentRuns.size())
        setCutLinked(current.contentRuns[later], handle.doubleClick == HandleDoubleClick::link);
}

void ClipLaneController::clickEmpty()
{
    call(m_hooks.onClearSelection);
}

void ClipLaneController::cutToolClick(double x)
{
    splitPiece(cutToolSplitTime(m_geometry, x));
}

std::unique_ptr<ClipLaneController::BlockGesture> ClipLaneController::pressBlock(std::size_t blockIndex, QPointF at)
{
    auto gesture = std::make_unique<BlockGesture>(*this, blockIndex, at);
    gesture->moveTo(at);
    return gesture;
}

std::unique_ptr<ClipLaneController::HandleGesture> ClipLaneController::pressHandle(std::size_t handleIndex, QPointF at)
{
    const ClipLaneLayout current = layout();
    if (handleIndex >= current.handles.size())
        return nullptr;
    return std::make_unique<HandleGesture>(*this, handleIndex, current.handles[handleIndex], at);
}

ClipLaneController::BlockGesture::BlockGesture(ClipLaneController& lane, std::size_t blockIndex, QPointF pressAt)
    : m_lane(lane)
    , m_blockIndex(blockIndex)
    , m_drag(pressAt, lane.m_row.canMove)
{
}

LaneFeedback ClipLaneController::BlockGesture::moveTo(QPointF at)
{
    const auto run = m_lane.sourceRunOfBlock(m_blockIndex);
    if (!run)
        return {};
    m_lane.selectPiece(*run);
    std::optional<SnapOwner> owner;
    if (run->segmentID)
        owner = m_lane.smartGuideOwnerID(*run->segmentID);
    const double moveDuration = std::max(run->timelineEnd - run->timelineStart, 0.0);
    const auto step = m_drag.moveTo(at, {run->segmentID, run->timelineStart, moveDuration, owner}, m_lane.m_geometry,
                                    m_lane.m_guides);
    if (step.moveTo)
        m_lane.movePiece(*run, *step.moveTo);
    return {step.guide, step.cursor};
}

LaneFeedback ClipLaneController::BlockGesture::finish()
{
    const auto end = m_drag.finish();
    m_lane.commit();
    return {end.guide, end.cursor};
}

} // namespace pal::timeline
