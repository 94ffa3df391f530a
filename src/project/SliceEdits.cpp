#include "project/SliceEdits.h"

#include "project/CameraStyleInterpolator.h"
#include "project/ClipSegmentEdits.h"
#include "project/KeySoundPack.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace pal::sliceedit {
namespace {

using Segments = std::vector<ClipSegment>;

double startOf(const ClipSegment& piece) { return piece.timelineStart.value_or(0); }
double endOf(const ClipSegment& piece) { return startOf(piece) + TimelineMapper::timelineLength(piece); }

Segments normalizedClips(const RecordingProject& project)
{
    return clipedit::normalizedSegments(project.clipSegments, project.trimRange);
}

const ClipSegment* findPiece(const Segments& pieces, const Uuid& id)
{
    const auto it = std::ranges::find(pieces, id, &ClipSegment::id);
    return it == pieces.end() ? nullptr : &*it;
}

// The camera track that follows an edit: its own pieces, or those derived from the Clip track when
// it has none yet and there is a camera recording. Absent when nothing is to be edited.
std::optional<Segments> cameraPiecesToEdit(const RecordingProject& project)
{
    if (!project.camera.isDetached)
        return std::nullopt;
    if (!project.cameraSegments.empty())
        return project.cameraSegments;
    if (!project.media.camera)
        return std::nullopt;
    return CameraStyleInterpolator::cameraPieces(project);
}

// A run's loudness given the first piece carrying its id (none: no such piece).
KeySoundLoudness loudnessOfRun(const TimelineMapper::Run& run, const ClipSegment* piece)
{
    using Kind = KeySoundLoudness::Kind;
    if (run.isGap)
        return {Kind::silent};
    if (!piece)
        return {Kind::standard};
    if (piece->keySoundIsMuted.value_or(false))
        return {Kind::silent};
    if (piece->keySoundVolume)
        return {Kind::own, *piece->keySoundVolume};
    return {Kind::standard};
}

bool keySoundInUse(const RecordingProject& project)
{
    return !project.keySoundSegments.empty()
           || project.keyboardOverlaySettings.keySoundPack.value_or(KeySoundPack::none) != KeySoundPack::none;
}

// The stand-in length of a piece or clip that a cut would remove entirely.
double standInLength(double length)
{
    if (!(length > stubSeconds))
        return stubSeconds;
    return std::min(length, shortestKeptPieceSeconds);
}

template <class T, class Key>
void stableSortByStart(std::vector<T>& items, Key key)
{
    std::ranges::stable_sort(items, [&](const T& a, const T& b) { return lessNaNLast(key(a), key(b)); });
}

// Source intervals the Clip track shows, sorted and merged.
std::vector<std::pair<double, double>> shownSource(const TimelineMapper& clipMapper)
{
    std::vector<std::pair<double, double>> intervals;
    for (const auto& run : clipMapper.contentRuns()) {
        if (run.sourceStart < run.sourceEnd)
            intervals.emplace_back(run.sourceStart, run.sourceEnd);
    }
    std::ranges::sort(intervals);
    std::vector<std::pair<double, double>> merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    return merged;
}

bool isShown(const std::vector<std::pair<double, double>>& shown, double t)
{
    const auto it = std::ranges::upper_bound(shown, t, {}, &std::pair<double, double>::first);
    return it != shown.begin() && t < std::prev(it)->second;
}

// The loudness of each run of a key-sound mapper, so that sampling many source times looks each
// piece up once.
class LoudnessByRun {
public:
    LoudnessByRun(const TimelineMapper& mapper, std::span<const ClipSegment> pieces)
        : m_mapper(mapper), m_emptyTrack(pieces.empty())
    {
        std::unordered_map<Uuid, std::size_t> firstByID;
        for (std::size_t i = pieces.size(); i-- > 0;)
            firstByID[pieces[i].id] = i;
        for (const auto& run : mapper.runs()) {
            const auto found = run.segmentID ? firstByID.find(*run.segmentID) : firstByID.end();
            const ClipSegment* piece = found == firstByID.end() ? nullptr : &pieces[found->second];
            m_byRun.push_back(loudnessOfRun(run, piece));
        }
    }

