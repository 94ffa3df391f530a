#include "platform/capture/PermissionProbes.h"

#include "platform/capture/ScreenCastPortal.h"
#include "platform/capture/X11Connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pal {

bool isWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::string_view(type) == "wayland")
        return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    return wayland && *wayland && !(display && *display);
}

namespace {

bool isVideoNodeName(const std::string& name)
{
    constexpr std::string_view prefix = "video";
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::expected<void, std::string> probeScreenCapture()
{
    if (isWaylandSession()) {
        const auto portal = ScreenCastPortal().capabilities();
        if (!portal)
            return std::unexpected(portal.error().description);
        if (!portal->offers(ScreenCastSourceType::monitor))
            return std::unexpected(std::string("The desktop's screen-sharing portal doesn't share screens."));
        return {};
    }
    auto x = X11Connection::open();
    if (!x)
        return std::unexpected(x.error());
    if (!x->hasExtension("MIT-SHM"))
        return std::unexpected(std::string("The X display doesn't offer shared-memory images (MIT-SHM), "
                                           "which screen recording needs."));
    return {};
}

bool desktopDrawsPointerIntoRecordings()
{
    if (!isWaylandSession())
        return false;
    const auto portal = ScreenCastPortal().capabilities();
    return portal && !portal->offers(ScreenCastCursorMode::metadata);
}

std::expected<void, std::string> probeCamera(const std::filesystem::path& deviceFolder)
{
    std::vector<std::filesystem::path> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error))
        if (isVideoNodeName(entry.path().filename().string()))
            nodes.push_back(entry.path());
    if (nodes.empty())
        return std::unexpected(std::string("No camera is connected."));
    std::ranges::sort(nodes);
    int lastError = 0;
    for (const auto& node : nodes) {
        const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return {};
        }
        lastError = errno;
    }
    std::string reason = "The camera can't be opened (" + std::string(std::strerror(lastError)) + ").";
    if (lastError == EACCES || lastError == EPERM)
        reason += " Ask your administrator to add you to the \"video\" group.";
    return std::unexpected(reason);
}

std::expected<void, std::string> probeInputMonitoring()
{
    if (isWaylandSession())
        return std::unexpected(std::string(waylandKeysExplanation));
    auto x = X11Connection::open();
    if (!x)
        return std::unexpected(x.error());
    if (!x->hasExtension("XInputExtension"))
        return std::unexpected(std::string("The X display doesn't offer the input extension (XInput) that "
                                           "key and pointer recording needs."));
    return {};
}

} // namespace pal
