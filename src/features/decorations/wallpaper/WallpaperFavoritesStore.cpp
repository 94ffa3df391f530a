#include "features/decorations/wallpaper/WallpaperFavoritesStore.h"

namespace pal {

WallpaperFavoritesStore::WallpaperFavoritesStore(SettingsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    if (const auto stored = m_defaults.stringArray(key))
        m_identifiers.insert(stored->begin(), stored->end());
}

std::expected<void, SettingsError> WallpaperFavoritesStore::toggle(const std::string& identifier)
{
    auto next = m_identifiers;
    if (!next.insert(identifier).second)
        next.erase(identifier);
    if (auto written = m_defaults.setStringArray(key, {next.begin(), next.end()}); !written)
        return written;
    m_identifiers = std::move(next);
    emit identifiersChanged();
    return {};
}

} // namespace pal