    KeySoundLoudness at(double sourceTime) const
    {
        const auto index = m_mapper.runIndexForSource(sourceTime);
        if (!index)
            return {m_emptyTrack ? KeySoundLoudness::Kind::standard : KeySoundLoudness::Kind::silent};
        return m_byRun[*index];
    }

private:
    const TimelineMapper& m_mapper;
    bool m_emptyTrack;
    std::vector<KeySoundLoudness> m_byRun;
};

// Whether every key press under footage that the Clip track still shows sounds the same on both
// key-sound tracks. Each track's loudness is constant between its runs' source bounds, so one
// sample inside each stretch between neighbouring bounds decides; slivers of 0.001 s or less are
// rounding, not footage.
bool keepsLoudnessUnderShownFootage(const TimelineMapper& newClipMapper, const TimelineMapper& oldKeys,
                                    std::span<const ClipSegment> oldPieces, const TimelineMapper& newKeys,
                                    std::span<const ClipSegment> newPieces)
{
    const auto shown = shownSource(newClipMapper);
    std::vector<double> bounds;
    for (const auto& [lo, hi] : shown) {
        bounds.push_back(lo);
        bounds.push_back(hi);
    }
    for (const auto* mapper : {&oldKeys, &newKeys}) {
        for (const auto& run : mapper->runs()) {
            bounds.push_back(run.sourceStart);
            bounds.push_back(run.sourceEnd);
        }
    }
    std::erase_if(bounds, [](double t) { return !std::isfinite(t); });
    std::ranges::sort(bounds);
    const LoudnessByRun before(oldKeys, oldPieces);
    const LoudnessByRun after(newKeys, newPieces);
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        if (!(bounds[i] - bounds[i - 1] > toleranceSeconds))
            continue;
        const double t = bounds[i - 1] + (bounds[i] - bounds[i - 1]) / 2;
        if (isShown(shown, t) && before.at(t) != after.at(t))
            return false;
    }
    return true;
}

// Key-sound pieces are cut by timeline time like every other track, but they are only ever read by
// source time, and their timeline need not line up with the Clip track's (an empty track stands
// for one piece at speed 1 over the whole source). Where that cut would change how a key press
// under footage still shown sounds, only the pieces after the range move back with the clips: a
// piece keeps its source, so its keys sound as before, and the lane still follows the timeline.
Segments keySoundsAfterCut(const RecordingProject& before, const RecordingProject& after, double start, double end)
{
    const TrimRange oldSpan = sourceSpan(before);
    const TrimRange newSpan = sourceSpan(after);
    const TimelineMapper newClipMapper(normalizedClips(after), after.trimRange.start, after.trimRange.end);
    const TimelineMapper oldKeys(before.keySoundSegments, oldSpan.start, oldSpan.end);
    const auto keepsLoudness = [&](const Segments& candidate) {
        const TimelineMapper newKeys(candidate, newSpan.start, newSpan.end);
        return keepsLoudnessUnderShownFootage(newClipMapper, oldKeys, before.keySoundSegments, newKeys, candidate);
    };

    Segments cut = removingTimelineRange(before.keySoundSegments, start, end, oldSpan.start, oldSpan.end);
    if (keepsLoudness(cut))
        return cut;
    if (before.keySoundSegments.empty())
        return before.keySoundSegments; // one piece over the whole source: nothing lies after the range
    // Moving a piece changes which piece the time mapping puts first only where pieces overlap,
    // so the shifted track is checked like the cut one.
    Segments moved = shiftingPieces(before.keySoundSegments, end, start - end);
    if (keepsLoudness(moved))
        return moved;
    return before.keySoundSegments;
}

} // namespace

