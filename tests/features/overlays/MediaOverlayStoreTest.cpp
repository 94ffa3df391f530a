#include "features/overlays/MediaOverlayStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pal {
namespace {

namespace fs = std::filesystem;

class MediaOverlayStoreTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(package()); }
    fs::path path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }
    fs::path package() const { return path("Demo.pallastrome"); }
    static void write(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    QTemporaryDir m_dir;
};

TEST_F(MediaOverlayStoreTest, ImportsBesideTakenNamesUnderTheNextCounter)
{
    fs::create_directories(package() / "media");
    write(package() / "media/logo.png", "first");
    write(package() / "media/logo-2.png", "second");
    write(path("logo.png"), "third");

    const auto stored = MediaOverlayStore::importMedia(path("logo.png"), package());
    ASSERT_TRUE(stored) << stored.error().description();
    EXPECT_EQ(*stored, "media/logo-3.png");
    EXPECT_EQ(read(package() / "media/logo-3.png"), "third");
    EXPECT_EQ(read(package() / "media/logo.png"), "first");
    EXPECT_EQ(read(path("logo.png")), "third"); // copied, not moved
}

TEST_F(MediaOverlayStoreTest, TheFirstImportMakesTheMediaFolder)
{
    write(path("clip.mov"), "movie");
    const auto stored = MediaOverlayStore::importMedia(path("clip.mov"), package());
    ASSERT_TRUE(stored) << stored.error().description();
    EXPECT_EQ(*stored, "media/clip.mov");
    EXPECT_EQ(read(package() / "media/clip.mov"), "movie");
}

TEST_F(MediaOverlayStoreTest, FreeNamesCountFoldersAsTakenAndKeepEarlierDots)
{
    const fs::path media = package() / "media";
    fs::create_directories(media / "frame.png");
    write(media / "notes", "n");
    write(media / "shot.v1.png", "s");
    EXPECT_EQ(MediaOverlayStore::uniqueFileURL("frame.png", media), media / "frame-2.png");
    EXPECT_EQ(MediaOverlayStore::uniqueFileURL("notes", media), media / "notes-2");
    EXPECT_EQ(MediaOverlayStore::uniqueFileURL("shot.v1.png", media), media / "shot.v1-2.png");
    EXPECT_EQ(MediaOverlayStore::uniqueFileURL("new.png", media), media / "new.png");
}

TEST_F(MediaOverlayStoreTest, AMissingSourceIsACopyFailureThatAddsNoFile)
{
    const auto stored = MediaOverlayStore::importMedia(path("gone.png"), package());
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind, MediaOverlayStore::StoreError::Kind::copyFailed);
    EXPECT_NE(stored.error().description().find("couldn't be copied"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(package() / "media"));
}

} // namespace
} // namespace pal
