#include "recorder/inputs/InputOptionsRules.h"

#include "recorder/inputs/InputCards.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"

#include <algorithm>
#include <unistd.h>

namespace pal {

std::vector<AudioApplication> runningApplications(const std::vector<PulseAudioClient>& clients, long long ownProcessID)
{
    std::vector<AudioApplication> applications;
    for (const PulseAudioClient& client : clients) {
        if (client.processID == ownProcessID)
            continue;
        AudioApplication application;
        if (!client.binary.empty())
            application.bundleID = client.binary;
        else if (!client.name.empty())
            application.bundleID = client.name;
        if (!client.name.empty())
            application.name = client.name;
        const bool listed = application.bundleID && std::ranges::any_of(applications, [&](const AudioApplication& a) {
                                return a.bundleID == application.bundleID;
                            });
        if (!listed)
            applications.push_back(std::move(application));
    }
    std::ranges::stable_sort(applications, [](const AudioApplication& a, const AudioApplication& b) {
        return a.name.value_or("") < b.name.value_or("");
    });
    return applications;
}

std::vector<AudioApplication> playingAudioApplications()
{
    const auto clients = queryPulsePlayingClients();
    if (!clients)
        return {};
    return runningApplications(*clients, ::getpid());
}

QString applicationSummary(const std::set<std::string>& chosen)
{
    if (chosen.empty())
        return QStringLiteral("All applications");
    return QString::number(chosen.size()) + QStringLiteral(" application(s)");
}

QString applicationMenuLabel(const AudioApplication& application, const std::set<std::string>& chosen)
{
    const bool checked = application.bundleID && chosen.contains(*application.bundleID);
    QString name = QStringLiteral("Application");
    if (application.name)
        name = QString::fromStdString(*application.name);
    else if (application.bundleID)
        name = QString::fromStdString(*application.bundleID);
    return (checked ? QStringLiteral("\u2713 ") : QString()) + name;
}

void toggleApplication(RecordingInputOptions& options, const AudioApplication& application)
{
    if (!application.bundleID)
        return;
    auto& chosen = options.selectedAudioApplicationBundleIDs;
    if (!chosen.erase(*application.bundleID))
        chosen.insert(*application.bundleID);
}

QString microphoneMenuTitle(const MicrophoneDeviceListModel& devices)
{
    return chosenDeviceName(devices.devices(), devices.selectedDeviceID(), QStringLiteral("Choose a microphone"));
}

void requestMicrophone(RecordingPermissions& permissions, RecordingInputOptions& options)
{
    permissions.request(PermissionKind::microphone);
    options.microphone = permissions.microphone() == PermissionStatus::granted;
}

void requestKeyboardActivity(RecordingPermissions& permissions, RecordingInputOptions& options,
                             const std::function<void(PermissionKind)>& openSettings)
{
    permissions.request(PermissionKind::inputMonitoring);
    options.keyboardEvents = permissions.inputMonitoring() == PermissionStatus::granted;
    if (!options.keyboardEvents && openSettings)
        openSettings(PermissionKind::inputMonitoring);
}

} // namespace pal
