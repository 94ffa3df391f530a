#include "capture/sources/RecordingPermissions.h"

#include "platform/audio/PulseSources.h"
#include "platform/capture/PermissionProbes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>

namespace pal {

QString permissionTitle(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("Screen Recording");
    case PermissionKind::microphone: return QStringLiteral("Microphone");
    case PermissionKind::camera: return QStringLiteral("Camera");
    case PermissionKind::inputMonitoring: return QStringLiteral("Input Monitoring");
    }
    return {};
}

QString permissionSymbolName(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("rectangle.inset.filled");
    case PermissionKind::microphone: return QStringLiteral("mic.fill");
    case PermissionKind::camera: return QStringLiteral("video.fill");
    case PermissionKind::inputMonitoring: return QStringLiteral("keyboard");
    }
    return {};
}

QString permissionExplanation(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording:
        return QStringLiteral("Required to capture your screen. On Wayland the desktop asks which screen or window to "
                              "share when a recording starts.");
    case PermissionKind::microphone: return QStringLiteral("Required to record narration audio.");
    case PermissionKind::camera: return QStringLiteral("Required for the optional webcam overlay.");
    case PermissionKind::inputMonitoring:
        return QStringLiteral("Optional. Allows shortcut labels and key-click sounds in the editor. Pallastrome only "
                              "observes keys while you record; it never sends or changes keystrokes.");
    }
    return {};
}

PermissionProbes PermissionProbes::system()
{
    // The probes share the reasons of their last answers.
    auto reasons = std::make_shared<std::map<PermissionKind, QString>>();
    const auto remember = [reasons](PermissionKind kind, const std::expected<void, std::string>& answer) {
        (*reasons)[kind] = answer ? QString() : QString::fromStdString(answer.error());
        return answer.has_value();
    };
    const auto probeCapture = [remember](PermissionKind kind) {
        return remember(kind, kind == PermissionKind::microphone ? probeMicrophone() : probeCamera());
    };
    PermissionProbes probes;
    probes.screenRecording = [remember] { return remember(PermissionKind::screenRecording, probeScreenCapture()); };
    probes.captureAuthorization = [probeCapture](PermissionKind kind) {
        return probeCapture(kind) ? PermissionStatus::granted : PermissionStatus::denied;
    };
    probes.requestAccess = probeCapture;
    probes.inputMonitoring = [remember] { return remember(PermissionKind::inputMonitoring, probeInputMonitoring()); };
    probes.reason = [reasons](PermissionKind kind) { return reasons->contains(kind) ? reasons->at(kind) : QString(); };
    probes.unavailable = [](PermissionKind kind) { return kind == PermissionKind::inputMonitoring && isWaylandSession(); };
    return probes;
}

RecordingPermissions::RecordingPermissions(PermissionProbes probes, QObject* parent)
    : QObject(parent)
    , m_probes(std::move(probes))
{
}

QString RecordingPermissions::reason(PermissionKind kind) const
{
    if (status(kind) != PermissionStatus::denied || !m_probes.reason)
        return {};
    return m_probes.reason(kind);
}

bool RecordingPermissions::isUnavailable(PermissionKind kind) const
{
    return m_probes.unavailable && m_probes.unavailable(kind);
}

void RecordingPermissions::set(PermissionKind kind, PermissionStatus status)
{
    m_statuses[std::size_t(kind)] = status;
    emit statusChanged(kind);
}

void RecordingPermissions::refresh()
{
    const auto granted = [](bool yes) { return yes ? PermissionStatus::granted : PermissionStatus::denied; };
    set(PermissionKind::screenRecording, granted(m_probes.screenRecording()));
    refreshCaptureDevices();
    set(PermissionKind::inputMonitoring, granted(m_probes.inputMonitoring()));
}

void RecordingPermissions::refreshCaptureDevices()
{
    set(PermissionKind::microphone, m_probes.captureAuthorization(PermissionKind::microphone));
    set(PermissionKind::camera, m_probes.captureAuthorization(PermissionKind::camera));
}

void RecordingPermissions::request(PermissionKind kind)
{
    const auto granted = [](bool yes) { return yes ? PermissionStatus::granted : PermissionStatus::denied; };
    switch (kind) {
    case PermissionKind::screenRecording: set(kind, granted(m_probes.screenRecording())); break;
    case PermissionKind::microphone:
    case PermissionKind::camera: set(kind, granted(m_probes.requestAccess(kind))); break;
    case PermissionKind::inputMonitoring: set(kind, granted(m_probes.inputMonitoring())); break;
    }
}

bool RecordingPermissions::openSystemSettings(PermissionKind kind)
{
    // Fixed programs and arguments, tried in order; nothing from outside reaches the command line.
    struct Candidate {
        const char* program;
        QStringList arguments;
    };
    std::vector<Candidate> candidates;
    switch (kind) {
    case PermissionKind::microphone:
        candidates = {{"pavucontrol", {"--tab=4"}}, {"gnome-control-center", {"sound"}}, {"systemsettings", {"kcm_pulseaudio"}}};
        break;
    case PermissionKind::camera: candidates = {{"gnome-control-center", {"privacy"}}}; break;
    case PermissionKind::screenRecording:
    case PermissionKind::inputMonitoring: candidates = {{"gnome-control-center", {"privacy"}}}; break;
    }
    for (const auto& candidate : candidates) {
        const auto program = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (!program.isEmpty() && QProcess::startDetached(program, candidate.arguments))
            return true;
    }
    return false;
}

} // namespace pal
