#include "export/QuickExportStaging.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <regex>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every case gets a cache folder of its own through XDG_CACHE_HOME.
class QuickExportStagingTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    fs::path folder() const { return *quickExportsDirectory(); }
    fs::path touch(const std::string& name, fs::file_time_type modified) const
    {
        const fs::path path = folder() / name;
        std::ofstream(path) << "x";
        fs::last_write_time(path, modified);
        return path;
    }

    QTemporaryDir m_cache;
};

TEST_F(QuickExportStagingTest, NamesKeepThePackageNameAndAddEightUpperCaseHexDigits)
{
    const auto first = quickExportFileURL("/projects/Demo.pallastrome", ExportFormat::mp4);
    const auto second = quickExportFileURL("/projects/Demo.pallastrome/", ExportFormat::mp4);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(fs::is_directory(first->parent_path()));
    EXPECT_EQ(first->parent_path(), fs::path(m_cache.path().toStdString()) / "Pallastrome" / "QuickExports");
    const std::regex name("^Demo-[0-9A-F]{8}\\.mp4$");
    EXPECT_TRUE(std::regex_match(first->filename().string(), name)) << *first;
    EXPECT_TRUE(std::regex_match(second->filename().string(), name)) << *second;
    EXPECT_NE(*first, *second);
    EXPECT_FALSE(fs::exists(*first));

    const auto dotted = quickExportFileURL("/projects/Sprint 4.2 demo.pallastrome", ExportFormat::gif);
    ASSERT_TRUE(dotted);
    EXPECT_TRUE(std::regex_match(dotted->filename().string(), std::regex("^Sprint 4\\.2 demo-[0-9A-F]{8}\\.gif$")));
}

TEST_F(QuickExportStagingTest, PruningRemovesOnlyWhatIsOlderThanSevenDays)
{
    const auto now = fs::file_time_type::clock::now();
    const fs::path atCutoff = touch("at-cutoff.mp4", now - 604'800s);
    const fs::path older = touch("older.mp4", now - 604'801s);
    const fs::path fresh = touch("fresh.gif", now - 10s);
    const fs::path hidden = touch(".hidden.partial", now - 30 * 24h);
    fs::create_directory(folder() / "old-folder");
    touch("old-folder/inside.mp4", now - 30 * 24h);
    fs::last_write_time(folder() / "old-folder", now - 30 * 24h);

    pruneQuickExports(now);
    EXPECT_TRUE(fs::exists(atCutoff));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(hidden));
    EXPECT_FALSE(fs::exists(folder() / "old-folder"));
}

TEST_F(QuickExportStagingTest, ListsNewestFirstWithUndatedLastAndHiddenLeftOut)
{
    const auto now = fs::file_time_type::clock::now();
    touch("middle.mp4", now - 2h);
    touch("newest.gif", now - 1h);
    touch("oldest.mp4", now - 3h);
    touch(".hidden", now);
    fs::create_symlink(folder() / "missing-target", folder() / "undated.mp4"); // its date can't be read

    std::vector<std::string> names;
    for (const fs::path& path : quickExportFiles())
        names.push_back(path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"newest.gif", "middle.mp4", "oldest.mp4", "undated.mp4"}));

    pruneQuickExports(now + 365 * 24h);
    EXPECT_TRUE(fs::is_symlink(folder() / "undated.mp4"));
    EXPECT_TRUE(quickExportFiles().size() == 1);
}

TEST_F(QuickExportStagingTest, PruningAnAbsentFolderCreatesItEmpty)
{
    const fs::path expected = fs::path(m_cache.path().toStdString()) / "Pallastrome" / "QuickExports";
    ASSERT_FALSE(fs::exists(expected));
    pruneQuickExports(fs::file_time_type::clock::now());
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(fs::is_empty(expected));
}

} // namespace
} // namespace pal
