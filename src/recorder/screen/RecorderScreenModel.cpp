#include "recorder/screen/RecorderScreenModel.h"

#include "appstate/AppNotifications.h"
#include "appstate/AppSettingsStore.h"
#include "appstate/RecentProjectsModel.h"
#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/screen/CaptureDeviceWatcher.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace pal {

std::optional<DisplaySource> preferredDisplay(QPoint pointer, const std::vector<AreaOverlayScreen>& screens,
                                              const std::vector<DisplaySource>& displays,
                                              const std::optional<CaptureSource>& selection)
{
    const auto under = std::ranges::find_if(screens, [&](const AreaOverlayScreen& s) { return s.geometry.contains(pointer); });
    if (under != screens.end() && under->displayID) {
        const auto found = std::ranges::find_if(displays, [&](const DisplaySource& d) { return d.id == *under->displayID; });
        if (found != displays.end())
            return *found;
    }
    if (selection && selection->kind() == CaptureSourceKind::display) {
        const auto& selected = std::get<DisplaySource>(selection->value);
        if (std::ranges::find(displays, selected) != displays.end())
            return selected;
    }
    if (displays.empty())
        return std::nullopt;
    return displays.front();
}

QString countdownNote(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("Recording starts immediately.");
    return QStringLiteral("Recording starts after a ") + QString::number(seconds) + QStringLiteral("-second countdown.");
}

QStringList desktopRecordingNotes(bool pointerDrawnIntoPictures, bool shortcutsNeedFocus)
{
    QStringList notes;
    if (pointerDrawnIntoPictures)
        notes << QStringLiteral("This desktop draws the pointer into the recording, so cursor effects won't be available "
                                "for it in the editor.");
    if (shortcutsNeedFocus)
        notes << QStringLiteral("On this desktop the recording shortcuts work only while Pallastrome has the focus; the "
                                "tray menu and the recording indicator work from anywhere.");
    return notes;
}

namespace {

template <class Devices>
std::vector<std::string> identifiers(const Devices& devices)
{
    std::vector<std::string> ids;
    for (const auto& device : devices)
        ids.push_back(device.id);
    return ids;
}

} // namespace

RecorderScreenModel::RecorderScreenModel(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts))
{
    connect(&m_parts.appState, &AppState::pendingRecordingRequestChanged, this,
            &RecorderScreenModel::handlePendingRecordingRequest);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshPermissionsAndDevices();
        });
    // A microphone or camera that comes or goes also changes whether one may be switched on.
    if (m_parts.deviceWatcher)
        connect(m_parts.deviceWatcher, &CaptureDeviceWatcher::devicesChanged, this, [this] {
            m_parts.permissions.refreshCaptureDevices();
            refreshDevices();
        });
    connect(this, &RecorderScreenModel::inputOptionsChanged, this, &RecorderScreenModel::persistRememberedInputs);
    connect(this, &RecorderScreenModel::cameraEnabledChanged, this, &RecorderScreenModel::persistRememberedInputs);
    connect(&m_parts.microphones, &MicrophoneDeviceListModel::selectedDeviceIDChanged, this,
            &RecorderScreenModel::persistRememberedInputs);
    connect(&m_parts.cameras, &CameraDeviceListModel::selectedDeviceIDChanged, this,
            &RecorderScreenModel::persistRememberedInputs);
    connect(&m_parts.microphones, &MicrophoneDeviceListModel::devicesChanged, this,
            &RecorderScreenModel::restoreRememberedMicrophone);
    connect(&m_parts.cameras, &CameraDeviceListModel::devicesChanged, this, &RecorderScreenModel::restoreRememberedCamera);
    connect(&m_parts.session, &RecordingSessionControl::stateChanged, this, &RecorderScreenModel::handleSessionStateChange);
    // Until the user picks a kind, the kind is that of the selection (a remembered window opens on the
    // Window tile): the stage shows the selection only when it is of the kind on show.
    followSelectionKind();
    connect(&m_parts.sources, &CaptureSourceListModel::selectionChanged, this, &RecorderScreenModel::followSelectionKind);

    for (auto changed : {&RecorderScreenModel::inputOptionsChanged, &RecorderScreenModel::cameraEnabledChanged})
        connect(this, changed, this, &RecorderScreenModel::configurationChanged);
    connect(&m_parts.microphones, &MicrophoneDeviceListModel::selectedDeviceIDChanged, this,
            &RecorderScreenModel::configurationChanged);
    connect(&m_parts.cameras, &CameraDeviceListModel::selectedDeviceIDChanged, this,
            &RecorderScreenModel::configurationChanged);
    for (auto changed : {&AppSettingsStore::recordingFrameRateChanged, &AppSettingsStore::countdownSecondsChanged,
                         &AppSettingsStore::recordingDirectoryChanged,
                         &AppSettingsStore::hidesDesktopIconsWhileRecordingChanged})
        connect(&m_parts.settings, changed, this, &RecorderScreenModel::configurationChanged);
}

