#include "editor/inspectors/background/BackgroundChoices.h"

#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"

#include <QString>

#include <algorithm>

namespace pal {

namespace {

const std::array<BackgroundCategoryInfo, 4> categories{{
    {BackgroundCategory::wallpaper, QStringLiteral("Wallpaper"), QStringLiteral("photo.on.rectangle.angled")},
    {BackgroundCategory::solid, QStringLiteral("Solid"), QStringLiteral("square.fill")},
    {BackgroundCategory::gradient, QStringLiteral("Gradient"), QStringLiteral("square.lefthalf.filled")},
    {BackgroundCategory::image, QStringLiteral("Image"), QStringLiteral("photo")},
}};

const std::array<WallpaperCategoryInfo, 5> wallpaperCategoryTable{{
    {WallpaperCategory::releases, QStringLiteral("Releases"), QStringLiteral("macwindow")},
    {WallpaperCategory::landscapes, QStringLiteral("Landscapes"), QStringLiteral("mountain.2")},
    {WallpaperCategory::colors, QStringLiteral("Colors"), QStringLiteral("paintpalette")},
    {WallpaperCategory::motion, QStringLiteral("Motion & Abstract"), QStringLiteral("sparkles")},
    {WallpaperCategory::studio, QStringLiteral("Studio"), QStringLiteral("display")},
}};

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes)
{
    return std::ranges::any_of(prefixes, [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); });
}

bool equalsAny(const QString& name, std::initializer_list<const char*> names)
{
    return std::ranges::any_of(names, [&](const char* other) { return name == QLatin1String(other); });
}

bool matchesNamed(WallpaperCategory category, const QString& name)
{
    switch (category) {
    case WallpaperCategory::releases:
        return equalsAny(name, {"sonoma", "ventura graphic", "monterey graphic", "big sur", "big sur graphic", "catalina",
                                "mojave"});
    case WallpaperCategory::landscapes:
        return startsWithAny(name, {"the ", "big sur ", "catalina "}) || equalsAny(name, {"peak", "tree", "valley", "dome"});
    case WallpaperCategory::colors:
        return startsWithAny(name, {"mac ", "imac ", "radial ", "hello "});
    case WallpaperCategory::motion:
        return startsWithAny(name, {"solar ", "grid ", "chroma ", "motion ", "light stream ", "iridescence"});
    case WallpaperCategory::studio:
        return false;
    }
    return false;
}

} // namespace

std::span<const BackgroundCategoryInfo> backgroundCategories() { return categories; }

BackgroundCategory categoryOf(const CanvasBackground& background)
{
    switch (background.value.index()) {
    case 0:
        return BackgroundCategory::wallpaper;
    case 1:
        return BackgroundCategory::solid;
    case 4:
        return BackgroundCategory::image;
    default:
        return BackgroundCategory::gradient;
    }
}

std::span<const WallpaperCategoryInfo> wallpaperCategories() { return wallpaperCategoryTable; }

bool wallpaperCategoryMatches(WallpaperCategory category, const std::string& name)
{
    const QString lowered = QString::fromStdString(name).toLower();
    if (category != WallpaperCategory::studio)
        return matchesNamed(category, lowered);
    return std::ranges::none_of(wallpaperCategoryTable, [&](const WallpaperCategoryInfo& info) {
        return info.category != WallpaperCategory::studio && matchesNamed(info.category, lowered);
    });
}

std::vector<SystemWallpaper> visibleWallpapers(const std::vector<SystemWallpaper>& wallpapers,
                                               WallpaperCollection collection, WallpaperCategory category,
                                               const std::set<std::string>& favorites)
{
    std::vector<SystemWallpaper> shown;
    for (const SystemWallpaper& wallpaper : wallpapers) {
        const bool keep = collection == WallpaperCollection::favorites ? favorites.contains(wallpaper.id)
                                                                       : wallpaperCategoryMatches(category, wallpaper.name);
        if (keep)
            shown.push_back(wallpaper);
    }
    return shown;
}

std::vector<WallpaperCategory> offeredWallpaperCategories(const std::vector<SystemWallpaper>& wallpapers)
{
    std::vector<WallpaperCategory> offered;
    for (const WallpaperCategoryInfo& info : wallpaperCategoryTable)
        if (std::ranges::any_of(wallpapers, [&](const SystemWallpaper& w) { return wallpaperCategoryMatches(info.category, w.name); }))
            offered.push_back(info.category);
    return offered;
}

} // namespace pal
