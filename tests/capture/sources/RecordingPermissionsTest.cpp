#include "capture/sources/RecordingPermissions.h"
#include "platform/audio/PulseSources.h"
#include "platform/capture/PermissionProbes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace pal {
namespace {

TEST(RecordingPermissions, StartUndeterminedAndRequestsTouchOnlyTheirKind)
{
    int screenCalls = 0;
    PermissionProbes probes;
    probes.screenRecording = [&] { ++screenCalls; return false; };
    probes.captureAuthorization = [](PermissionKind kind) {
        return kind == PermissionKind::microphone ? PermissionStatus::notDetermined : PermissionStatus::granted;
    };
    probes.requestAccess = [](PermissionKind) { return true; };
    probes.inputMonitoring = [] { return true; };
    RecordingPermissions permissions(probes);
    for (const auto kind : allPermissionKinds)
        EXPECT_EQ(permissions.status(kind), PermissionStatus::notDetermined);
    EXPECT_EQ(screenCalls, 0);

    permissions.refresh();
    EXPECT_EQ(permissions.screenRecording(), PermissionStatus::denied);
    EXPECT_EQ(permissions.microphone(), PermissionStatus::notDetermined);
    EXPECT_EQ(permissions.camera(), PermissionStatus::granted);
    EXPECT_EQ(permissions.inputMonitoring(), PermissionStatus::granted);

    std::vector<PermissionKind> changed;
    QObject::connect(&permissions, &RecordingPermissions::statusChanged, [&](PermissionKind k) { changed.push_back(k); });
    permissions.request(PermissionKind::microphone);
    EXPECT_EQ(permissions.microphone(), PermissionStatus::granted);
    EXPECT_EQ(changed, std::vector<PermissionKind>{PermissionKind::microphone});
    permissions.request(PermissionKind::screenRecording);
    EXPECT_EQ(permissions.screenRecording(), PermissionStatus::denied);
    EXPECT_EQ(enumFromRawValue<PermissionKind>("Camera"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<PermissionKind>("camera"), PermissionKind::camera);
}

// Runs fn in a child that has dropped to an unprivileged user; returns its exit status.
int asUnprivilegedUser(const std::function<bool()>& fn)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 && ::geteuid() == 0)
            ::_exit(3);
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PermissionProbes, EachProbeSaysNoWithAReasonWhenItsCapabilityIsMissing)
{
    QTemporaryDir devices;
    const std::filesystem::path folder = devices.path().toStdString();
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(probeCamera(folder), std::unexpected(std::string("No camera is connected.")));
    std::ofstream(folder / "video0") << "";
    std::ofstream(folder / "videoX") << "";
    ::chmod((folder / "video0").c_str(), 0600);
    EXPECT_TRUE(probeCamera(folder).has_value());
    EXPECT_EQ(asUnprivilegedUser([&] {
                  const auto answer = probeCamera(folder);
                  return !answer && answer.error().find("\"video\" group") != std::string::npos;
              }),
              0);
    ::chmod((folder / "video0").c_str(), 0666);
    EXPECT_EQ(asUnprivilegedUser([&] { return probeCamera(folder).has_value(); }), 0);

    const std::string pulse = qEnvironmentVariable("PULSE_SERVER").toStdString();
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    EXPECT_FALSE(probeMicrophone().has_value());
    ::setenv("PULSE_SERVER", pulse.c_str(), 1);

    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    EXPECT_TRUE(probeScreenCapture().has_value());
    EXPECT_TRUE(probeInputMonitoring().has_value());
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
    const auto wayland = probeScreenCapture();
    ASSERT_FALSE(wayland.has_value());
    EXPECT_NE(wayland.error().find("Wayland"), std::string::npos);
    ::unsetenv("XDG_SESSION_TYPE");
    ::unsetenv("DISPLAY");
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_FALSE(probeScreenCapture().has_value());
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", ":31999", 1);
    EXPECT_FALSE(probeScreenCapture().has_value());
    EXPECT_FALSE(probeInputMonitoring().has_value());
    ::setenv("DISPLAY", display.c_str(), 1);
}

TEST(PermissionProbes, TheSoundServerOfTheTestRunListsItsNullMonitorButNoMicrophone)
{
    const auto sources = queryPulseSources();
    ASSERT_TRUE(sources.has_value()) << sources.error();
    ASSERT_FALSE(sources->sources.empty());
    EXPECT_TRUE(std::ranges::all_of(sources->sources, &PulseSourceInfo::isMonitor));
    EXPECT_EQ(probeMicrophone(), std::unexpected(std::string("No microphone is connected.")));
    RecordingPermissions permissions;
    permissions.refresh();
    EXPECT_EQ(permissions.microphone(), PermissionStatus::denied);
    EXPECT_EQ(permissions.reason(PermissionKind::microphone), "No microphone is connected.");
    EXPECT_EQ(permissions.screenRecording(), PermissionStatus::granted);
    EXPECT_EQ(permissions.reason(PermissionKind::screenRecording), "");
}

} // namespace
} // namespace pal
