#pragma once
// The most recently opened or recorded project packages, newest first, kept in the settings
// store. Every change is announced with AppNotifications::recentProjectsDidChange.
// Paths are stored standardized, without a trailing separator, and byte for byte (see
// SettingsStore::setPath).

#include "platform/system/SettingsStore.h"

#include <expected>
#include <filesystem>
#include <vector>

namespace pal {

class NotificationCenter;

class RecentProjectStore {
public:
    static constexpr auto listKey = "recentProjects.packageURLs";
    // The single most recent path, read only when the list key gives nothing.
    static constexpr auto legacyKey = "recentProject.packageURL";
    static constexpr std::size_t maximumCount = 10;

    RecentProjectStore(SettingsStore& defaults, NotificationCenter& notifications);

    // The stored list without paths where nothing exists any more; writes the pruned list back.
    // Posts nothing.
    std::vector<std::filesystem::path> load() const;
    // Each change below posts the notification; an error says the list on disk didn't change.
    // Moves the package to the front, keeping at most maximumCount entries.
    std::expected<void, SettingsError> record(const std::filesystem::path& package) const;
    std::expected<void, SettingsError> remove(const std::filesystem::path& package) const;
    // After a package was renamed or moved. Does nothing when the old package isn't listed.
    std::expected<void, SettingsError> replace(const std::filesystem::path& oldPackage,
                                               const std::filesystem::path& newPackage) const;
    std::expected<void, SettingsError> clear() const;

    NotificationCenter& notifications() const { return m_notifications; }

private:
    std::vector<std::filesystem::path> storedPaths() const;
    std::expected<void, SettingsError> writeList(const std::vector<std::filesystem::path>& paths) const;
    void postChange() const;

    SettingsStore& m_defaults;
    NotificationCenter& m_notifications;
};

} // namespace pal
