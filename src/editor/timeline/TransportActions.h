#pragma once
// What the transport bar above the ruler does: undo and redo, deleting the selected block (ripple
// or leaving a gap for a Clip piece), clearing the trim, the cut tool, moving the playhead, playing,
// cutting at the playhead and removing the piece before the previous cut, and the timeline's zoom
// buttons and slider — with the enabled states and help texts of every control. The bar's widgets
// only call these. Main thread only.

#include "appstate/ShortcutSettings.h"
#include "editor/context/Binding.h"
#include "project/SliceDeleteMode.h"
#include "project/Uuid.h"

#include <QString>

#include <functional>
#include <optional>

namespace pal {
struct EditorContext;
}

namespace pal::timeline {

class TransportActions {
public:
    static constexpr double skipSeconds = 5.0;
    static constexpr double zoomStep = 1.5;
    static constexpr double zoomEndTolerance = 0.001;
    static constexpr double endMarginSeconds = 0.001;

    // What the bar gets from the timeline panel.
    struct Panel {
        Binding<double> zoomLevel;          // writes zoom about the playhead (or the middle)
        std::function<double()> maxZoom;    // for the current strip width and timeline length
        std::function<void()> onManualSeek; // brings the playhead into view
        Binding<bool> isCutToolActive;
    };

    TransportActions(EditorContext& context, Panel panel);

    EditorContext& context() const { return m_context; }

    // Edit group.
    bool canUndo() const;
    bool canRedo() const;
    QString undoHelpText() const;
    QString redoHelpText() const;
    void undo();
    void redo();
    bool canDeleteSelectedClipPiece() const;
    bool canDeleteSelectedAudioPiece() const;
    bool canDeleteSelection() const;
    QString deleteHelpText() const;
    // One kind of block per press: a zoom, else an overlay, else the Clip piece, else the audio piece.
    void deleteSelection();
    // The ids are copies: callers pass them from the selection or the timeline's mapper, which the
    // edit itself changes or replaces.
    void deleteClipPiece(Uuid id, SliceDeleteMode mode);
    void deleteAudioPiece(Uuid trackID, Uuid clipID);
    // The selected Clip piece, else the one under the playhead, in the command's own mode.
    void deleteSlice(SliceDeleteMode mode);
    std::optional<Uuid> clipPieceUnderPlayhead() const;
    // Enabled while the trim cuts something off a recording of known length.
    bool canClearTrim() const;
    void clearTrim();
    bool isCutToolActive() const;
    void toggleCutTool();
    QString cutToolHelpText() const;

    // Playback group and the stepping commands.
    bool isPlaying() const;
    void togglePlayback();
    void skipBackward();
    void skipForward();
    void jumpToStart();
    void jumpToEnd();
    // One frame of the recording's rate (a whole second when the rate is not known).
    double frameStep() const;
    void stepBy(double seconds);
    void cutAtPlayhead();
    void removeSliceBeforePreviousCut();
    QString skipBackwardHelpText() const;
    QString skipForwardHelpText() const;
    // While the recording can't be played, the playback group and the stepping keys do nothing.
    bool isPlaybackAvailable() const;

    // Zoom group.
    double zoomLevel() const;
    double maxZoom() const;
    bool canZoomOut() const;
    bool canZoomIn() const;
    bool isZoomedToFit() const;
    void zoomOut();
    void zoomIn();
    void zoomToFit();
    // The slider gives the low levels most of its travel: position √((z − 1) / (max − 1)).
    static double sliderPosition(double zoomLevel, double maxZoom);
    static double zoomLevelAtSliderPosition(double position, double maxZoom);
    void setSliderPosition(double position);

    // The binding of an action as this desktop spells it ("Ctrl+Backspace"), read now.
    QString shortcutText(ShortcutAction action) const;
    SliceDeleteMode sliceDeleteMode() const;

private:
    double timelineDuration() const;
    double playhead() const;
    void seek(double time);
    void syncAudioTrackPlayers();

    EditorContext& m_context;
    Panel m_panel;
};

} // namespace pal::timeline