void RecorderScreenModel::setInputOptions(const RecordingInputOptions& options)
{
    if (options == m_inputOptions)
        return;
    m_inputOptions = options;
    emit inputOptionsChanged();
}

void RecorderScreenModel::setCameraEnabled(bool enabled)
{
    if (enabled == m_cameraEnabled)
        return;
    m_cameraEnabled = enabled;
    emit cameraEnabledChanged();
}

void RecorderScreenModel::setSourceKind(CaptureSourceKind kind)
{
    m_kindFollowsSelection = false;
    if (kind == m_sourceKind)
        return;
    m_sourceKind = kind;
    emit sourceKindChanged();
}

void RecorderScreenModel::followSelectionKind()
{
    const std::optional<CaptureSource>& selection = m_parts.sources.selection();
    if (!m_kindFollowsSelection || !selection || selection->kind() == m_sourceKind)
        return;
    m_sourceKind = selection->kind();
    emit sourceKindChanged();
}

void RecorderScreenModel::setCompactSourcePickerKind(std::optional<CaptureSourceKind> kind)
{
    if (kind == m_compactSourcePickerKind)
        return;
    m_compactSourcePickerKind = kind;
    emit compactSourcePickerKindChanged();
}

RecordingInputOptions RecorderScreenModel::effectiveInputOptions() const
{
    RecordingInputOptions options = m_inputOptions;
    options.microphoneDeviceID = m_parts.microphones.selectedDeviceID();
    options.cameraDeviceID = m_cameraEnabled ? m_parts.cameras.selectedDeviceID() : std::nullopt;
    return options;
}

void RecorderScreenModel::prepareOnAppear()
{
    m_parts.permissions.refresh();
    readRecentProject();
    handlePendingRecordingRequest();
    if (m_didLoadInputPreferences)
        return;
    const AppSettingsStore& settings = m_parts.settings;
    const bool remember = settings.remembersInputs();
    RecordingInputOptions options;
    options.systemAudio = remember && settings.rememberedSystemAudio();
    options.microphone = remember && settings.rememberedMicrophone();
    options.microphoneDeviceID = remember ? settings.rememberedMicrophoneDeviceID() : std::nullopt;
    options.keyboardEvents = remember && settings.rememberedKeyboardEvents();
    setInputOptions(options);
    setCameraEnabled(remember && settings.rememberedCamera());
    // The remembered devices are chosen when the lists arrive, not here.
    m_parts.microphones.refresh();
    m_parts.cameras.refresh();
    m_didLoadInputPreferences = true;
}

void RecorderScreenModel::handlePendingRecordingRequest()
{
    const std::optional<CaptureSourceKind> kind = m_parts.appState.pendingRecordingRequest();
    if (!kind)
        return;
    // Consumed exactly once, whether or not a recording can start.
    m_parts.appState.setPendingRecordingRequest(std::nullopt);
    setSourceKind(*kind);
    if (!m_parts.session.state().is<RecordingLifecycleState::Idle>() ||
        m_parts.permissions.screenRecording() != PermissionStatus::granted)
        return;
    switch (*kind) {
    case CaptureSourceKind::display: (void)recordPreferredDisplay(); break;
    case CaptureSourceKind::area: {
        QPointer<RecorderScreenModel> self(this);
        m_parts.areaSelection.beginSelection([self](std::optional<AreaSource> area) {
            if (self)
                self->recordSelectedArea(std::move(area));
        });
        break;
    }
    case CaptureSourceKind::window:
    case CaptureSourceKind::iosDevice:
        if (m_parts.appState.recorderPresentation() == RecorderPresentation::compact)
            setCompactSourcePickerKind(*kind);
        (void)reloadSourcesIfIdle();
        break;
    }
}

