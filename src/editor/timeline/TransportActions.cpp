#include "editor/timeline/TransportActions.h"

#include "appstate/AppSettingsStore.h"
#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "project/AudioTrackRemoval.h"
#include "project/ClipSegmentEdits.h"
#include "project/ProjectDocument.h"
#include "project/SliceEdits.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {

namespace {

using Slot = EditorSelection::Slot;

QString modeLabel(SliceDeleteMode mode)
{
    return mode == SliceDeleteMode::lift ? QStringLiteral("Delete, Leave Gap") : QStringLiteral("Ripple Delete");
}

QString modeExplanation(SliceDeleteMode mode)
{
    return mode == SliceDeleteMode::lift
               ? QStringLiteral("Leaves the removed span blank \u2014 the edit keeps its current length.")
               : QStringLiteral("Closes the gap \u2014 the rest of the timeline slides back and the edit gets shorter.");
}

ShortcutAction modeAction(SliceDeleteMode mode)
{
    return mode == SliceDeleteMode::lift ? ShortcutAction::liftDeleteSlice : ShortcutAction::rippleDeleteSlice;
}

SliceDeleteMode otherMode(SliceDeleteMode mode)
{
    return mode == SliceDeleteMode::lift ? SliceDeleteMode::ripple : SliceDeleteMode::lift;
}

} // namespace

TransportActions::TransportActions(EditorContext& context, Panel panel)
    : m_context(context)
    , m_panel(std::move(panel))
{
}

// --- Edit group ---------------------------------------------------------------------------------

bool TransportActions::canUndo() const { return m_context.document.canUndo(); }
bool TransportActions::canRedo() const { return m_context.document.canRedo(); }

QString TransportActions::undoHelpText() const
{
    const auto name = m_context.document.undoActionName();
    return name ? QStringLiteral("Undo ") + QString::fromStdString(*name) : QStringLiteral("Nothing to undo");
}

QString TransportActions::redoHelpText() const
{
    const auto name = m_context.document.redoActionName();
    return name ? QStringLiteral("Redo ") + QString::fromStdString(*name) : QStringLiteral("Nothing to redo");
}

void TransportActions::undo() { m_context.document.undo(); }
void TransportActions::redo() { m_context.document.redo(); }

bool TransportActions::canDeleteSelectedClipPiece() const
{
    return m_context.selection.selectedSegmentID().has_value() && m_context.document.project().clipSegments.size() > 1;
}

bool TransportActions::canDeleteSelectedAudioPiece() const
{
    const auto& trackID = m_context.selection.selectedAudioTrackID();
    if (!trackID || !m_context.selection.selectedAudioClipID())
        return false;
    for (const AudioTrack& track : m_context.document.project().audioTracks) {
        if (track.id == *trackID)
            return track.clips.size() >= 2 || !track.isCaptured();
    }
    return false;
}

bool TransportActions::canDeleteSelection() const
{
    const EditorSelection& s = m_context.selection;
    return s.selectedZoomID() || s.selectedOverlayID() || canDeleteSelectedClipPiece() || canDeleteSelectedAudioPiece();
}

QString TransportActions::deleteHelpText() const
{
    if (!canDeleteSelection())
        return QStringLiteral("Select a zoom, overlay, audio piece, or split clip piece to delete it");
    const EditorSelection& s = m_context.selection;
    if (canDeleteSelectedClipPiece() && !s.selectedZoomID() && !s.selectedOverlayID()) {
        const SliceDeleteMode mode = sliceDeleteMode();
        const SliceDeleteMode other = otherMode(mode);
        return modeLabel(mode) + QStringLiteral(" (Backspace) \u2014 ") + modeExplanation(mode) + QStringLiteral(" Press ")
               + shortcutText(modeAction(other)) + QStringLiteral(" to ") + modeLabel(other).toLower()
               + QStringLiteral(" instead.");
    }
    return QStringLiteral("Delete the selected block (Backspace)");
}

void TransportActions::deleteSelection()
{
    EditorSelection& s = m_context.selection;
    ProjectDocument& document = m_context.document;
    if (const auto zoom = s.selectedZoomID()) {
        document.modify(
            [&](RecordingProject& p) { std::erase_if(p.zoomEvents.edit(), [&](const ZoomEvent& e) { return e.id == *zoom; }); });
        s.setSelected(Slot::zoom, std::nullopt);
    } else if (const auto overlay = s.selectedOverlayID()) {
        document.modify([&](RecordingProject& p) {
            std::erase_if(p.mediaOverlays.edit(), [&](const MediaOverlay& o) { return o.id == *overlay; });
        });
        s.setSelected(Slot::overlay, std::nullopt);
    } else if (canDeleteSelectedClipPiece()) {
        deleteClipPiece(*s.selectedSegmentID(), sliceDeleteMode());
    } else if (canDeleteSelectedAudioPiece()) {
        deleteAudioPiece(*s.selectedAudioTrackID(), *s.selectedAudioClipID());
    }
}