bool hasCutsOrTrims(const RecordingProject& project, double sourceDuration)
{
    if (!project.clipSegments.empty() || !project.cameraSegments.empty() || !project.keySoundSegments.empty())
        return true;
    if (std::ranges::any_of(project.audioTracks, [](const AudioTrack& track) {
            return track.timeBase == AudioTimeBase::sourceLocked && !track.clips.empty();
        }))
        return true;
    if (!std::isfinite(sourceDuration) || !(sourceDuration > 0))
        return false;
    if (project.trimRange.start > toleranceSeconds)
        return true;
    return project.trimRange.end < sourceDuration - toleranceSeconds;
}

TrimRange sourceSpan(const RecordingProject& project)
{
    const TimelineMapper mapper(normalizedClips(project), project.trimRange.start, project.trimRange.end);
    const auto& runs = mapper.contentRuns();
    if (runs.empty())
        return project.trimRange;
    TrimRange span{runs.front().sourceStart, runs.front().sourceEnd};
    for (const auto& run : runs) {
        span.start = std::min(span.start, run.sourceStart);
        span.end = std::max(span.end, run.sourceEnd);
    }
    return span;
}

std::optional<RecordingProject> settingClipSpeed(const RecordingProject& project, const Uuid& id, double speed)
{
    const Segments pieces = normalizedClips(project);
    const ClipSegment* piece = findPiece(pieces, id);
    if (!piece || !piece->timelineStart)
        return std::nullopt;
    const double oldEnd = endOf(*piece);

    RecordingProject result = project;
    result.clipSegments = clipedit::setSpeed(pieces, id, project.trimRange, speed);

    const ClipSegment* changed = findPiece(result.clipSegments, id);
    if (!changed || !changed->timelineStart)
        return result;
    const double delta = endOf(*changed) - oldEnd;
    if (!(std::abs(delta) > toleranceSeconds) || !std::isfinite(delta))
        return result;

    const double from = oldEnd - toleranceSeconds;
    for (auto& overlay : result.mediaOverlays.edit()) {
        if (overlay.startTime >= from)
            overlay.startTime = std::max(overlay.startTime + delta, 0.0);
    }
    for (auto& track : result.audioTracks.edit()) {
        if (track.timeBase != AudioTimeBase::outputLocked)
            continue;
        for (auto& clip : track.clips.edit()) {
            if (!(clip.timelineStart >= from))
                continue;
            const double length = std::max(clip.timelineEnd - clip.timelineStart, 0.0);
            clip.timelineStart = std::max(clip.timelineStart + delta, 0.0);
            clip.timelineEnd = clip.timelineStart + length;
        }
    }
    result.keySoundSegments = shiftingPieces(std::move(result.keySoundSegments), oldEnd, delta);

    if (auto camera = cameraPiecesToEdit(project)) {
        const TrimRange span = sourceSpan(project);
        result.cameraSegments =
            clipedit::applySpeed(std::move(*camera), span, piece->sourceStart, piece->sourceEnd, speed);
    }
    return result;
}

std::optional<RecordingProject> deletingClipPiece(const RecordingProject& project, const Uuid& id,
                                                  SliceDeleteMode mode)
{
    const Segments pieces = normalizedClips(project);
    if (pieces.size() < 2)
        return std::nullopt;
    const ClipSegment* piece = findPiece(pieces, id);
    if (!piece || !piece->timelineStart)
        return std::nullopt;
    Segments remaining = clipedit::removeSegment(pieces, id, project.trimRange);
    if (remaining.size() == pieces.size())
        return std::nullopt; // every piece carried the id: the last one stays

    const double length = TimelineMapper::timelineLength(*piece);
    if (mode == SliceDeleteMode::ripple && length > toleranceSeconds)
        return rippleRemovingRange(project, std::move(remaining), *piece->timelineStart,
                                   *piece->timelineStart + length);
    RecordingProject result = project;
    result.clipSegments = std::move(remaining);
    return result;
}

