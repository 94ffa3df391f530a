#pragma once
// What the Background and Canvas tests share: a project open in a package folder of its own, a
// hand-moved clock for the document's undo steps, a settings file for the favourites, a private
// picture cache, and a wallpaper catalog whose downloads the test lets finish or fail.

#include "editor/inspectors/background/BackgroundInspector.h"
#include "editor/inspectors/background/BackgroundTiles.h"
#include "editor/inspectors/background/CanvasInspector.h"
#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "features/decorations/background/EditorImageCache.h"
#include "platform/system/SettingsStore.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFixtures.h"
#include "support/EventLoopWait.h"
#include "support/ManualScheduler.h"

#include <QImage>
#include <QThreadPool>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace pal::testing {

namespace fs = std::filesystem;

// Local wallpapers are real picture files; catalog ones download when the test says so.
class FakeWallpapers final : public WallpaperSource {
public:
    std::vector<SystemWallpaper> list;
    fs::path downloads;

    std::vector<SystemWallpaper> loadWallpapers() const override { return list; }
    std::optional<fs::path> fileURL(std::string_view identifier) const override
    {
        std::lock_guard lock(m_mutex);
        for (const SystemWallpaper& wallpaper : list)
            if (wallpaper.id == identifier) {
                if (!wallpaper.download)
                    return wallpaper.thumbnailURL;
                if (m_downloaded.contains(wallpaper.id))
                    return downloads / (wallpaper.name + ".png");
            }
        return std::nullopt;
    }
    std::expected<fs::path, WallpaperDownloadFailure> download(const SystemWallpaper& wallpaper) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_outcome.has_value(); });
        const auto outcome = *m_outcome;
        m_outcome.reset();
        ++m_completed;
        if (outcome)
            m_downloaded.insert(wallpaper.id);
        m_changed.notify_all();
        if (!outcome)
            return std::unexpected(WallpaperDownloadFailure{WallpaperDownloadError::invalidArchive, {}});
        return downloads / (wallpaper.name + ".png");
    }

    // Lets the download under way end as a success or a failure.
    void finishDownload(bool succeeds) const
    {
        std::lock_guard lock(m_mutex);
        m_outcome = succeeds;
        m_changed.notify_all();
    }
    int downloadsStarted() const
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    bool isDownloading() const
    {
        std::lock_guard lock(m_mutex);
        return m_started > m_completed;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable std::optional<bool> m_outcome;
    mutable std::set<std::string> m_downloaded;
    mutable int m_started = 0;
    mutable int m_completed = 0;
};

class BackgroundFixture : public ::testing::Test {
protected:
    BackgroundFixture() : settings(folder() / "settings.json")
    {
        fs::create_directories(package());
        wallpapers->downloads = folder() / "downloads";
        fs::create_directories(wallpapers->downloads);
    }

    ~BackgroundFixture() override
    {
        // A download the test left waiting ends, so its thread doesn't outlive the test.
        if (wallpapers->isDownloading())
            wallpapers->finishDownload(false);
        QThreadPool::globalInstance()->waitForDone();
    }

    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }
    fs::path package() const { return folder() / "Demo.pallastrome"; }

    void open(const CanvasBackground& background)
    {
        RecordingProject project = sampleProject();
        project.canvas.background = background;
        document = std::make_unique<ProjectDocument>(project, package(), clock, std::chrono::hours(1),
                                                     ProjectDocument::editorCheckpointDelay);
        QObject::connect(document.get(), &ProjectDocument::projectChanged, [this] { ++writes; });
    }

    BackgroundInspector& inspector()
    {
        if (!m_inspector) {
            m_inspector = std::make_unique<BackgroundInspector>(*document, settings, wallpapers, images);
            m_inspector->resize(300, 400);
        }
        return *m_inspector;
    }

    CanvasInspector& canvas()
    {
        if (!m_canvas) {
            m_canvas = std::make_unique<CanvasInspector>(*document, settings, wallpapers, images);
            m_canvas->resize(300, 900);
        }
        return *m_canvas;
    }

    const CanvasBackground& background() const { return document->project().canvas.background; }
    std::size_t undoSteps() const { return document->history().undoEntries().size(); }
    void settle() { clock.advance(std::chrono::seconds(1)); }

    // A real picture file of the given size.
    fs::path picture(const std::string& name, QSize size = {32, 20}, QColor color = QColor(40, 120, 220)) const
    {
        fs::create_directories(folder() / "pictures");
        const fs::path file = folder() / "pictures" / name;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        return file;
    }

    void tapCategory(BackgroundCategory category)
    {
        inspector().categoryTiles()[std::size_t(category)]->click();
    }

    SwatchTile* presetTile(const std::string& name)
    {
        for (SwatchTile* tile : inspector().presetTiles())
            if (tile->accessibleName() == QString::fromStdString(name))
                return tile;
        return nullptr;
    }

    std::vector<QString> selectedPresetNames()
    {
        std::vector<QString> names;
        for (SwatchTile* tile : inspector().presetTiles())
            if (tile->isSelected())
                names.push_back(tile->accessibleName());
        return names;
    }

    static CanvasBackground solid(double r, double g, double b, double a = 1)
    {
        return CanvasBackground{CanvasBackground::Solid{{r, g, b, a}}};
    }
    static CanvasBackground image(const std::string& path) { return CanvasBackground{CanvasBackground::Image{path}}; }

    QTemporaryDir m_folder;
    ManualScheduler clock;
    SettingsStore settings;
    EditorImageCache images{16 << 20};
    std::shared_ptr<FakeWallpapers> wallpapers = std::make_shared<FakeWallpapers>();
    std::unique_ptr<ProjectDocument> document;
    int writes = 0;
    std::unique_ptr<BackgroundInspector> m_inspector;
    std::unique_ptr<CanvasInspector> m_canvas;
};

} // namespace pal::testing
