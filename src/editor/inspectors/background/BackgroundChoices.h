#pragma once
// The choices of the Background section that don't depend on widgets: the four background kinds
// and which one a stored background belongs to, and how the wallpaper browser sorts wallpapers
// into categories by their names.

#include "project/CanvasBackground.h"

#include <QString>

#include <array>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace pal {

struct SystemWallpaper;

enum class BackgroundCategory { wallpaper, solid, gradient, image };

struct BackgroundCategoryInfo {
    BackgroundCategory category;
    QString title;
    QString symbol;
};

// In the order of the tiles.
std::span<const BackgroundCategoryInfo> backgroundCategories();

// A mesh is edited with the gradients: it has no kind of its own.
BackgroundCategory categoryOf(const CanvasBackground& background);

enum class WallpaperCollection { favorites, desktop };

enum class WallpaperCategory { releases, landscapes, colors, motion, studio };

struct WallpaperCategoryInfo {
    WallpaperCategory category;
    QString title;
    QString symbol;
};

std::span<const WallpaperCategoryInfo> wallpaperCategories();

// Each category tests the name by itself, so a wallpaper can be in two; "studio" takes every name
// that no other category does.
bool wallpaperCategoryMatches(WallpaperCategory category, const std::string& name);

// What the browser lists, in the order loaded: the wallpapers of the category, or the favourites
// that are among the loaded ones.
std::vector<SystemWallpaper> visibleWallpapers(const std::vector<SystemWallpaper>& wallpapers,
                                               WallpaperCollection collection, WallpaperCategory category,
                                               const std::set<std::string>& favorites);

// The categories that hold at least one of the wallpapers, in menu order.
std::vector<WallpaperCategory> offeredWallpaperCategories(const std::vector<SystemWallpaper>& wallpapers);

} // namespace pal
