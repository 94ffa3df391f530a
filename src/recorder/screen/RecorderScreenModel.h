#pragma once
// Everything the recorder screen decides apart from its layout: the chosen inputs and how they are
// remembered, requests to record a kind of source made elsewhere (menus, tray, shortcuts), the record
// control's settings, what happens when a recording finishes or fails, and the moves between the full
// and the compact presentation. The layouts read this model and call it. Main thread only.

#include "appstate/AppState.h"
#include "appstate/RailDestination.h"
#include "recording/RecordingInputOptions.h"
#include "capture/sources/CaptureSource.h"
#include "recorder/RecordControlView.h"
#include "recorder/area/AreaSelectionOverlay.h"

#include <QCoroTask>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pal {

class AppSettingsStore;
class CameraDeviceListModel;
class CaptureDeviceWatcher;
class CameraPreviewController;
class CaptureSourceListModel;
class MicrophoneDeviceListModel;
class NotificationCenter;
class RecordingPermissions;
class RecordingSessionControl;

// The display to record when asked for "a display": the one under the pointer, else the selected
// display while it is still listed, else the first listed one. A screen not tied to a display counts
// as no screen.
std::optional<DisplaySource> preferredDisplay(QPoint pointer, const std::vector<AreaOverlayScreen>& screens,
                                              const std::vector<DisplaySource>& displays,
                                              const std::optional<CaptureSource>& selection);

// "Recording starts after a 5-second countdown." or "Recording starts immediately.".
QString countdownNote(int seconds);

// What this desktop can't do for a recording that the recorder otherwise offers, told to the user:
// the pointer drawn into the pictures (no cursor effects), shortcuts that need the focus.
QStringList desktopRecordingNotes(bool pointerDrawnIntoPictures, bool shortcutsNeedFocus);

class RecorderScreenModel : public QObject {
    Q_OBJECT
public:
    static constexpr double compactWidth = 620.0;
    static constexpr double compactHeight = 78.0;

    // What the screen works with; the application passes the shared objects and the screen's own models.
    struct Parts {
        AppState& appState;
        RecordingSessionControl& session;
        AppSettingsStore& settings;
        RecordingPermissions& permissions;
        CaptureSourceListModel& sources;
        MicrophoneDeviceListModel& microphones;
        CameraDeviceListModel& cameras;
        CameraPreviewController& cameraPreview;
        AreaSelectionController& areaSelection;
        NotificationCenter& notifications;
        // Where the pointer is and which screens there are; unset, this session's own.
        std::function<QPoint()> pointer;
        std::function<std::vector<AreaOverlayScreen>()> screens;
        std::function<void(const std::filesystem::path&)> reveal; // shows a package in the file manager
        // Plugging and unplugging of cameras and microphones; none: only activation refreshes the lists.
        CaptureDeviceWatcher* deviceWatcher = nullptr;
        // desktopRecordingNotes of this desktop, shown beside the record control.
        QStringList desktopNotes = {};
    };

    explicit RecorderScreenModel(Parts parts, QObject* parent = nullptr);
    const Parts& parts() const { return m_parts; }

    const RecordingInputOptions& inputOptions() const { return m_inputOptions; }
    void setInputOptions(const RecordingInputOptions& options);
    bool cameraEnabled() const { return m_cameraEnabled; }
    void setCameraEnabled(bool enabled);
    const std::optional<std::filesystem::path>& recentProjectURL() const { return m_recentProjectURL; }
    bool didLoadInputPreferences() const { return m_didLoadInputPreferences; }
    CaptureSourceKind sourceKind() const { return m_sourceKind; }
    void setSourceKind(CaptureSourceKind kind);
    std::optional<CaptureSourceKind> compactSourcePickerKind() const { return m_compactSourcePickerKind; }
    void setCompactSourcePickerKind(std::optional<CaptureSourceKind> kind);

    // The inputs handed to a recording: the microphone list's choice, and the camera list's choice only
    // while the camera is on.
    RecordingInputOptions effectiveInputOptions() const;

    // When the screen is shown: permissions, the newest project, a waiting request, and (once) the
    // remembered inputs followed by both device lists.
    void prepareOnAppear();
    void handlePendingRecordingRequest();
    void refreshPermissionsAndDevices();
    void refreshDevices();

    // Why the chosen kind of source gives nothing to record right now, in a sentence to show.
    QString missingSourceReason() const;

    QCoro::Task<> recordPreferredDisplay();
    void recordSelectedArea(std::optional<AreaSource> area);
    QCoro::Task<> reloadSourcesIfIdle();
    std::optional<DisplaySource> currentPreferredDisplay() const;

    // The record control's settings for a presentation; the layouts build their control from it and pass
    // it again on configurationChanged.
    RecordControlView::Configuration recordControlConfiguration(std::optional<CaptureSource> source,
                                                               RecordControlView::Presentation presentation);
    // Lets the camera go just before a recording takes it.
    void stopCameraPreview();
    void handleRecordingFinished(const std::filesystem::path& package, const std::optional<RecordingCompletionReport>& report);

    void setPresentation(RecorderPresentation presentation);
    void returnToFullRecorder();
    // The navigation rail: back to the open project, to the projects or to the settings; the recorder
    // is already shown.
    void handleRailSelection(RailDestination destination);

signals:
    void inputOptionsChanged();
    void cameraEnabledChanged();
    void sourceKindChanged();
    void compactSourcePickerKindChanged();
    // The last recording, read as the screen appears and when a recording made from it finishes.
    void recentProjectURLChanged();
    // Something the record control is configured with changed.
    void configurationChanged();

private:
    void persistRememberedInputs();
    void restoreRememberedMicrophone();
    void restoreRememberedCamera();
    template <class DeviceList>
    void restoreRemembered(DeviceList& list, std::vector<std::string>& shownIDs, const std::optional<std::string>& remembered);
    void handleSessionStateChange();
    void followSelectionKind();
    void readRecentProject();

    Parts m_parts;
    RecordingInputOptions m_inputOptions;
    bool m_cameraEnabled = false;
    std::optional<std::filesystem::path> m_recentProjectURL;
    bool m_didLoadInputPreferences = false;
    CaptureSourceKind m_sourceKind = CaptureSourceKind::display;
    bool m_kindFollowsSelection = true;
    std::optional<CaptureSourceKind> m_compactSourcePickerKind;
    std::vector<std::string> m_microphoneIDs;
    std::vector<std::string> m_cameraIDs;
};

} // namespace pal
