// The piece menu of a clip-piece row: which commands a piece offers, and what they do to the row's
// pieces (or, for the speed and deletion of Clip pieces, to the whole project).

#include "editor/timeline/model/ClipLane.h"

#include "project/ClipSegmentEdits.h"
#include "project/ProjectDocument.h"
#include "project/SliceEdits.h"

#include <algorithm>

namespace pal::timeline {
namespace {

using Run = TimelineMapper::Run;
using Kind = TimelinePieceMenu::Kind;

std::optional<ClipSegment> pieceWithID(const std::vector<ClipSegment>& list, const Uuid& id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const ClipSegment& p) { return p.id == id; });
    return found != list.end() ? std::optional<ClipSegment>(*found) : std::nullopt;
}

std::optional<double> unitVolume(std::optional<double> v)
{
    if (!v)
        return std::nullopt;
    return std::clamp(std::isnan(*v) ? 0.0 : *v, 0.0, 1.0);
}

// The piece's volume field for a kind of captured audio; none for added audio.
template <class Piece>
auto capturedField(Piece& piece, AudioTrackKind kind) -> decltype(&piece.microphoneVolume)
{
    switch (kind) {
    case AudioTrackKind::microphone:
        return &piece.microphoneVolume;
    case AudioTrackKind::system:
        return &piece.systemAudioVolume;
    case AudioTrackKind::device:
        return &piece.deviceAudioVolume;
    case AudioTrackKind::imported:
    case AudioTrackKind::library:
        break;
    }
    return nullptr;
}

} // namespace

TimelinePieceMenu::Context ClipLaneController::menuContext(const Run& run, const std::vector<ClipSegment>& effective) const
{
    TimelinePieceMenu::Context c;
    c.kind = m_row.pieceKind;
    const TrimRange trim = effectiveTrimRange();
    const double p = m_hooks.currentTime ? m_hooks.currentTime() : 0.0;
    c.canSplitAtPlayhead =
        run.timelineStart < p && p < run.timelineEnd && clipedit::split(segments(), trim, p).has_value();
    const std::optional<Uuid> id =
        run.segmentID ? run.segmentID : effective.empty() ? std::nullopt : std::optional<Uuid>(effective.front().id);
    if (id) {
        c.canRemoveCutBefore = !clipedit::cutRemovalIssue(effective, *id, clipedit::CutSide::before);
        c.canRemoveCutAfter = !clipedit::cutRemovalIssue(effective, *id, clipedit::CutSide::after);
        const auto expanded = clipedit::expandToFullExtent(effective, *id, trim, m_media->recordingDuration);
        c.canResetTrim = pieceWithID(expanded, *id) != pieceWithID(effective, *id);
    }
    c.canDelete = effective.size() > 1;
    if (m_row.pieceKind == Kind::clipPiece) {
        for (const AudioTrackKind kind : {AudioTrackKind::system, AudioTrackKind::microphone, AudioTrackKind::device}) {
            const auto& tracks = project().audioTracks;
            const auto first =
                std::find_if(tracks.begin(), tracks.end(), [kind](const AudioTrack& t) { return t.kind == kind; });
            if (first != tracks.end() && !first->isDetached)
                c.mergedCapturedAudioKinds.push_back(kind);
        }
    }
    c.canResetAllCutsAndTrims = bool(m_hooks.onResetAllCutsAndTrims);
    return c;
}

std::optional<ClipSegment> ClipLaneController::pieceForValues(const Run& run) const
{
    const auto effective = effectiveSegments();
    if (run.segmentID)
        return pieceWithID(effective, *run.segmentID);
    return effective.empty() ? std::nullopt : std::optional<ClipSegment>(effective.front());
}

void ClipLaneController::editPiece(const Run& run, const std::function<void(ClipSegment&)>& change)
{
    const auto id = resolvedSegmentID(run);
    if (!id)
        return;
    std::vector<ClipSegment> list = segments();
    const auto piece = std::find_if(list.begin(), list.end(), [&](const ClipSegment& p) { return p.id == *id; });
    if (piece == list.end())
        return;
    change(*piece);
    writeSegments(std::move(list));
    commit();
}

