#pragma once
// The recent-projects list as the views see it. Reloads, queued on the main thread, whenever the
// store announces a change, so a change reaches it after the changing code has returned.

#include "appstate/RecentProjectStore.h"

#include <QMetaObject>
#include <QObject>

#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

class RecentProjectsModel : public QObject {
    Q_OBJECT
public:
    // Loads the list at once.
    explicit RecentProjectsModel(RecentProjectStore store, QObject* parent = nullptr);

    const std::vector<std::filesystem::path>& packageURLs() const { return m_packageURLs; }
    std::optional<std::filesystem::path> mostRecentPackageURL() const;
    const RecentProjectStore& store() const { return m_store; }

    // Loads the list from the store now.
    void reload();

signals:
    void packageURLsChanged();

private:
    RecentProjectStore m_store;
    std::vector<std::filesystem::path> m_packageURLs;
};

} // namespace pal
