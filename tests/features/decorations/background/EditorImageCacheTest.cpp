#include "features/decorations/background/AsyncImageViews.h"
#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/background/EditorImageCache.h"
#include "project/JsonCoding.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace pal {
namespace {

constexpr int waitMilliseconds = 20000;

class EditorImages : public ::testing::Test {
protected:
    std::filesystem::path picture(const std::string& name, QColor colour, QSize size = {64, 48})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const std::filesystem::path path = std::filesystem::path(temporary.path().toStdString()) / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }

    static bool settled(const AsyncImageView& view)
    {
        return QTest::qWaitFor([&] { return !view.isLoading(); }, waitMilliseconds);
    }

    static EditorImageCache::Result await(QFuture<EditorImageCache::Result> future)
    {
        future.waitForFinished();
        return future.result();
    }

    QTemporaryDir temporary;
    BackgroundRenderer renderer;
    EditorImageCache cache{EditorImageCache::defaultBudgetBytes, renderer};
};

TEST_F(EditorImages, TwoViewsOfOneFileDecodeItOnce)
{
    const auto file = picture("overlay.png", Qt::red);
    AsyncEditorFileImage first(cache), second(cache);
    first.setFile(file);
    second.setFile(file); // while the first load is still running
    ASSERT_TRUE(settled(first) && settled(second));
    EXPECT_EQ(cache.loadCount(), 1);
    ASSERT_FALSE(first.image().isNull());
    EXPECT_EQ(first.image().pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(second.image(), first.image());

    // Later views find the picture at once, without waiting for the pool.
    AsyncEditorFileImage third(cache);
    third.setFile(file);
    EXPECT_FALSE(third.isLoading());
    EXPECT_EQ(third.image(), first.image());
    EXPECT_EQ(cache.loadCount(), 1);
}

TEST_F(EditorImages, AViewShowsOnlyThePictureOfWhatItShowsNow)
{
    const auto red = picture("red.png", Qt::red);
    const auto blue = picture("blue.png", Qt::blue);
    ASSERT_TRUE(await(cache.image(blue))); // cached, so it arrives before red's load finishes

    AsyncEditorFileImage view(cache);
    view.setFile(red);
    view.setFile(blue);
    // Red's load goes on in the pool: once it has finished and the event loop has passed on its
    // end, the view must still show blue.
    ASSERT_TRUE(await(cache.image(red)));
    EXPECT_EQ(cache.loadCount(), 2) << "red was decoded once, for the view";
    QTest::qWait(50);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.image().pixel(1, 1), qRgb(0, 0, 255));

    // Moving to a file that can't be decoded clears the old picture instead of keeping it.
    const auto broken = std::filesystem::path(temporary.path().toStdString()) / "broken.png";
    std::ofstream(broken) << "not a picture";
    view.setFile(broken);
    ASSERT_TRUE(settled(view));
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(cache.cache().count(), 2) << "failures are not cached";
}

TEST_F(EditorImages, AMeshTileIsRenderedOnceUnderItsJsonKey)
{
    const CanvasBackground ocean = BackgroundPreset::meshPresets()[2].background;
    const QString key = EditorImageCache::backgroundThumbnailKey(ocean, std::nullopt);
    ASSERT_TRUE(key.startsWith("background:"));
    const auto json = QByteArray::fromBase64(key.mid(int(std::strlen("background:"))).toLatin1());
    EXPECT_EQ(nlohmann::json::parse(json.toStdString()), writeJson(ocean));

    AsyncBackgroundThumbnail a(cache), b(cache);
    a.setBackground(ocean);
    ASSERT_TRUE(settled(a));
    b.setBackground(ocean);
    ASSERT_TRUE(settled(b));
    EXPECT_EQ(a.image().size(), backgroundThumbnailSize);
    EXPECT_EQ(b.image(), a.image());
    EXPECT_EQ(cache.loadCount(), 1);
    EXPECT_EQ(cache.cache().count(), 1);
    EXPECT_EQ(renderer.renderCount(), 1);
}

TEST_F(EditorImages, TilesWithAPictureFileShowItCoveringTheTile)
{
    const auto file = picture("imported.png", Qt::green, {300, 100});
    const CanvasBackground image{CanvasBackground::Image{"imported.png"}};
    AsyncBackgroundThumbnail tile(cache);
    tile.setBackground(image, file);
    ASSERT_TRUE(settled(tile));
    ASSERT_EQ(tile.image().size(), backgroundThumbnailSize);
    EXPECT_EQ(tile.image().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_TRUE(EditorImageCache::backgroundThumbnailKey(image, file).startsWith("background-file:"));
}

TEST_F(EditorImages, BackgroundsWithoutATilePictureGiveNothingAndCacheNothing)
{
    const auto preview = picture("preview.png", Qt::yellow);
    EditorImageCache cache(EditorImageCache::defaultBudgetBytes, renderer,
                           [&](const std::string& identifier) -> std::optional<std::filesystem::path> {
                               if (identifier == "local/sunrise")
                                   return preview;
                               return std::nullopt;
                           });
    struct Case {
        const char* what;
        CanvasBackground background;
        bool hasPicture;
    };
    const Case cases[] = {
        {"solid", BackgroundPreset::solidPresets()[0].background, false},
        {"gradient", BackgroundPreset::gradientPresets()[0].background, false},
        {"picture without its file", {CanvasBackground::Image{"photo.png"}}, false},
        {"wallpaper without a preview", {CanvasBackground::Wallpaper{"local/missing"}}, false},
        {"wallpaper with a preview", {CanvasBackground::Wallpaper{"local/sunrise"}}, true},
    };
    for (const Case& c : cases) {
        const auto result = await(cache.backgroundThumbnail(c.background));
        EXPECT_EQ(result.has_value(), c.hasPicture) << c.what;
        if (result) {
            EXPECT_EQ(result->size(), backgroundThumbnailSize) << c.what;
        }
    }
    EXPECT_EQ(cache.cache().count(), 1);
}

} // namespace
} // namespace pal
