// The wallpaper browser: the categories by name, the favourites, and the click on a wallpaper —
// applied at once when its picture is here, downloaded first (tiles disabled, progress on its
// tile, cancellable) when it is not.
#include "BackgroundFixture.h"

#include "editor/inspectors/background/BackgroundChoices.h"
#include "features/decorations/wallpaper/WallpaperFavoritesStore.h"
#include "support/MenuTitles.h"
#include "ui/controls/GlassMenu.h"

#include <QLabel>
#include <QMenu>

namespace pal::testing {
namespace {

using Mark = WallpaperTile::Mark;

TEST(WallpaperCategories, NamesAreSortedAsTheTableSays)
{
    using C = WallpaperCategory;
    const struct {
        const char* name;
        std::vector<C> categories;
    } cases[] = {
        {"Big Sur Graphic", {C::releases, C::landscapes}},
        {"Big Sur", {C::releases}},
        {"Catalina", {C::releases}},
        {"Catalina Clouds", {C::landscapes}},
        {"The Cliffs", {C::landscapes}},
        {"Peak", {C::landscapes}},
        {"iMac Blue", {C::colors}},
        {"iMac", {C::studio}},
        {"Iridescence", {C::motion}},
        {"Iridescence 2", {C::motion}},
        {"Solar", {C::studio}},
        {"Solar Gradients", {C::motion}},
        {"adwaita-d", {C::studio}},
        {"", {C::studio}},
    };
    for (const auto& c : cases) {
        std::vector<C> found;
        for (const WallpaperCategoryInfo& info : wallpaperCategories())
            if (wallpaperCategoryMatches(info.category, c.name))
                found.push_back(info.category);
        EXPECT_EQ(found, c.categories) << c.name;
    }
}

class WallpaperBrowser : public BackgroundFixture {
protected:
    WallpaperBrowser()
    {
        wallpapers->list = {local("sky", "Sky"), local("sonoma", "Sonoma"), local("dunes", "Dunes"), remote("far", "Far Away")};
    }

    SystemWallpaper local(const std::string& file, const std::string& name)
    {
        return SystemWallpaper{"user/" + file + ".png", name, picture(file + ".png"), 32, 20, std::nullopt};
    }
    SystemWallpaper remote(const std::string& asset, const std::string& name)
    {
        SystemWallpaper wallpaper{std::string(SystemWallpaperLibrary::mobileAssetPrefix) + asset, name, picture(asset + "-preview.png"),
                                  64, 64, WallpaperDownload{"https://example.invalid/" + asset + ".zip", std::nullopt}};
        return wallpaper;
    }

    // The browser shown, its list loaded.
    BackgroundInspector& browser()
    {
        inspector().show();
        if (inspector().selectedCategory() != BackgroundCategory::wallpaper)
            tapCategory(BackgroundCategory::wallpaper);
        EXPECT_TRUE(waitFor([&] { return !inspector().isLoadingWallpapers(); }, std::chrono::seconds(60)));
        return inspector();
    }

    std::vector<std::string> shownIDs()
    {
        std::vector<std::string> ids;
        for (WallpaperTile* tile : browser().wallpaperTiles())
            ids.push_back(tile->identifier());
        return ids;
    }

    WallpaperTile* tile(const std::string& id)
    {
        for (WallpaperTile* t : browser().wallpaperTiles())
            if (t->identifier() == id)
                return t;
        return nullptr;
    }
    // Whether a line of the browser shows the text.
    bool shows(const QString& text)
    {
        for (QLabel* label : browser().sectionWidget()->findChildren<QLabel*>())
            if (label->isVisibleTo(&inspector()) && label->text() == text)
                return true;
        return false;
    }
};

TEST_F(WallpaperBrowser, OnlyCategoriesWithWallpapersAreOfferedAndAnEmptyChoiceFallsToTheFirst)
{
    open(solid(0, 0, 0));
    browser();
    EXPECT_EQ(offeredWallpaperCategories(inspector().wallpapers()),
              (std::vector<WallpaperCategory>{WallpaperCategory::releases, WallpaperCategory::studio}));
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"user/sonoma.png"});
    auto* menu = inspector().sectionWidget()->findChild<GlassMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->openMenu(GlassMenu::Opening::pointer);
    QStringList titles;
    for (QAction* action : menu->menu()->actions())
        titles << action->text();
    menu->menu()->close();
    EXPECT_EQ(titles, (QStringList{"Releases", "Studio"}));

    inspector().setWallpaperCategory(WallpaperCategory::studio);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"user/sky.png", "user/dunes.png", std::string(SystemWallpaperLibrary::mobileAssetPrefix) + "far"}));
    inspector().setWallpaperCategory(WallpaperCategory::motion);
    EXPECT_EQ(inspector().wallpaperCategory(), WallpaperCategory::releases);
}

TEST_F(WallpaperBrowser, TheCategoryMenuShowsEveryTitleAsWritten)
{
    wallpapers->list.push_back(local("iridescence", "Iridescence"));
    open(solid(0, 0, 0));
    browser();
    auto* menu = inspector().sectionWidget()->findChild<GlassMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->openMenu(GlassMenu::Opening::pointer);
    const QStringList shown = shownTitles(*menu->menu());
    menu->menu()->close();
    QStringList written;
    for (const WallpaperCategory category : offeredWallpaperCategories(inspector().wallpapers()))
        written << wallpaperCategories()[std::size_t(category)].title;
    EXPECT_EQ(shown, written);
    EXPECT_TRUE(shown.contains(QStringLiteral("Motion & Abstract")));
}

