#include "app/shell/ShellServices.h"

#include "appstate/PreviewPerformanceSettings.h"
#include "recording/RecordingsFolder.h"
#include "capture/engines/MicrophoneCapture.h"
#include "export/ExportSettingsStore.h"
#include "recorder/RecordingSessionControl.h"
#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingCoordinator.h"
#include "recording/RecordingFinalizationWorker.h"
#include "recording/RecordingRecoveryService.h"
#include "settings/ExportSettingsStoreChoices.h"

#include <QGuiApplication>
#include <QScreen>

namespace pal {

ShellServices::ShellServices(const std::filesystem::path& settingsFile, NotificationCenter& center,
                             const CoordinatorFactory& makeCoordinator)
    : notifications(center)
    , defaults(settingsFile, center)
    , appSettings(defaults, defaultRecordingsDirectory())
    , recentProjects(RecentProjectStore(defaults, center))
    , appState(recentProjects, appSettings.usesCompactRecorderByDefault())
    , shortcuts(defaults)
    , updates(makeUpdateChecker())
    , coordinator(makeCoordinator())
    , session(std::make_unique<CoordinatorSessionControl>(*coordinator))
{
    launchAtLogin.refresh();
    // A recording stopped or paused with its shortcut doesn't show that press.
    coordinator->setOwnShortcuts([this] { return hotKeys.registeredCombinations(); });
}

ShellServices::~ShellServices()
{
    // The session forwards the coordinator's signals: it goes first.
    session.reset();
    coordinator.reset();
}

std::unique_ptr<RecordingCoordinator> ShellServices::makeDefaultCoordinator()
{
    // The recovery service lives for the whole process; the coordinator only borrows it.
    std::shared_ptr<RecordingRecovering> recovery(&RecordingRecoveryService::shared(), [](RecordingRecovering*) {});
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double pixelRatio = screen ? screen->devicePixelRatio() : 1.0;
    auto services = defaultRecordingServices(std::make_shared<RecordingFinalizationWorker>(), std::move(recovery), pixelRatio);
    return makeRecordingCoordinator([] { return std::make_shared<MicrophoneCapture>(); }, std::move(services));
}

PreviewPerformanceSettingsStore& ShellServices::previewPerformance()
{
    if (!m_previewPerformance)
        m_previewPerformance = std::make_unique<PreviewPerformanceSettingsStore>(defaults);
    return *m_previewPerformance;
}

ExportSettingsStore& ShellServices::exportSettings()
{
    if (!m_exportSettings)
        m_exportSettings = std::make_unique<ExportSettingsStore>(defaults);
    return *m_exportSettings;
}

ExportSettingsStoreChoices& ShellServices::exportChoices()
{
    if (!m_exportChoices)
        m_exportChoices = std::make_unique<ExportSettingsStoreChoices>(exportSettings());
    return *m_exportChoices;
}

} // namespace pal
