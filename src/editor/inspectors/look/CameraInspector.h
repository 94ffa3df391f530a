#pragma once
// The Camera tab: whether the recorded camera shows, whether it follows the Clip track's cuts or
// has a track of its own, automatic full screen, and — for the selected piece — its look, the
// project-wide mirror, shadow and zoom shrinking, and, on its own track, the piece's playback.
// Everything it edits lives in the project; it keeps nothing of its own.

#include "editor/context/EditorContext.h"
#include "project/RecordingProject.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pal {

class CameraStyleControls;
class InspectorEmptyState;
class InspectorNote;
class ScheduledTask;
class SettingSlider;
class SettingToggle;

class CameraInspector : public QWidget {
    Q_OBJECT
public:
    explicit CameraInspector(EditorContext& context, QWidget* parent = nullptr);
    ~CameraInspector() override;

    // Whether the open project has a camera recording to show (the editor holds its player).
    bool hasCameraRecording() const;
    // The piece whose look is edited, if the selection names one of the current track.
    std::optional<Uuid> selectedPieceID() const;
    // Selects the camera's only piece when nothing is selected and the track is one piece long.
    void selectSolePieceIfNeeded();

    CameraStyleControls* styleControls() const { return m_styleControls; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void projectChanged(const RecordingProject& previous);
    void setSeparateTrack(bool on);
    void rebuildPlayback();

    EditorContext& m_context;
    bool m_hadCameraRecording = false;
    InspectorEmptyState* m_noCamera;
    QWidget* m_settings;
    InspectorEmptyState* m_noPiece;
    QWidget* m_piecePart;
    QWidget* m_styleGroup;
    InspectorNote* m_styleNote;
    CameraStyleControls* m_styleControls;
    SettingSlider* m_zoomShrinkFactor;
    QWidget* m_playbackGroup;
    QWidget* m_playbackControls = nullptr;
    std::optional<Uuid> m_playbackPiece;
    std::unique_ptr<ScheduledTask> m_pendingSelection;
};

} // namespace pal
