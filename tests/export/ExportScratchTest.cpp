#include "export/ExportScratch.h"

#include "project/Uuid.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <optional>

namespace pal {
namespace {

namespace fs = std::filesystem;

// Every case gets a cache folder of its own through XDG_CACHE_HOME.
class ExportScratchTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    fs::path place() const { return fs::path(m_place.path().toStdString()); }

    static fs::path file(const fs::path& path, const std::string& text = "data")
    {
        std::ofstream(path) << text;
        return path;
    }
    // The working folder of an MP4 export, as it stands while frames are written.
    fs::path workingFolder() const
    {
        const fs::path folder = place() / Uuid::random().toString();
        fs::create_directory(folder);
        file(folder / "video.mov");
        file(folder / "audio.m4a");
        return folder;
    }
    // Claims `path` in a child process that then dies without letting go, as a crash does.
    static bool claimedByADeadProcess(const fs::path& path)
    {
        return test::passesInChildProcess([] { return true; },
                                          [&] {
                                              static std::optional<ExportScratchClaim> leaked;
                                              auto claim = ExportScratchClaim::claim(path);
                                              if (claim)
                                                  leaked.emplace(std::move(*claim));
                                              return claim.has_value();
                                          });
    }
    static std::size_t recordCount()
    {
        const auto folder = exportScratchDirectory();
        return folder ? std::size_t(std::distance(fs::directory_iterator(*folder), fs::directory_iterator())) : 0;
    }

    QTemporaryDir m_cache;
    QTemporaryDir m_place;
};

TEST_F(ExportScratchTest, WhatDeadExportsLeftGoesAtLaunchAndNothingElse)
{
    // Left by crashed exports: a staging file beside a destination and a working folder.
    const fs::path staging = file(place() / ".Demo.mp4.0A1B2C3D.partial");
    const fs::path working = workingFolder();
    ASSERT_TRUE(claimedByADeadProcess(staging));
    ASSERT_TRUE(claimedByADeadProcess(working));
    // Recorded by a dead export but not shaped like scratch: someone's file, a folder with more in it.
    const fs::path stranger = file(place() / "Demo.mp4");
    const fs::path crowded = workingFolder();
    file(crowded / "notes.txt");
    ASSERT_TRUE(claimedByADeadProcess(stranger));
    ASSERT_TRUE(claimedByADeadProcess(crowded));
    // A live export of this process.
    const fs::path live = file(place() / ".Live.gif.99999999.partial");
    auto liveClaim = ExportScratchClaim::claim(live);
    ASSERT_TRUE(liveClaim);

    EXPECT_EQ(removeDeadExportLeftovers(), 2);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(working));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(crowded / "notes.txt"));
    EXPECT_TRUE(fs::exists(live));
    // Only the live export's record is left; it goes with its claim.
    EXPECT_EQ(recordCount(), 1u);
    liveClaim = std::unexpected(std::error_code());
    EXPECT_EQ(recordCount(), 0u);
    EXPECT_EQ(removeDeadExportLeftovers(), 0);
    EXPECT_TRUE(fs::exists(live));
}

} // namespace
} // namespace pal