TimelinePieceMenuActions ClipLaneController::menuActions(const Run& run)
{
    TimelinePieceMenuActions a = TimelinePieceMenuActions::inert();
    const std::optional<ClipSegment> piece = pieceForValues(run);

    a.currentSpeed = run.speed;
    a.setSpeed = [this, run](double v) {
        const auto id = resolvedSegmentID(run);
        if (!id)
            return;
        if (m_row.pieceKind == Kind::clipPiece) {
            if (auto changed = sliceedit::settingClipSpeed(project(), *id, v))
                m_document.setProject(std::move(*changed));
        } else {
            writeSegments(clipedit::setSpeed(segments(), *id, effectiveTrimRange(), v));
        }
        commit();
    };

    a.currentVolume = piece ? piece->keySoundVolume : std::nullopt;
    a.setVolume = [this, run](std::optional<double> v) {
        editPiece(run, [v](ClipSegment& p) { p.keySoundVolume = unitVolume(v); });
    };
    a.volumeInherits = true;
    a.isMuted = piece && piece->keySoundIsMuted.value_or(false);
    a.setMuted = [this, run](bool muted) {
        editPiece(run, [muted](ClipSegment& p) {
            if (muted)
                p.keySoundIsMuted = true;
            else
                p.keySoundIsMuted.reset();
        });
    };
    a.hidesCursor = piece && piece->hidesCursor.value_or(false);
    a.setHidesCursor = [this, run](bool hides) {
        editPiece(run, [hides](ClipSegment& p) {
            if (hides)
                p.hidesCursor = true;
            else
                p.hidesCursor.reset();
        });
    };
    a.capturedVolume = [piece](AudioTrackKind kind) -> std::optional<double> {
        const auto* field = piece ? capturedField(*piece, kind) : nullptr;
        return field ? *field : std::nullopt;
    };
    a.setCapturedVolume = [this, run](AudioTrackKind kind, std::optional<double> v) {
        editPiece(run, [kind, v](ClipSegment& p) {
            if (auto* field = capturedField(p, kind))
                *field = unitVolume(v);
        });
    };
    a.currentZoomScale = 2.0;

    a.splitAtPlayhead = [this] {
        splitPiece(m_hooks.currentTime ? m_hooks.currentTime() : 0.0);
        commit();
    };
    auto removeCut = [this, run](clipedit::CutSide side) {
        if (!run.segmentID)
            return;
        seedSegmentsIfNeeded();
        auto list = clipedit::normalizedSegments(segments(), effectiveTrimRange());
        const auto merged = clipedit::removeCut(list, *run.segmentID, side);
        if (!merged)
            return;
        writeSegments(std::move(list));
        if (m_hooks.onClearSelection)
            m_hooks.onClearSelection();
        m_hooks.selectedSegmentID.assign(merged);
        m_hooks.otherSelectedSegmentID.assign(std::nullopt);
        commit();
    };
    a.removeCutBefore = [removeCut] { removeCut(clipedit::CutSide::before); };
    a.removeCutAfter = [removeCut] { removeCut(clipedit::CutSide::after); };
    a.resetTrim = [this, run] {
        const auto id = resolvedSegmentID(run);
        if (!id)
            return;
        writeSegments(clipedit::expandToFullExtent(segments(), *id, effectiveTrimRange(), m_media->recordingDuration));
        commit();
    };
    auto deletePiece = [this, run](SliceDeleteMode mode) {
        if (!run.segmentID)
            return;
        seedSegmentsIfNeeded();
        const Uuid id = *run.segmentID;
        if (m_row.pieceKind == Kind::clipPiece) {
            if (auto changed = sliceedit::deletingClipPiece(project(), id, mode))
                m_document.setProject(std::move(*changed));
        } else {
            writeSegments(clipedit::removeSegment(segments(), id, effectiveTrimRange()));
        }
        if (m_hooks.selectedSegmentID.value() == id)
            m_hooks.selectedSegmentID.assign(std::nullopt);
        commit();
    };
    a.rippleDelete = [deletePiece] { deletePiece(SliceDeleteMode::ripple); };
    a.deletePiece = [deletePiece] { deletePiece(SliceDeleteMode::lift); };
    if (m_hooks.onResetAllCutsAndTrims)
        a.resetAllCutsAndTrims = m_hooks.onResetAllCutsAndTrims;
    return a;
}

std::optional<TimelinePieceMenuContent> ClipLaneController::blockMenu(std::size_t blockIndex)
{
    const ClipLaneLayout current = layout();
    if (blockIndex >= current.blocks.size())
        return std::nullopt;
    const Run& run = current.blocks[blockIndex].sourceRun;
    return TimelinePieceMenuContent(menuContext(run, effectiveSegments()), menuActions(run));
}

std::vector<PieceMenuEntry> ClipLaneController::gapMenu(std::size_t gapIndex)
{
    const ClipLaneLayout current = layout();
    std::vector<PieceMenuEntry> entries;
    if (gapIndex >= current.gaps.size() || !m_hooks.onCloseGap)
        return entries;
    const double start = current.gaps[gapIndex].timelineStart;
    entries.push_back({PieceMenuEntry::Style::button, "Close Gap", false, {}, [close = m_hooks.onCloseGap, start] {
                           close(start);
                       }});
    if (m_hooks.onResetAllCutsAndTrims) {
        entries.push_back({PieceMenuEntry::Style::divider, {}, false, {}, {}});
        entries.push_back({PieceMenuEntry::Style::button,
                           TimelinePieceMenuContent::title({TimelinePieceMenu::Command::Type::resetAllCutsAndTrims},
                                                           m_row.pieceKind),
                           false,
                           {},
                           m_hooks.onResetAllCutsAndTrims});
    }
    return entries;
}

} // namespace pal::timeline
