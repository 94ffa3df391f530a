#include "project/FileCopy.h"
#include "support/FileSizeLimit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace pal {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

class FileCopyTest : public ::testing::Test {
protected:
    fs::path path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }
    QTemporaryDir m_dir;
};

TEST(FileCopy, CandidatesPutTheCounterBeforeTheLastDot)
{
    struct Case {
        const char* name;
        int attempt;
        const char* expected;
    };
    const Case cases[] = {
        {"voice.m4a", 1, "voice.m4a"},    {"voice.m4a", 3, "voice-3.m4a"},  {"take", 2, "take-2"},
        {"clip.final.png", 2, "clip.final-2.png"}, {".hidden", 2, ".hidden-2"}, {"take.", 2, "take.-2"},
        {"Photo.JPG", 12, "Photo-12.JPG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeNameCandidate(c.name, c.attempt), c.expected) << c.name << " #" << c.attempt;
}

TEST_F(FileCopyTest, CopiesUnderTheFirstNameThatNothingHasAndLeavesTheSource)
{
    const fs::path folder = path("media");
    fs::create_directories(folder / "shot-3.png"); // a folder takes a name as much as a file does
    writeFile(folder / "shot.png", "old");
    writeFile(folder / "shot-2.png", "older");
    fs::create_symlink("nowhere", folder / "shot-4.png"); // so does a dangling link
    writeFile(path("shot.png"), "new picture");

    EXPECT_EQ(firstFreePath("shot.png", folder), folder / "shot-5.png");
    const auto copy = copyIntoFolderUnderFreeName(path("shot.png"), folder);
    ASSERT_TRUE(copy) << copy.error().message();
    EXPECT_EQ(*copy, folder / "shot-5.png");
    EXPECT_EQ(contentOf(*copy), "new picture");
    EXPECT_EQ(contentOf(path("shot.png")), "new picture");
    EXPECT_EQ(contentOf(folder / "shot.png"), "old");
    EXPECT_EQ(contentOf(folder / "shot-2.png"), "older");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(FileCopyTest, CopiesRunningAtOnceNeverShareAName)
{
    const fs::path folder = path("media");
    fs::create_directories(folder);
    constexpr int copies = 16;
    std::vector<fs::path> sources;
    for (int i = 0; i < copies; ++i) {
        fs::create_directories(path("from" + std::to_string(i)));
        sources.push_back(path("from" + std::to_string(i)) / "take.wav");
        writeFile(sources.back(), std::string(20000, char('a' + i)));
    }
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<std::expected<fs::path, std::error_code>>> running;
    for (const fs::path& source : sources)
        running.push_back(std::async(std::launch::async, [&, source] {
            start.wait();
            return copyIntoFolderUnderFreeName(source, folder);
        }));
    go.set_value();

    std::set<fs::path> names;
    for (int i = 0; i < copies; ++i) {
        const auto copy = running[std::size_t(i)].get();
        ASSERT_TRUE(copy) << copy.error().message();
        names.insert(*copy);
        EXPECT_EQ(contentOf(*copy), std::string(20000, char('a' + i))) << *copy;
    }
    EXPECT_EQ(names.size(), std::size_t(copies));
}

TEST_F(FileCopyTest, SourcesThatAreNoRegularFileAreRefusedWithoutTouchingTheFolder)
{
    const fs::path folder = path("media");
    fs::create_directories(folder);
    fs::create_directories(path("album"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    for (const char* name : {"missing.png", "album", "pipe"}) {
        const auto copy = copyIntoFolderUnderFreeName(path(name), folder);
        ASSERT_FALSE(copy) << name;
        EXPECT_FALSE(copy.error().message().empty());
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

// A copy that runs out of room (here: a file size limit) removes what it wrote.
TEST_F(FileCopyTest, ACopyThatFailsPartWayLeavesNothingBehind)
{
    const fs::path folder = path("media");
    fs::create_directories(folder);
    writeFile(path("long.mov"), std::string(256 * 1024, 'x'));

    EXPECT_TRUE(test::passesWithFileSizeLimit(16 * 1024, [&] {
        const auto copy = copyIntoFolderUnderFreeName(path("long.mov"), folder);
        return !copy && copy.error() == std::errc::file_too_large;
    }));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fs::file_size(path("long.mov")), 256u * 1024u);
}

TEST_F(FileCopyTest, PackageFoldersStayInsideThePackage)
{
    const fs::path package = path("Demo.pallastrome");
    fs::create_directories(package);
    fs::create_directories(path("elsewhere"));
    writeFile(path("voice.m4a"), "sound");

    const auto first = copyIntoPackageFolder(path("voice.m4a"), package, "media/audio");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, "media/audio/voice.m4a");
    EXPECT_EQ(contentOf(package / "media/audio/voice.m4a"), "sound");

    // A package that links its media folder out of itself gets nothing written there.
    const fs::path shared = path("Shared.pallastrome");
    fs::create_directories(shared);
    fs::create_directory_symlink(path("elsewhere"), shared / "media");
    const auto refused = copyIntoPackageFolder(path("voice.m4a"), shared, "media");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

} // namespace
} // namespace pal