void TransportActions::deleteClipPiece(Uuid id, SliceDeleteMode mode)
{
    ProjectDocument& document = m_context.document;
    auto result = sliceedit::deletingClipPiece(document.project(), id, mode);
    if (!result)
        return;
    document.setProject(std::move(*result));
    document.commitCheckpoint();
    if (m_context.selection.selectedSegmentID() == id)
        m_context.selection.setSelected(Slot::clipPiece, std::nullopt);
}

void TransportActions::deleteAudioPiece(Uuid trackID, Uuid clipID)
{
    ProjectDocument& document = m_context.document;
    auto result = removingAudioClip(document.project(), trackID, clipID);
    if (!result)
        return;
    document.setProject(std::move(*result));
    document.commitCheckpoint();
    syncAudioTrackPlayers();
    EditorSelection& s = m_context.selection;
    s.setSelected(Slot::audioClip, std::nullopt);
    const auto& tracks = document.project().audioTracks;
    if (std::none_of(tracks.begin(), tracks.end(), [&](const AudioTrack& t) { return t.id == trackID; }))
        s.setSelected(Slot::audioTrack, std::nullopt);
}

void TransportActions::deleteSlice(SliceDeleteMode mode)
{
    const auto target = m_context.selection.selectedSegmentID() ? m_context.selection.selectedSegmentID()
                                                                 : clipPieceUnderPlayhead();
    if (target)
        deleteClipPiece(*target, mode);
}

std::optional<Uuid> TransportActions::clipPieceUnderPlayhead() const
{
    const TimelineMapper& mapper = m_context.viewModel.screenMapper();
    const double t = std::min(playhead(), std::max(0.0, mapper.timelineDuration() - endMarginSeconds));
    for (const auto& run : mapper.contentRuns()) {
        if (run.timelineStart <= t && t < run.timelineEnd)
            return run.segmentID;
    }
    return std::nullopt;
}

bool TransportActions::canClearTrim() const
{
    const double duration = m_context.viewModel.duration();
    const TrimRange& trim = m_context.document.project().trimRange;
    // Until the recording's length is known there is nothing to put the trim back to.
    if (!std::isfinite(duration) || duration <= 0)
        return false;
    return trim.start > 0 || trim.end < duration;
}

void TransportActions::clearTrim()
{
    if (!canClearTrim())
        return;
    const double duration = m_context.viewModel.duration();
    m_context.document.modify([&](RecordingProject& p) { p.trimRange = TrimRange{0, duration}; });
}

bool TransportActions::isCutToolActive() const { return m_panel.isCutToolActive.get && m_panel.isCutToolActive(); }

void TransportActions::toggleCutTool()
{
    if (m_panel.isCutToolActive.set)
        m_panel.isCutToolActive.set(!isCutToolActive());
}

QString TransportActions::cutToolHelpText() const
{
    return QStringLiteral("Cut \u2014 click a point on a Clip, Camera, Audio, or Key Sound track to split it there. "
                          "Or press %1 to cut right at the playhead.")
        .arg(shortcutText(ShortcutAction::cutAtPlayhead));
}

// --- Playback group -----------------------------------------------------------------------------

bool TransportActions::isPlaying() const { return m_context.viewModel.isPlaying(); }

bool TransportActions::isPlaybackAvailable() const { return !m_context.viewModel.loadError().has_value(); }

void TransportActions::togglePlayback()
{
    EditorViewModel& model = m_context.viewModel;
    if (model.isPlaying())
        model.pause();
    else
        model.play();
}

void TransportActions::skipBackward() { seek(std::max(playhead() - skipSeconds, 0.0)); }
void TransportActions::skipForward() { seek(std::min(playhead() + skipSeconds, timelineDuration())); }
void TransportActions::jumpToStart() { seek(0); }
void TransportActions::jumpToEnd() { seek(timelineDuration()); }

double TransportActions::frameStep() const
{
    return m_context.viewModel.frameSeconds();
}

