#pragma once
// The Background section of the Canvas tab: four kind tiles (Wallpaper, Solid, Gradient, Image)
// and, under them, the section of the kind in force — the wallpaper browser, the solid colour,
// the gradient or mesh with their presets, or the background image. Every change is written into
// the open project at once; the document makes the undo steps, and a drag of "Vignette" is one
// step as soon as it ends.
//
// Choosing Wallpaper or Image changes nothing until a wallpaper is picked or an image imported;
// until then the tile shows as chosen while the project still holds the old background. An image
// the background stops using stays in the package until the project closes, so undo can bring it
// back.

#include "editor/inspectors/background/BackgroundChoices.h"
#include "editor/inspectors/background/WallpaperSource.h"
#include "features/decorations/background/BackgroundPreset.h"

#include <QFutureWatcher>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pal {

class SymbolChoiceTile;
class EditorImageCache;
class ProjectDocument;
class SettingsStore;
class SwatchTile;
class WallpaperFavoritesStore;
class WallpaperTile;

class BackgroundInspector : public QWidget {
    Q_OBJECT
public:
    // Which section shows under the kind tiles.
    enum class Section { wallpapers, addImage, currentImage, solid, gradient, mesh };

    // `defaults` holds the favourite wallpapers; `wallpapers` is where the browser finds them.
    BackgroundInspector(ProjectDocument& document, SettingsStore& defaults,
                        std::shared_ptr<const WallpaperSource> wallpapers, EditorImageCache& images,
                        QWidget* parent = nullptr);
    ~BackgroundInspector() override;

    // The kind tile shown as chosen: a choice under way, else the kind of the stored background.
    BackgroundCategory selectedCategory() const;
    Section section() const { return m_section; }

    // The action of a kind tile; the chosen kind again does nothing.
    void selectCategory(BackgroundCategory category);
    // Replaces the background with a kind's first preset (Solid, Gradient).
    void setBackground(const CanvasBackground& background);
    // The action of a preset swatch or tile.
    void applyPreset(const BackgroundPreset& preset);
    void setSolidColor(const ColorComponents& color);
    void setGradientTop(const ColorComponents& color);
    void setGradientBottom(const ColorComponents& color);
    // Mesh edits are dropped while the background is no mesh, or has no colour `index`.
    void setMeshColor(std::size_t index, const ColorComponents& color);
    void setMesh(const ProceduralBackground& mesh);

    // Copies the file into the package's media folder and makes it the background. A file that is
    // no readable picture, or can't be copied, leaves everything as it was and shows why.
    void importBackgroundImage(const std::filesystem::path& file);
    // The "Remove" action: the background becomes the first solid preset.
    void removeImageBackground();
    // "Keep Current Image": back to the current image's section.
    void keepCurrentImage();

    // The action of a wallpaper tile: applies it, or downloads it first. Tiles do nothing while a
    // download runs.
    void selectWallpaper(const SystemWallpaper& wallpaper);
    // Stops waiting for the download under way; the background stays as it is.
    void cancelDownload();
    void setWallpaperCollection(WallpaperCollection collection);
    void setWallpaperCategory(WallpaperCategory category);
    void toggleFavorite(const std::string& identifier);

    bool isChoosingWallpaper() const { return m_choosingWallpaper; }
    bool isChoosingImage() const { return m_choosingImage; }
    const std::optional<QString>& importError() const { return m_importError; }
    const std::optional<QString>& wallpaperError() const { return m_wallpaperError; }
    const std::optional<std::string>& downloadingWallpaperID() const { return m_downloadingID; }
    const std::vector<SystemWallpaper>& wallpapers() const { return m_wallpapers; }
    bool isLoadingWallpapers() const { return m_loadWatcher != nullptr; }
    WallpaperCollection wallpaperCollection() const { return m_collection; }
    // The category shown: the one chosen, or the first that has wallpapers when it has none.
    WallpaperCategory wallpaperCategory() const;
    const WallpaperFavoritesStore& favorites() const { return *m_favorites; }
    std::vector<SystemWallpaper> shownWallpapers() const;

    // The views, for tests and pictures.
    const std::vector<SymbolChoiceTile*>& categoryTiles() const { return m_categoryTiles; }
    QWidget* sectionWidget() const { return m_sectionWidget; }
    std::vector<SwatchTile*> presetTiles() const;
    std::vector<WallpaperTile*> wallpaperTiles() const;

signals:
    // The wallpaper list finished loading, or a download finished (either way).
    void wallpapersLoaded();
    void downloadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const CanvasBackground& background() const;
    void writeBackground(const CanvasBackground& background);
    void retireImageOf(const CanvasBackground& replaced);
    void applyWallpaper(const std::string& identifier);
    void loadWallpapersIfNeeded();
    void refresh();
    void rebuildSection();
    QWidget* buildSolidSection();
    QWidget* buildGradientSection(bool mesh);
    QWidget* buildPresetGrid();
    QWidget* buildWallpaperBrowser();
    QWidget* buildAddImageSection();
    QWidget* buildCurrentImageSection();
    Section currentSection() const;
    QString sectionKey() const;

    ProjectDocument& m_document;
    std::shared_ptr<const WallpaperSource> m_source;
    EditorImageCache& m_images;
    std::unique_ptr<WallpaperFavoritesStore> m_favorites;

    bool m_choosingWallpaper = false;
    bool m_choosingImage = false;
    std::optional<QString> m_importError;
    std::optional<QString> m_wallpaperError;
    std::optional<std::string> m_downloadingID;
    std::uint64_t m_downloadGeneration = 0;
    std::vector<SystemWallpaper> m_wallpapers;
    WallpaperCollection m_collection = WallpaperCollection::desktop;
    WallpaperCategory m_category = WallpaperCategory::releases;
    QFutureWatcher<std::vector<SystemWallpaper>>* m_loadWatcher = nullptr;

    Section m_section = Section::solid;
    QString m_sectionKey;
    QVBoxLayout* m_layout;
    std::vector<SymbolChoiceTile*> m_categoryTiles;
    QLabel* m_importErrorLabel;
    QWidget* m_sectionWidget = nullptr;
    QLabel* m_wallpaperErrorLabel = nullptr;
    QWidget* m_cancelDownloadButton = nullptr;
};

} // namespace pal