std::optional<RecordingProject> closingGap(const RecordingProject& project, double timelineTime)
{
    // The mapper reads a time that is not a number as the start, which is not a place the user chose.
    if (!std::isfinite(timelineTime))
        return std::nullopt;
    Segments pieces = normalizedClips(project);
    const TimelineMapper mapper(pieces, project.trimRange.start, project.trimRange.end);
    const auto index = mapper.runIndexAtTimeline(timelineTime);
    if (!index)
        return std::nullopt;
    const auto& run = mapper.runs()[*index];
    if (!run.isGap || !(run.timelineEnd - run.timelineStart > toleranceSeconds))
        return std::nullopt;
    return rippleRemovingRange(project, std::move(pieces), run.timelineStart, run.timelineEnd);
}

RecordingProject rippleRemovingRange(const RecordingProject& project, std::vector<ClipSegment> clips, double start,
                                     double end)
{
    RecordingProject result = project;
    result.clipSegments =
        removingTimelineRange(std::move(clips), start, end, project.trimRange.start, project.trimRange.end);
    if (auto camera = cameraPiecesToEdit(project)) {
        const TrimRange span = sourceSpan(project);
        result.cameraSegments = removingTimelineRange(std::move(*camera), start, end, span.start, span.end);
    }
    if (keySoundInUse(project))
        result.keySoundSegments = keySoundsAfterCut(project, result, start, end);
    result.mediaOverlays = removingTimelineRange(std::move(result.mediaOverlays), start, end);
    for (auto& track : result.audioTracks.edit()) {
        if (track.timeBase == AudioTimeBase::outputLocked && !track.clips.empty())
            track.clips = removingTimelineRange(std::move(track.clips), start, end);
    }
    return result;
}

std::vector<ClipSegment> removingTimelineRange(std::vector<ClipSegment> pieces, double start, double end,
                                               double lower, double upper)
{
    Segments before = clipedit::normalizedSegments(std::move(pieces), TrimRange{lower, upper});
    const double d = end - start;
    if (!(d > toleranceSeconds) || !std::isfinite(start) || !std::isfinite(end) || before.empty())
        return before;

    Segments ordered = before;
    clipedit::sortByTimelineStart(ordered);
    Segments result;
    result.reserve(ordered.size() + 1);
    for (auto& piece : ordered) {
        const double ps = startOf(piece);
        const double pe = endOf(piece);
        if (pe <= start + toleranceSeconds) {
            result.push_back(std::move(piece));
        } else if (ps >= end - toleranceSeconds) {
            piece.timelineStart = std::max(ps - d, 0.0);
            result.push_back(std::move(piece));
        } else {
            const double speed = TimelineMapper::effectiveSpeed(piece.speed);
            if (start - ps > toleranceSeconds) {
                ClipSegment left = piece;
                left.sourceEnd = piece.sourceStart + (start - ps) * speed;
                result.push_back(std::move(left));
            }
            if (pe - end > toleranceSeconds) {
                ClipSegment right = piece;
                right.id = Uuid::random();
                right.sourceStart = piece.sourceStart + (end - ps) * speed;
                right.timelineStart = start;
                right.linksStartToPrevious.reset();
                result.push_back(std::move(right));
            }
        }
    }
    if (!result.empty())
        result.front().linksStartToPrevious.reset();
    return keepingOnePiece(std::move(result), before, start);
}

std::vector<ClipSegment> keepingOnePiece(std::vector<ClipSegment> result, const std::vector<ClipSegment>& before,
                                         double start)
{
    if (!result.empty() || before.empty())
        return result;
    ClipSegment kept = before.front();
    kept.sourceEnd = kept.sourceStart + standInLength(kept.sourceEnd - kept.sourceStart);
    kept.timelineStart = std::max(start, 0.0);
    kept.linksStartToPrevious.reset();
    return {kept};
}

