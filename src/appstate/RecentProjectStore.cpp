#include "appstate/RecentProjectStore.h"

#include "platform/log/AppLog.h"
#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/Paths.h"
#include "platform/system/SettingsStore.h"

#include <algorithm>
#include <system_error>

namespace pal {
namespace {

using Paths = std::vector<std::filesystem::path>;

void keepFirstFailure(std::expected<void, SettingsError>& first, const std::expected<void, SettingsError>& next)
{
    if (first && !next)
        first = next;
}

} // namespace

RecentProjectStore::RecentProjectStore(SettingsStore& defaults, NotificationCenter& notifications)
    : m_defaults(defaults), m_notifications(notifications)
{
}

Paths RecentProjectStore::storedPaths() const
{
    if (auto list = m_defaults.pathArray(listKey))
        return *list;
    if (auto single = m_defaults.path(legacyKey))
        return {*single};
    return {};
}

std::expected<void, SettingsError> RecentProjectStore::writeList(const Paths& paths) const
{
    return m_defaults.setPathArray(listKey, paths);
}

void RecentProjectStore::postChange() const
{
    m_notifications.post(AppNotifications::recentProjectsDidChange);
}

Paths RecentProjectStore::load() const
{
    const Paths stored = storedPaths();
    Paths kept;
    // Whatever still exists stays: an interrupted recording holds no project.json until it is
    // recovered, and a package the user can still see must not vanish from the list.
    for (const auto& path : stored) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            kept.push_back(path);
    }

    if (kept != stored) {
        (void)writeList(kept); // a failed write is logged by the settings store; the list shown is right
        const auto legacy = m_defaults.path(legacyKey);
        if (legacy && std::ranges::find(kept, *legacy) == kept.end())
            (void)m_defaults.remove(legacyKey);
    }
    return kept;
}

std::expected<void, SettingsError> RecentProjectStore::record(const std::filesystem::path& package) const
{
    const std::filesystem::path path = standardizedPath(package);
    auto result = m_defaults.setPath(legacyKey, path);
    Paths paths = storedPaths();
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > maximumCount)
        paths.resize(maximumCount);
    keepFirstFailure(result, writeList(paths));
    postChange();
    return result;
}

std::expected<void, SettingsError> RecentProjectStore::remove(const std::filesystem::path& package) const
{
    const std::filesystem::path path = standardizedPath(package);
    Paths paths = storedPaths();
    std::erase(paths, path);
    auto result = writeList(paths);
    if (m_defaults.path(legacyKey) == path)
        keepFirstFailure(result, m_defaults.remove(legacyKey));
    postChange();
    return result;
}

std::expected<void, SettingsError> RecentProjectStore::replace(const std::filesystem::path& oldPackage,
                                                               const std::filesystem::path& newPackage) const
{
    const std::filesystem::path oldPath = standardizedPath(oldPackage);
    const std::filesystem::path newPath = standardizedPath(newPackage);
    Paths paths = storedPaths();
    const auto found = std::ranges::find(paths, oldPath);
    if (found == paths.end())
        return {};
    const auto index = found - paths.begin();
    // Drop other copies of the new path, keeping the replaced entry where the old one was.
    Paths result;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(paths.size()); ++i) {
        if (i == index)
            result.push_back(newPath);
        else if (paths[std::size_t(i)] != newPath)
            result.push_back(paths[std::size_t(i)]);
    }
    auto written = writeList(result);
    if (m_defaults.path(legacyKey) == oldPath)
        keepFirstFailure(written, m_defaults.setPath(legacyKey, newPath));
    postChange();
    return written;
}

std::expected<void, SettingsError> RecentProjectStore::clear() const
{
    auto result = m_defaults.remove(listKey);
    keepFirstFailure(result, m_defaults.remove(legacyKey));
    postChange();
    return result;
}

} // namespace pal
