#include "library/StillFrameThumbnailProvider.h"

#include "platform/media/MediaFixtures.h"

#include <QImage>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;
using test::colourCodedFrameIndex;

std::optional<QImage> wait(QFuture<std::optional<QImage>> future)
{
    future.waitForFinished();
    return future.result();
}

class StillFrameThumbnailProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = media.folder() / "Demo.pallastrome";
        fs::create_directories(package);
        // Frame n shows from n / 10 s on.
        screen = media.colourCodedVideo("Demo.pallastrome/screen.mov", 10, 10, 5);
        ASSERT_FALSE(screen.empty());
        QImage red(160, 90, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(QString::fromStdString((package / "thumbnail.png").string())));
    }

    ProjectThumbnailRequest request(double time = 0.35) const
    {
        return {package, std::nullopt, screen, time, sys_days{2026y / June / 1}, 64};
    }
    fs::path cacheFolder() const { return media.folder() / "cache"; }

    test::MediaFixtures media;
    fs::path package;
    fs::path screen;
};

bool isRed(const QImage& image)
{
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
}

TEST_F(StillFrameThumbnailProviderTest, ThumbnailFileFirstThenTheFrameAtTheThumbnailTime)
{
    const fs::path picture = package / "thumbnail.png";
    const fs::path corrupt = media.textFile("Demo.pallastrome/corrupt.png", "not a picture");
    const fs::path pipe = package / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path notMedia = media.textFile("Demo.pallastrome/notes.mov", "not a movie");

    struct Case {
        std::optional<fs::path> thumbnail;
        std::optional<fs::path> screen;
        double time;
        int frame; // -2: the red thumbnail, -1: no picture at all
    };
    const Case cases[] = {
        {picture, notMedia, 0.35, -2}, // the screen media is never opened
        {corrupt, screen, 0.35, 3},
        {pipe, screen, 0.72, 7},
        {package / "missing.png", screen, -4, 0},
        {std::nullopt, screen, std::nan(""), 0},
        {std::nullopt, notMedia, 0.35, -1},
        {std::nullopt, std::nullopt, 0.35, -1},
    };
    StillFrameThumbnailProvider provider(cacheFolder());
    for (const Case& c : cases) {
        ProjectThumbnailRequest r = request(c.time);
        r.thumbnailURL = c.thumbnail;
        r.screenURL = c.screen;
        const auto image = wait(provider.thumbnail(r, {}));
        const std::string label = (c.thumbnail ? c.thumbnail->filename().string() : "-") + " / "
                                  + (c.screen ? c.screen->filename().string() : "-");
        if (c.frame == -1) {
            EXPECT_FALSE(image) << label;
            continue;
        }
        ASSERT_TRUE(image) << label;
        EXPECT_LE(std::max(image->width(), image->height()), 64) << label;
        if (c.frame == -2)
            EXPECT_TRUE(isRed(*image)) << label;
        else
            EXPECT_EQ(colourCodedFrameIndex(*image), c.frame) << label;
    }
}

TEST_F(StillFrameThumbnailProviderTest, PicturesAreKeptOnDiskByModificationTime)
{
    {
        StillFrameThumbnailProvider first(cacheFolder());
        EXPECT_FALSE(first.cachedThumbnail(request()));
        const auto made = wait(first.thumbnail(request(), {}));
        ASSERT_TRUE(made);
        EXPECT_EQ(first.cachedThumbnail(request()).value(), *made);
        const auto file = first.cacheFile(request());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(cacheFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // The recording is gone: a new provider still has the picture of this version of the
    // project, and none of a later one.
    fs::remove(screen);
    StillFrameThumbnailProvider second(cacheFolder());
    const auto kept = wait(second.thumbnail(request(), {}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(colourCodedFrameIndex(*kept), 3);
    ProjectThumbnailRequest saved = request();
    saved.modifiedAt += 1s;
    EXPECT_FALSE(wait(second.thumbnail(saved, {})));

    // A damaged cache file is made again.
    ProjectThumbnailRequest fromPicture = request();
    fromPicture.thumbnailURL = package / "thumbnail.png";
    ASSERT_TRUE(wait(second.thumbnail(fromPicture, {})));
    std::ofstream(second.cacheFile(fromPicture), std::ios::trunc) << "garbage";
    StillFrameThumbnailProvider third(cacheFolder());
    const auto remade = wait(third.thumbnail(fromPicture, {}));
    ASSERT_TRUE(remade);
    EXPECT_TRUE(isRed(*remade));
    EXPECT_FALSE(QImage(QString::fromStdString(third.cacheFile(fromPicture).string())).isNull());
}

TEST_F(StillFrameThumbnailProviderTest, AStoppedRequestMakesNothing)
{
    StillFrameThumbnailProvider provider(cacheFolder());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(wait(provider.thumbnail(request(), stop.get_token())));
    EXPECT_FALSE(fs::exists(provider.cacheFile(request())));
}

TEST_F(StillFrameThumbnailProviderTest, TheDiskCacheDropsTheLeastRecentlyUsedFilesBeyondItsBudget)
{
    fs::create_directories(cacheFolder());
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 4; ++i) {
        const auto file = cacheFolder() / ("entry-" + std::to_string(i) + ".jpg");
        std::ofstream(file) << std::string(1000, 'x');
        fs::last_write_time(file, now - hours(10 - i));
    }
    StillFrameThumbnailProvider provider(cacheFolder(), {1, 1 << 20, 2500});
    provider.trimDiskCache();
    EXPECT_FALSE(fs::exists(cacheFolder() / "entry-0.jpg"));
    EXPECT_FALSE(fs::exists(cacheFolder() / "entry-1.jpg"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "entry-2.jpg"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "entry-3.jpg"));
}

} // namespace
} // namespace pal