std::vector<ClipSegment> shiftingPieces(std::vector<ClipSegment> pieces, double time, double delta)
{
    for (auto& piece : pieces) {
        if (piece.timelineStart && *piece.timelineStart >= time - toleranceSeconds)
            piece.timelineStart = std::max(*piece.timelineStart + delta, 0.0);
    }
    return pieces;
}

std::vector<MediaOverlay> removingTimelineRange(std::vector<MediaOverlay> overlays, double start, double end)
{
    const double d = end - start;
    if (!(d > toleranceSeconds) || !std::isfinite(start) || !std::isfinite(end))
        return overlays;
    const auto mapped = [&](double x) { return x <= start ? x : x >= end ? x - d : start; };
    std::vector<MediaOverlay> result;
    result.reserve(overlays.size());
    for (auto& overlay : overlays) {
        const double s = mapped(overlay.startTime);
        const double e = mapped(overlay.startTime + overlay.duration);
        if (!(e - s > toleranceSeconds))
            continue;
        overlay.startTime = s;
        overlay.duration = e - s;
        result.push_back(std::move(overlay));
    }
    return result;
}

std::vector<AudioClip> removingTimelineRange(std::vector<AudioClip> clips, double start, double end)
{
    const double d = end - start;
    if (!(d > toleranceSeconds) || !std::isfinite(start) || !std::isfinite(end) || clips.empty())
        return clips;
    std::vector<AudioClip> ordered = clips;
    stableSortByStart(ordered, [](const AudioClip& c) { return c.timelineStart; });

    std::vector<AudioClip> result;
    result.reserve(ordered.size() + 1);
    for (auto& clip : ordered) {
        const double s = clip.timelineStart;
        const double e = clip.timelineEnd;
        if (e <= start + toleranceSeconds) {
            result.push_back(std::move(clip));
        } else if (s >= end - toleranceSeconds) {
            clip.timelineStart = std::max(s - d, 0.0);
            clip.timelineEnd = std::max(e - d, clip.timelineStart);
            result.push_back(std::move(clip));
        } else {
            if (start - s > toleranceSeconds) {
                AudioClip left = clip;
                left.timelineEnd = start;
                left.fadeOut = 0;
                result.push_back(std::move(left));
            }
            if (e - end > toleranceSeconds) {
                AudioClip right = clip;
                right.id = Uuid::random();
                right.sourceStart = clip.sourceStart + (end - s);
                right.timelineStart = start;
                right.timelineEnd = e - d;
                right.fadeIn = 0;
                right.linksStartToPrevious.reset();
                result.push_back(std::move(right));
            }
        }
    }
    if (!result.empty())
        result.front().linksStartToPrevious.reset();
    return keepingOneClip(std::move(result), clips, start);
}

std::vector<AudioClip> keepingOneClip(std::vector<AudioClip> result, const std::vector<AudioClip>& before,
                                      double start)
{
    if (!result.empty() || before.empty())
        return result;
    AudioClip kept = before.front();
    const double length = standInLength(kept.timelineEnd - kept.timelineStart);
    kept.timelineStart = std::max(start, 0.0);
    kept.timelineEnd = kept.timelineStart + length;
    kept.fadeIn = 0;
    kept.fadeOut = 0;
    kept.linksStartToPrevious.reset();
    return {kept};
}

KeySoundLoudness keySoundLoudness(const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundPieces,
                                  double sourceTime)
{
    const auto index = keySoundMapper.runIndexForSource(sourceTime);
    if (!index)
        return {keySoundPieces.empty() ? KeySoundLoudness::Kind::standard : KeySoundLoudness::Kind::silent};
    const auto& run = keySoundMapper.runs()[*index];
    const auto piece = run.segmentID ? std::ranges::find(keySoundPieces, *run.segmentID, &ClipSegment::id)
                                     : keySoundPieces.end();
    return loudnessOfRun(run, piece == keySoundPieces.end() ? nullptr : &*piece);
}

} // namespace pal::sliceedit
