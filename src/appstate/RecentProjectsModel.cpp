#include "appstate/RecentProjectsModel.h"

#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"

namespace pal {

RecentProjectsModel::RecentProjectsModel(RecentProjectStore store, QObject* parent)
    : QObject(parent), m_store(store)
{
    m_packageURLs = m_store.load();
    // The connection ends with this object, so a late notification never reaches a dead model.
    m_store.notifications().observe(
        AppNotifications::recentProjectsDidChange, this, [this](const QVariantMap&) { reload(); },
        Qt::QueuedConnection);
}

std::optional<std::filesystem::path> RecentProjectsModel::mostRecentPackageURL() const
{
    if (m_packageURLs.empty())
        return std::nullopt;
    return m_packageURLs.front();
}

void RecentProjectsModel::reload()
{
    m_packageURLs = m_store.load();
    emit packageURLsChanged();
}

} // namespace pal
