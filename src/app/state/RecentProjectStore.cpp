#include "app/state/RecentProjectStore.h"

#include "platform/log/AppLog.h"
#include "app/state/AppNotifications.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/Paths.h"
#include "platform/system/SettingsStore.h"

#include <QString>

#include <algorithm>
#include <system_error>

namespace pal {
namespace {

std::string standardized(const std::filesystem::path& package)
{
    return standardizedPath(package).string();
}

} // namespace

RecentProjectStore::RecentProjectStore(SettingsStore& defaults, NotificationCenter& notifications)
    : m_defaults(defaults), m_notifications(notifications)
{
}

std::vector<std::string> RecentProjectStore::storedPaths() const
{
    if (auto list = m_defaults.stringArray(listKey))
        return *list;
    if (auto single = m_defaults.string(legacyKey))
        return {*single};
    return {};
}

void RecentProjectStore::writeList(const std::vector<std::string>& paths) const
{
    (void)m_defaults.setStringArray(listKey, paths); // a failed write is logged by the store
}

void RecentProjectStore::postChange() const
{
    m_notifications.post(AppNotifications::recentProjectsDidChange);
}

std::vector<std::filesystem::path> RecentProjectStore::load() const
{
    const std::vector<std::string> stored = storedPaths();
    std::vector<std::string> kept;
    // Whatever still exists stays: an interrupted recording holds no project.json until it is
    // recovered, and a package the user can still see must not vanish from the list.
    for (const std::string& path : stored) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(path), ec))
            kept.push_back(path);
    }

    if (kept != stored) {
        writeList(kept);
        const auto legacy = m_defaults.string(legacyKey);
        if (legacy && std::ranges::find(kept, *legacy) == kept.end())
            (void)m_defaults.remove(legacyKey);
    }
    return {kept.begin(), kept.end()};
}

void RecentProjectStore::record(const std::filesystem::path& package) const
{
    const std::string path = standardized(package);
    (void)m_defaults.setString(legacyKey, path);
    std::vector<std::string> paths = storedPaths();
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > maximumCount)
        paths.resize(maximumCount);
    writeList(paths);
    postChange();
}

void RecentProjectStore::remove(const std::filesystem::path& package) const
{
    const std::string path = standardized(package);
    std::vector<std::string> paths = storedPaths();
    std::erase(paths, path);
    writeList(paths);
    if (m_defaults.string(legacyKey) == path)
        (void)m_defaults.remove(legacyKey);
    postChange();
}

void RecentProjectStore::replace(const std::filesystem::path& oldPackage, const std::filesystem::path& newPackage) const
{
    const std::string oldPath = standardized(oldPackage);
    const std::string newPath = standardized(newPackage);
    std::vector<std::string> paths = storedPaths();
    const auto found = std::ranges::find(paths, oldPath);
    if (found == paths.end())
        return;
    const auto index = found - paths.begin();
    // Drop other copies of the new path, keeping the replaced entry where the old one was.
    std::vector<std::string> result;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(paths.size()); ++i) {
        if (i == index)
            result.push_back(newPath);
        else if (paths[std::size_t(i)] != newPath)
            result.push_back(paths[std::size_t(i)]);
    }
    writeList(result);
    if (m_defaults.string(legacyKey) == oldPath)
        (void)m_defaults.setString(legacyKey, newPath);
    postChange();
}

void RecentProjectStore::clear() const
{
    (void)m_defaults.remove(listKey);
    (void)m_defaults.remove(legacyKey);
    postChange();
}

} // namespace pal