TEST_F(WallpaperBrowser, FavouritesListOnlyLoadedWallpapersAndUnstarringRemovesTheTileAtOnce)
{
    open(solid(0, 0, 0));
    ASSERT_TRUE(WallpaperFavoritesStore(settings).toggle("gone/old.png"));
    browser().setWallpaperCollection(WallpaperCollection::favorites);
    EXPECT_TRUE(shownIDs().empty());
    EXPECT_TRUE(inspector().sectionWidget()->findChild<GlassMenu*>() == nullptr);
    bool emptyState = false;
    for (QLabel* label : inspector().sectionWidget()->findChildren<QLabel*>())
        emptyState |= label->text() == "No favorites yet";
    EXPECT_TRUE(emptyState);

    inspector().setWallpaperCollection(WallpaperCollection::desktop);
    inspector().setWallpaperCategory(WallpaperCategory::studio);
    tile("user/dunes.png")->starButton()->click();
    EXPECT_TRUE(tile("user/dunes.png")->isFavorite());
    EXPECT_EQ(tile("user/dunes.png")->starButton()->toolTip(), "Remove from Favorites");
    inspector().setWallpaperCollection(WallpaperCollection::favorites);
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"user/dunes.png"});
    tile("user/dunes.png")->starButton()->click();
    EXPECT_TRUE(shownIDs().empty());
    // Stored for the next launch.
    EXPECT_EQ(WallpaperFavoritesStore(settings).identifiers(), std::set<std::string>{"gone/old.png"});
}

TEST_F(WallpaperBrowser, ALocalWallpaperIsAppliedAtOnceAndClickingItAgainLeavesNoUndoStep)
{
    open(solid(0.2, 0.2, 0.2));
    browser().setWallpaperCategory(WallpaperCategory::studio);
    tile("user/sky.png")->click();
    EXPECT_EQ(background(), CanvasBackground{CanvasBackground::Wallpaper{"user/sky.png"}});
    EXPECT_FALSE(inspector().isChoosingWallpaper());
    EXPECT_EQ(tile("user/sky.png")->mark(), Mark::selected);
    settle();
    ASSERT_EQ(undoSteps(), 1u);
    tile("user/sky.png")->click();
    settle();
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(WallpaperBrowser, ADownloadDisablesTheTilesAndAppliesTheWallpaperWhenItSucceeds)
{
    open(solid(0.2, 0.2, 0.2));
    browser().setWallpaperCategory(WallpaperCategory::studio);
    const std::string far = std::string(SystemWallpaperLibrary::mobileAssetPrefix) + "far";
    EXPECT_EQ(tile(far)->mark(), Mark::needsDownload);
    tile(far)->click();
    ASSERT_TRUE(waitFor([&] { return wallpapers->isDownloading(); }));
    EXPECT_EQ(tile(far)->mark(), Mark::downloading);
    for (WallpaperTile* t : inspector().wallpaperTiles()) {
        EXPECT_FALSE(t->isEnabled());
        EXPECT_TRUE(t->starButton()->isEnabled());
    }
    tile("user/sky.png")->click(); // disabled: nothing
    EXPECT_EQ(background(), solid(0.2, 0.2, 0.2));

    wallpapers->finishDownload(true);
    ASSERT_TRUE(waitFor([&] { return !inspector().downloadingWallpaperID(); }, std::chrono::seconds(60)));
    EXPECT_EQ(background(), CanvasBackground{CanvasBackground::Wallpaper{far}});
    EXPECT_EQ(tile(far)->mark(), Mark::selected);
    for (WallpaperTile* t : inspector().wallpaperTiles())
        EXPECT_TRUE(t->isEnabled());
}

TEST_F(WallpaperBrowser, AFailedDownloadShowsItsErrorAndKeepsTheBackground)
{
    open(solid(0.2, 0.2, 0.2));
    browser().setWallpaperCategory(WallpaperCategory::studio);
    const std::string far = std::string(SystemWallpaperLibrary::mobileAssetPrefix) + "far";
    tile(far)->click();
    ASSERT_TRUE(waitFor([&] { return wallpapers->isDownloading(); }));
    wallpapers->finishDownload(false);
    ASSERT_TRUE(waitFor([&] { return !inspector().downloadingWallpaperID(); }, std::chrono::seconds(60)));
    EXPECT_EQ(background(), solid(0.2, 0.2, 0.2));
    EXPECT_EQ(inspector().wallpaperError(), describe(WallpaperDownloadFailure{WallpaperDownloadError::invalidArchive, {}}));
    EXPECT_TRUE(shows(*inspector().wallpaperError()));
    EXPECT_TRUE(inspector().isChoosingWallpaper()) << "the browser stays with its error";
    EXPECT_EQ(tile(far)->mark(), Mark::needsDownload);
    // The next click clears the error.
    tile("user/sky.png")->click();
    EXPECT_FALSE(inspector().wallpaperError().has_value());
}

TEST_F(WallpaperBrowser, ACancelledDownloadLeavesTheBackgroundAsItWas)
{
    open(solid(0.2, 0.2, 0.2));
    browser().setWallpaperCategory(WallpaperCategory::studio);
    const std::string far = std::string(SystemWallpaperLibrary::mobileAssetPrefix) + "far";
    tile(far)->click();
    ASSERT_TRUE(waitFor([&] { return wallpapers->isDownloading(); }));
    QAbstractButton* cancel = nullptr;
    for (auto* b : inspector().sectionWidget()->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel Download")
            cancel = b;
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisibleTo(&inspector()));
    cancel->click();
    EXPECT_FALSE(inspector().downloadingWallpaperID().has_value());
    EXPECT_TRUE(tile("user/sky.png")->isEnabled());

    wallpapers->finishDownload(true);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(background(), solid(0.2, 0.2, 0.2));
    EXPECT_EQ(writes, 0);
}

} // namespace
} // namespace pal::testing
