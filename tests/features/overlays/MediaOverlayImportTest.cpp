// Overlay media taken into a package: only what the compositor can draw whole is kept, and a refused
// file says what is wrong with it and leaves nothing behind.
#include "features/overlays/MediaOverlayImport.h"

#include "platform/media/MediaFixtures.h"
#include "support/DamagedPictures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pal {
namespace {

namespace fs = std::filesystem;
using Kind = OverlayMediaImportError::Kind;

TEST(MediaOverlayImport, OnlyMediaThatDecodesWholeIsTakenAndARefusalSaysWhy)
{
    test::MediaFixtures fixtures;
    const fs::path package = fixtures.folder() / "Demo.pallastrome";
    fs::create_directories(package);
    const auto file = [&](const std::string& name, const QByteArray& bytes) {
        const fs::path path = fixtures.folder() / name;
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path;
    };
    const fs::path movie = fixtures.patternVideo("clip.mp4", 30, 1.0);
    struct Case {
        fs::path source;
        std::optional<Kind> refusal;
        const char* message;
    };
    const Case cases[] = {
        {file("whole.png", testing::encodedPicture(testing::detailedPicture(), "PNG")), std::nullopt, ""},
        {movie, std::nullopt, ""},
        {file("cut.png", testing::pictureCutInHalf("PNG")), Kind::damagedPicture, "The picture is damaged."},
        {file("cut.jpg", testing::pictureCutInHalf("JPEG")), Kind::damagedPicture, "The picture is damaged."},
        {file("huge.png", testing::pngHeaderClaiming(60000, 60000)), Kind::pictureTooLarge,
         "The picture is larger than 100 megapixels and can't be used."},
        {fixtures.withZeroedSamples(movie, "zeroed.mp4"), Kind::damagedMovie, "The movie is damaged."},
        {fixtures.cutShort(movie, "half copied.mp4", 0.5), Kind::damagedMovie, "The movie is damaged."},
        {fixtures.withStatedPictureSize(movie, "huge.mp4", QSize(8000, 8000)), Kind::movieTooLarge,
         "The movie's pictures are too large to be shown."},
        {file("notes.png", "not a picture"), Kind::notMedia, "That file isn't a picture or movie that can be shown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        const auto imported = importOverlayMedia(c.source, package);
        if (!c.refusal) {
            ASSERT_TRUE(imported.has_value()) << imported.error().message().toStdString();
            EXPECT_TRUE(fs::exists(package / imported->mediaPath));
            continue;
        }
        ASSERT_FALSE(imported.has_value());
        EXPECT_EQ(imported.error().kind, *c.refusal);
        EXPECT_EQ(imported.error().message().toStdString(), c.message);
        EXPECT_FALSE(fs::exists(package / "media" / c.source.filename()));
    }
}

} // namespace
} // namespace pal
