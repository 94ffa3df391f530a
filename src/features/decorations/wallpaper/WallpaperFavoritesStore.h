#pragma once
// The wallpapers the user marked as favourites, for every project and across launches. Stored as
// a sorted array of identifiers (code-point order) under one settings key, rewritten whole on
// every toggle. Identifiers are not checked against the wallpapers that exist. Main thread only.

#include "platform/system/SettingsStore.h"

#include <QObject>

#include <set>
#include <string>

namespace pal {

class WallpaperFavoritesStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view key = "editor.wallpaper.favorite-identifiers";

    explicit WallpaperFavoritesStore(SettingsStore& defaults, QObject* parent = nullptr);

    const std::set<std::string>& identifiers() const { return m_identifiers; }
    bool contains(const std::string& identifier) const { return m_identifiers.contains(identifier); }

    // Marks or unmarks one wallpaper and stores the whole set. When the write fails the set
    // stays as it was, so what is shown matches what will be there at the next launch.
    std::expected<void, SettingsError> toggle(const std::string& identifier);

signals:
    void identifiersChanged();

private:
    SettingsStore& m_defaults;
    std::set<std::string> m_identifiers; // std::string compares bytes: UTF-8 sorts by code point
};

} // namespace pal