void RecorderScreenModel::refreshPermissionsAndDevices()
{
    m_parts.permissions.refresh();
    refreshDevices();
}

void RecorderScreenModel::refreshDevices()
{
    m_parts.microphones.refresh();
    m_parts.cameras.refresh();
}

std::optional<DisplaySource> RecorderScreenModel::currentPreferredDisplay() const
{
    return preferredDisplay(m_parts.pointer ? m_parts.pointer() : QCursor::pos(),
                            m_parts.screens ? m_parts.screens() : currentAreaOverlayScreens(),
                            m_parts.sources.displays(), m_parts.sources.selection());
}

QCoro::Task<> RecorderScreenModel::recordPreferredDisplay()
{
    // The models are kept by reference for the steps after the listing, as the screen may be gone by then.
    CaptureSourceListModel& sources = m_parts.sources;
    NotificationCenter& notifications = m_parts.notifications;
    QPointer<RecorderScreenModel> self(this);
    if (sources.loadState().kind != CaptureSourceLoadState::Kind::loaded)
        co_await sources.refresh();
    if (!self)
        co_return;
    const std::optional<DisplaySource> display = self->currentPreferredDisplay();
    if (!display)
        co_return;
    const CaptureSource source{*display};
    sources.setSelection(source);
    notifications.post(AppNotifications::toggleRecordingRequested, toggleRequestUserInfo(source));
}

void RecorderScreenModel::recordSelectedArea(std::optional<AreaSource> area)
{
    if (!area)
        return;
    const CaptureSource source{*area};
    m_parts.sources.setSelection(source);
    m_parts.notifications.post(AppNotifications::toggleRecordingRequested, toggleRequestUserInfo(source));
}

QCoro::Task<> RecorderScreenModel::reloadSourcesIfIdle()
{
    CaptureSourceListModel& sources = m_parts.sources;
    if (sources.loadState().kind == CaptureSourceLoadState::Kind::idle)
        co_await sources.refresh();
}

RecordControlView::Configuration RecorderScreenModel::recordControlConfiguration(std::optional<CaptureSource> source,
                                                                                RecordControlView::Presentation presentation)
{
    RecordControlView::Configuration configuration;
    configuration.source = std::move(source);
    configuration.presentation = presentation;
    configuration.inputs = effectiveInputOptions();
    configuration.frameRate = m_parts.settings.recordingFrameRate();
    configuration.countdownSeconds = m_parts.settings.countdownSeconds();
    configuration.recordingsDirectory = m_parts.settings.recordingDirectory();
    configuration.hidesDesktopIcons = m_parts.settings.hidesDesktopIconsWhileRecording();
    QPointer<RecorderScreenModel> self(this);
    configuration.beforeStart = [self] {
        if (self)
            self->stopCameraPreview();
    };
    configuration.onFinished = [self](const std::filesystem::path& package, const std::optional<RecordingCompletionReport>& report) {
        if (self)
            self->handleRecordingFinished(package, report);
    };
    configuration.reveal = m_parts.reveal;
    return configuration;
}

void RecorderScreenModel::stopCameraPreview()
{
    m_parts.cameraPreview.stop();
}

void RecorderScreenModel::readRecentProject()
{
    if (auto recent = m_parts.appState.recentProjects().mostRecentPackageURL(); recent != m_recentProjectURL) {
        m_recentProjectURL = std::move(recent);
        emit recentProjectURLChanged();
    }
}

