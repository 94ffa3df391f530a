#include "platform/system/RegularFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <istream>
#include <iterator>

namespace pal {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsRegularFilesUpToTheirSizeWhenOpened)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "data.json";
    std::ofstream(file) << "[1,2,3]";

    auto opened = RegularFile::open(file, 7);
    ASSERT_TRUE(opened.has_value());
    // Bytes appended after the size check are not read: the limit holds for a growing file.
    std::ofstream(file, std::ios::app) << std::string(100, ' ');
    EXPECT_EQ(opened->readAll().value(), "[1,2,3]");

    auto streamed = RegularFile::open(file, 1000);
    ASSERT_TRUE(streamed.has_value());
    const auto buffer = streamed->streamBuffer();
    std::istream in(buffer.get());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "[1,2,3]" + std::string(100, ' '));
    EXPECT_FALSE(buffer->error());
}

TEST(RegularFile, RefusesWhatIsNoRegularFileOrTooLarge)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    std::ofstream(root / "eight") << "12345678";
    struct Case {
        fs::path path;
        FileReadError::Kind kind;
    };
    const Case cases[] = {
        {root / "fifo", FileReadError::Kind::notARegularFile}, // returns at once: no writer is waited for
        {root, FileReadError::Kind::notARegularFile},
        {"/dev/null", FileReadError::Kind::notARegularFile},
        {root / "eight", FileReadError::Kind::tooLarge},
        {root / "missing", FileReadError::Kind::unreadable},
    };
    for (const auto& c : cases) {
        const auto read = readRegularFile(c.path, 7);
        ASSERT_FALSE(read.has_value()) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path;
        EXPECT_FALSE(read.error().description().empty());
    }
    EXPECT_EQ(readRegularFile(root / "eight", 7).error().description(),
              "It is larger than 7 bytes, the most that is read.");
    EXPECT_EQ(readRegularFile(root / "eight", 8).value(), "12345678");
}

} // namespace
} // namespace pal
