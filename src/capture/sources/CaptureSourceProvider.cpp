#include "capture/sources/CaptureSourceProvider.h"

#include "platform/log/AppLog.h"

#include <QCollator>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

constexpr double minimumWindowSidePoints = 100.0;

SourceRect inPoints(const PixelRect& rect, double ratio)
{
    return {rect.x / ratio, rect.y / ratio, rect.width / ratio, rect.height / ratio};
}

// Window types that a person works in; docks, desktops, menus, tooltips and notifications are not.
bool isOrdinaryWindowType(const std::vector<std::string>& types)
{
    return types.empty() || types.front() == "NORMAL" || types.front() == "DIALOG";
}

} // namespace

int CaptureSourceProvider::currentProcessID()
{
    return int(::getpid());
}

CaptureSourceProvider::CaptureSourceProvider(double devicePixelRatio, int ownProcessID)
    : CaptureSourceProvider([devicePixelRatio] { return readScreenContent(nullptr, devicePixelRatio); }, ownProcessID)
{
}

CaptureSourceProvider::CaptureSourceProvider(ContentReader reader, int ownProcessID)
    : m_reader(std::move(reader))
    , m_ownProcessID(ownProcessID)
{
}

CaptureSourceProvider CaptureSourceProvider::forScreenCastPortal(ContentReader monitors)
{
    CaptureSourceProvider provider(std::move(monitors), currentProcessID());
    provider.m_windowChosenOnDesktop = true;
    return provider;
}

WindowSource CaptureSourceProvider::windowChosenOnDesktop()
{
    return {0, "Any Window", "Picked when you record", std::nullopt, {}};
}

std::expected<CaptureSourceLists, CaptureSourceProviderError> CaptureSourceProvider::loadSources() const
{
    auto content = m_reader();
    if (!content) {
        AppLog::error(LogCategory::capture, "Failed to load shareable content: %{public}s", {content.error()});
        return std::unexpected(CaptureSourceProviderError::screenRecordingPermissionDenied);
    }
    auto lists = sourcesFrom(*content, m_ownProcessID);
    if (m_windowChosenOnDesktop)
        lists.windows = {windowChosenOnDesktop()};
    return lists;
}

DisplaySource CaptureSourceProvider::displaySource(const MonitorSnapshot& monitor, int index, double devicePixelRatio)
{
    const auto width = std::int64_t(std::lround(monitor.bounds.width / devicePixelRatio));
    const auto height = std::int64_t(std::lround(monitor.bounds.height / devicePixelRatio));
    return {displayIdentifier(monitor.name), width, height,
            "Display " + std::to_string(index + 1) + " (" + std::to_string(width) + "\u00D7" + std::to_string(height) + ")"};
}

std::optional<std::string> CaptureSourceProvider::applicationName(const WindowSnapshot& window)
{
    if (window.className)
        return window.className;
    return window.executableName;
}

bool CaptureSourceProvider::isRecordableWindow(const WindowSnapshot& window, int ownProcessID, double devicePixelRatio)
{
    if (!window.viewable || window.hidden)
        return false;
    if (window.overrideRedirect || !isOrdinaryWindowType(window.types))
        return false;
    if (!applicationName(window))
        return false;
    if (window.frame.width / devicePixelRatio < minimumWindowSidePoints ||
        window.frame.height / devicePixelRatio < minimumWindowSidePoints)
        return false;
    return !(window.processID && *window.processID == ownProcessID);
}

WindowSource CaptureSourceProvider::windowSource(const WindowSnapshot& window, double devicePixelRatio)
{
    const auto app = applicationName(window).value_or(std::string());
    return {window.id, window.title && !window.title->empty() ? *window.title : app, app, window.executableName,
            inPoints(window.frame, devicePixelRatio)};
}

CaptureSourceLists CaptureSourceProvider::sourcesFrom(const ScreenContentSnapshot& content, int ownProcessID)
{
    const double ratio = content.devicePixelRatio > 0 ? content.devicePixelRatio : 1.0;
    CaptureSourceLists lists;
    for (std::size_t i = 0; i < content.monitors.size(); ++i) {
        auto display = displaySource(content.monitors[i], int(i), ratio);
        lists.displayBounds[display.id] = inPoints(content.monitors[i].bounds, ratio);
        lists.displays.push_back(std::move(display));
    }
    for (const auto& window : content.windows)
        if (isRecordableWindow(window, ownProcessID, ratio))
            lists.windows.push_back(windowSource(window, ratio));

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(lists.windows, [&](const WindowSource& a, const WindowSource& b) {
        return collator.compare(QString::fromStdString(a.applicationName), QString::fromStdString(b.applicationName)) < 0;
    });
    return lists;
}

} // namespace pal