void RecorderScreenModel::handleRecordingFinished(const std::filesystem::path& package,
                                                  const std::optional<RecordingCompletionReport>& report)
{
    RecentProjectsModel& recent = m_parts.appState.recentProjects();
    (void)recent.store().record(package);
    recent.reload();
    // The window came back before the recording was listed; the reopen offer is this recording now,
    // not the one before it.
    readRecentProject();
    if (m_parts.settings.postRecordingDestination() == PostRecordingDestination::editor)
        m_parts.appState.openEditor(package, report);
    else
        m_parts.appState.showQuickExport(package, report);
}

void RecorderScreenModel::setPresentation(RecorderPresentation presentation)
{
    m_parts.appState.setRecorderPresentation(presentation);
    m_parts.appState.setScreen(RecorderScreen{});
}

void RecorderScreenModel::returnToFullRecorder()
{
    setCompactSourcePickerKind(std::nullopt);
    setPresentation(RecorderPresentation::full);
}

void RecorderScreenModel::handleRailSelection(RailDestination destination)
{
    AppState& appState = m_parts.appState;
    switch (destination) {
    case RailDestination::editor:
        if (const auto package = appState.openEditorPackageURL())
            appState.openEditor(*package, std::nullopt);
        break;
    case RailDestination::record: break;
    case RailDestination::projects: appState.setScreen(ProjectsScreen{}); break;
    case RailDestination::settings:
        appState.setPendingSettingsCategory(std::nullopt);
        appState.setScreen(SettingsScreen{});
        break;
    }
}

void RecorderScreenModel::persistRememberedInputs()
{
    if (!m_didLoadInputPreferences)
        return;
    (void)m_parts.settings.saveRememberedInputs(effectiveInputOptions(), m_cameraEnabled, m_parts.cameras.selectedDeviceID());
}

void RecorderScreenModel::restoreRememberedMicrophone()
{
    restoreRemembered(m_parts.microphones, m_microphoneIDs, m_parts.settings.rememberedMicrophoneDeviceID());
}

void RecorderScreenModel::restoreRememberedCamera()
{
    restoreRemembered(m_parts.cameras, m_cameraIDs, m_parts.settings.rememberedCameraDeviceID());
}

template <class DeviceList>
void RecorderScreenModel::restoreRemembered(DeviceList& list, std::vector<std::string>& shownIDs,
                                           const std::optional<std::string>& remembered)
{
    // Only when the listed devices change, not on every refresh.
    std::vector<std::string> ids = identifiers(list.devices());
    if (ids == shownIDs)
        return;
    shownIDs = std::move(ids);
    if (m_parts.settings.remembersInputs() && remembered && std::ranges::find(shownIDs, *remembered) != shownIDs.end())
        list.setSelectedDeviceID(*remembered);
}

void RecorderScreenModel::handleSessionStateChange()
{
    if (!m_parts.session.state().is<RecordingLifecycleState::Failed>())
        return;
    // What was chosen may be what failed (a window closed before the start): a fresh listing drops
    // what is gone, so neither the list nor the next start offers it again.
    if (m_parts.sources.loadState().kind != CaptureSourceLoadState::Kind::loading)
        (void)m_parts.sources.refresh();
    if (m_parts.appState.recorderPresentation() == RecorderPresentation::compact)
        setPresentation(RecorderPresentation::full);
}

QString RecorderScreenModel::missingSourceReason() const
{
    const CaptureSourceListModel& sources = m_parts.sources;
    if (sources.loadState().kind == CaptureSourceLoadState::Kind::failed)
        return sources.loadState().message;
    switch (m_sourceKind) {
    case CaptureSourceKind::display: return QStringLiteral("No display to record was found.");
    case CaptureSourceKind::window:
        return sources.windows().empty() ? QStringLiteral("There's no window to record. Open one, then choose it.")
                                         : QStringLiteral("Choose a window to record.");
    case CaptureSourceKind::area: return QStringLiteral("Choose an area of the screen to record.");
    case CaptureSourceKind::iosDevice: return QStringLiteral("Connect an iPhone or iPad with a cable, then choose it.");
    }
    return {};
}

} // namespace pal