void TransportActions::stepBy(double seconds) { seek(playhead() + seconds); }

void TransportActions::cutAtPlayhead()
{
    ProjectDocument& document = m_context.document;
    const RecordingProject& project = document.project();
    auto result = clipedit::split(project.clipSegments, project.trimRange, playhead());
    if (!result)
        return;
    document.modify([&](RecordingProject& p) { p.clipSegments = std::move(result->segments); });
    EditorSelection& s = m_context.selection;
    s.setSelected(Slot::zoom, std::nullopt);
    s.setSelected(Slot::overlay, std::nullopt);
    s.setSelected(Slot::clipPiece, result->firstHalfID);
}

void TransportActions::removeSliceBeforePreviousCut()
{
    const TimelineMapper& mapper = m_context.viewModel.screenMapper();
    const auto& runs = mapper.contentRuns();
    if (runs.size() < 2)
        return;
    const double t = std::min(playhead(), std::max(0.0, mapper.timelineDuration() - endMarginSeconds));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!(runs[i].timelineStart <= t && t < runs[i].timelineEnd))
            continue;
        if (i == 0 || !runs[i - 1].segmentID)
            return;
        deleteClipPiece(*runs[i - 1].segmentID, sliceDeleteMode());
        return;
    }
}

QString TransportActions::skipBackwardHelpText() const
{
    return QStringLiteral("Back 5 seconds (%1)").arg(shortcutText(ShortcutAction::stepFiveSecondsBackward));
}

QString TransportActions::skipForwardHelpText() const
{
    return QStringLiteral("Forward 5 seconds (%1)").arg(shortcutText(ShortcutAction::stepFiveSecondsForward));
}

// --- Zoom group ---------------------------------------------------------------------------------

double TransportActions::zoomLevel() const { return m_panel.zoomLevel.get ? m_panel.zoomLevel() : 1.0; }

double TransportActions::maxZoom() const { return m_panel.maxZoom ? std::max(1.0, m_panel.maxZoom()) : 1.0; }

bool TransportActions::canZoomOut() const { return zoomLevel() > 1.0 + zoomEndTolerance; }
bool TransportActions::canZoomIn() const { return maxZoom() - zoomEndTolerance > zoomLevel(); }
bool TransportActions::isZoomedToFit() const { return zoomLevel() <= 1.0 + zoomEndTolerance; }

void TransportActions::zoomOut()
{
    if (canZoomOut() && m_panel.zoomLevel.set)
        m_panel.zoomLevel.set(std::max(zoomLevel() / zoomStep, 1.0));
}

void TransportActions::zoomIn()
{
    if (canZoomIn() && m_panel.zoomLevel.set)
        m_panel.zoomLevel.set(std::min(zoomLevel() * zoomStep, maxZoom()));
}

void TransportActions::zoomToFit()
{
    if (m_panel.zoomLevel.set)
        m_panel.zoomLevel.set(1.0);
}

double TransportActions::sliderPosition(double zoomLevel, double maxZoom)
{
    const double span = std::max(maxZoom - 1.0, 0.0001);
    return std::sqrt(std::clamp((zoomLevel - 1.0) / span, 0.0, 1.0));
}

double TransportActions::zoomLevelAtSliderPosition(double position, double maxZoom)
{
    return 1.0 + position * position * std::max(maxZoom - 1.0, 0.0);
}

void TransportActions::setSliderPosition(double position)
{
    if (m_panel.zoomLevel.set)
        m_panel.zoomLevel.set(zoomLevelAtSliderPosition(position, maxZoom()));
}

// --- Shared -------------------------------------------------------------------------------------

QString TransportActions::shortcutText(ShortcutAction action) const
{
    return m_context.settings.shortcuts.keyboardBinding(action).linuxDisplayText();
}

SliceDeleteMode TransportActions::sliceDeleteMode() const { return m_context.settings.app.sliceDeleteMode(); }

double TransportActions::timelineDuration() const { return m_context.viewModel.screenMapper().timelineDuration(); }

double TransportActions::playhead() const { return m_context.viewModel.currentTime(); }

void TransportActions::seek(double time)
{
    m_context.viewModel.seek(time);
    if (m_panel.onManualSeek)
        m_panel.onManualSeek();
}

void TransportActions::syncAudioTrackPlayers()
{
    if (EditorPlaybackFollower* follower = m_context.viewModel.follower())
        follower->syncAudioTrackPlayers();
}

} // namespace pal::timeline
