#include "recorder/layout/CompactInputToggles.h"

#include "capture/engines/CameraDeviceList.h"
#include "recorder/layout/CompactButtons.h"

#include <QHBoxLayout>

namespace pal {

QString compactInputSymbol(CompactInput input)
{
    switch (input) {
    case CompactInput::systemAudio: return QStringLiteral("waveform");
    case CompactInput::microphone: return QStringLiteral("mic.fill");
    case CompactInput::keyboardActivity: return QStringLiteral("keyboard");
    case CompactInput::camera: return QStringLiteral("video.fill");
    }
    return {};
}

QString compactInputTitle(CompactInput input)
{
    switch (input) {
    case CompactInput::systemAudio: return QStringLiteral("System Audio");
    case CompactInput::microphone: return QStringLiteral("Microphone");
    case CompactInput::keyboardActivity: return QStringLiteral("Keyboard Activity");
    case CompactInput::camera: return QStringLiteral("Camera");
    }
    return {};
}

std::optional<PermissionKind> compactInputPermission(CompactInput input)
{
    switch (input) {
    case CompactInput::systemAudio: return std::nullopt;
    case CompactInput::microphone: return PermissionKind::microphone;
    case CompactInput::keyboardActivity: return PermissionKind::inputMonitoring;
    case CompactInput::camera: return PermissionKind::camera;
    }
    return std::nullopt;
}

namespace {

CompactToggleOutcome sendToSettings(PermissionKind kind, const SettingsOpener& openSettings)
{
    return openSettings && openSettings(kind) ? CompactToggleOutcome::settingsOpened : CompactToggleOutcome::needsExplanation;
}

bool cameraUsable(const RecordingPermissions& permissions, const CameraDeviceListModel& cameras)
{
    return permissions.camera() == PermissionStatus::granted && cameras.selectedDeviceID().has_value();
}

} // namespace

CompactToggleOutcome pressCompactInput(CompactInput input, CompactInputChoices& choices, RecordingPermissions& permissions,
                                       CameraDeviceListModel& cameras, const SettingsOpener& openSettings)
{
    RecordingInputOptions& options = choices.options;
    switch (input) {
    case CompactInput::systemAudio:
        options.systemAudio = !options.systemAudio;
        return CompactToggleOutcome::toggled;

    case CompactInput::microphone:
        switch (permissions.microphone()) {
        case PermissionStatus::granted: options.microphone = !options.microphone; return CompactToggleOutcome::toggled;
        case PermissionStatus::denied: return sendToSettings(PermissionKind::microphone, openSettings);
        case PermissionStatus::notDetermined:
            permissions.request(PermissionKind::microphone);
            options.microphone = permissions.microphone() == PermissionStatus::granted;
            return CompactToggleOutcome::toggled;
        }
        break;

    case CompactInput::keyboardActivity:
        if (permissions.isUnavailable(PermissionKind::inputMonitoring))
            return CompactToggleOutcome::needsExplanation; // no setting anywhere can allow it
        switch (permissions.inputMonitoring()) {
        case PermissionStatus::granted:
            options.keyboardEvents = !options.keyboardEvents;
            return CompactToggleOutcome::toggled;
        case PermissionStatus::notDetermined:
            permissions.request(PermissionKind::inputMonitoring);
            options.keyboardEvents = permissions.inputMonitoring() == PermissionStatus::granted;
            return CompactToggleOutcome::toggled;
        case PermissionStatus::denied:
            // Look again first; only a second refusal sends the user away. The input stays off either
            // way: once allowed, the next press switches it on.
            permissions.request(PermissionKind::inputMonitoring);
            if (permissions.inputMonitoring() == PermissionStatus::granted)
                return CompactToggleOutcome::toggled;
            return sendToSettings(PermissionKind::inputMonitoring, openSettings);
        }
        break;

    case CompactInput::camera:
        switch (permissions.camera()) {
        case PermissionStatus::granted:
            cameras.refresh();
            choices.cameraEnabled = !choices.cameraEnabled;
            if (!cameras.selectedDeviceID())
                choices.cameraEnabled = false;
            return CompactToggleOutcome::toggled;
        case PermissionStatus::denied: return sendToSettings(PermissionKind::camera, openSettings);
        case PermissionStatus::notDetermined:
            permissions.request(PermissionKind::camera);
            cameras.refresh();
            choices.cameraEnabled = cameraUsable(permissions, cameras);
            return CompactToggleOutcome::toggled;
        }
        break;
    }
    return CompactToggleOutcome::toggled;
}

QString compactInputRefusal(CompactInput input, const RecordingPermissions& permissions)
{
    const auto kind = compactInputPermission(input);
    if (!kind)
        return {};
    const QString text = compactInputTitle(input) + QStringLiteral(" isn't available.");
    // A known cause (nothing plugged in, a device node only a group may open) is the whole answer:
    // no setting of the desktop changes it. Only an unexplained refusal points to the settings.
    if (const QString reason = permissions.reason(*kind); !reason.isEmpty())
        return text + QLatin1Char(' ') + reason;
    if (permissions.isUnavailable(*kind))
        return text;
    return text + QStringLiteral(" Allow it in your desktop's settings, then try again.");
}

CompactInputToggles::CompactInputToggles(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const CompactInput input : allCompactInputs) {
        auto* button = new CompactInputButton(compactInputSymbol(input), compactInputTitle(input), false,
                                              compactInputPermission(input) ? PermissionStatus::notDetermined
                                                                            : PermissionStatus::granted);
        m_buttons[std::size_t(input)] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QAbstractButton::clicked, this, [this, input] { emit pressed(input); });
    }
}

void CompactInputToggles::setChoices(const CompactInputChoices& choices)
{
    button(CompactInput::systemAudio)->setOn(choices.options.systemAudio);
    button(CompactInput::microphone)->setOn(choices.options.microphone);
    button(CompactInput::keyboardActivity)->setOn(choices.options.keyboardEvents);
    button(CompactInput::camera)->setOn(choices.cameraEnabled);
}

void CompactInputToggles::setPermissions(const RecordingPermissions& permissions)
{
    for (const CompactInput input : allCompactInputs)
        if (const auto kind = compactInputPermission(input)) {
            button(input)->setPermissionStatus(permissions.status(*kind));
            // Pressing explains why; the tip says it before.
            if (permissions.isUnavailable(*kind))
                button(input)->setToolTip(compactInputRefusal(input, permissions));
        }
}

} // namespace pal
