// Recorded movies torn part way through a fragment, cut back to their last complete one.
#include "platform/media/FragmentedMovieRepair.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/TimedMediaFixtures.h"
#include "platform/media/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace pal {
namespace {

namespace fs = std::filesystem;

struct TopBox {
    std::string type;
    std::uintmax_t offset = 0;
    std::uintmax_t size = 0;
};

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's top-level boxes (32-bit sizes, as the recorder writes them).
std::vector<TopBox> topBoxes(const std::string& bytes)
{
    std::vector<TopBox> boxes;
    for (std::uintmax_t at = 0; at + 8 <= bytes.size();) {
        std::uintmax_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
        if (size < 8)
            break;
        boxes.push_back({bytes.substr(at + 4, 4), at, size});
        at += size;
    }
    return boxes;
}

fs::path truncatedCopy(const fs::path& source, const fs::path& target, std::uintmax_t bytes)
{
    const std::string content = bytesOf(source);
    std::ofstream(target, std::ios::binary).write(content.data(), std::streamsize(std::min<std::uintmax_t>(bytes, content.size())));
    return target;
}

int frameCount(const fs::path& movie)
{
    auto reader = VideoFrameReader::open(movie);
    if (!reader)
        return -1;
    int frames = 0;
    while (true) {
        auto frame = reader->readNext();
        if (!frame || !*frame)
            return frame ? frames : -1;
        ++frames;
    }
}

TEST(FragmentedMovieRepair, ATornFileIsCutBackToItsLastCompleteFragmentAndReadsToThere)
{
    test::MediaFixtures fixtures;
    // 5 s at 30 fps in 2-second fragments, as the recorder writes them.
    const fs::path movie = test::recordedColourCodedMovie(fixtures, "screen.mov", 30, 150, 0.0);
    ASSERT_FALSE(movie.empty());
    const std::string whole = bytesOf(movie);
    const auto boxes = topBoxes(whole);
    // A fragment is an index box and the data box after it.
    std::vector<std::uintmax_t> dataEnds;
    std::vector<TopBox> indexes;
    std::string listing;
    for (const auto& box : boxes) {
        listing += box.type + " ";
        if (box.type == "mdat")
            dataEnds.push_back(box.offset + box.size);
        if (box.type == "moof")
            indexes.push_back(box);
    }
    ASSERT_EQ(dataEnds.size(), 3u) << listing;
    ASSERT_EQ(indexes.size(), 3u) << listing;
    const auto endOf = [&](std::size_t fragment) { return dataEnds[fragment]; };
    struct Case {
        const char* name;
        std::uintmax_t cutAt;      // bytes left by the crash
        std::uintmax_t keptBytes;  // after the repair
        int frames;                // that read back
    };
    const Case cases[] = {
        {"whole", whole.size(), whole.size(), 150},
        {"torn in the last data box", endOf(2) - 700, endOf(1), 120},
        {"torn in the second fragment's index", indexes[1].offset + 20, endOf(0), 60},
        {"torn in a box's header", endOf(0) + 3, endOf(0), 60},
        {"ends right after a fragment", endOf(1), endOf(1), 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path torn = truncatedCopy(movie, fixtures.folder() / (std::string(c.name) + ".mov"), c.cutAt);
        const auto repaired = cutToLastCompleteFragment(torn);
        ASSERT_TRUE(repaired.has_value()) << repaired.error();
        EXPECT_EQ(*repaired, (FragmentedMovieRepair{c.keptBytes, c.cutAt - c.keptBytes}));
        const std::string left = bytesOf(torn);
        EXPECT_EQ(left.size(), c.keptBytes);
        EXPECT_EQ(left, whole.substr(0, c.keptBytes)) << "every byte before the cut stays as it was";
        EXPECT_EQ(frameCount(torn), c.frames);
        const auto info = probeMedia(torn);
        ASSERT_TRUE(info.has_value());
        ASSERT_TRUE(info->duration.has_value());
        EXPECT_NEAR(info->duration->seconds(), c.frames / 30.0, 0.04);
    }
}

TEST(FragmentedMovieRepair, WhatCantBeRepairedIsRefusedAndLeftAsItWas)
{
    test::MediaFixtures fixtures;
    const fs::path movie = test::recordedColourCodedMovie(fixtures, "screen.mov", 30, 30, 0.0);
    ASSERT_FALSE(movie.empty());
    const std::string original = bytesOf(movie);
    const auto boxes = topBoxes(original);
    const auto moov = std::ranges::find(boxes, std::string("moov"), &TopBox::type);
    ASSERT_NE(moov, boxes.end());

    const fs::path tornHeader = truncatedCopy(movie, fixtures.folder() / "torn header.mov", moov->offset + moov->size / 2);
    const fs::path notMedia = fixtures.textFile("notes.mov", "just some text that is no movie at all");
    const fs::path link = fixtures.folder() / "link.mov";
    fs::create_symlink(movie, link);
    const fs::path folder = fixtures.folder() / "folder.mov";
    fs::create_directory(folder);
    for (const fs::path& file : {tornHeader, notMedia, link, folder, fixtures.folder() / "missing.mov"}) {
        SCOPED_TRACE(file.filename().string());
        std::error_code ignored;
        const std::string before = fs::is_regular_file(file, ignored) ? bytesOf(file) : std::string();
        EXPECT_FALSE(cutToLastCompleteFragment(file).has_value());
        if (fs::is_regular_file(file, ignored)) {
            EXPECT_EQ(bytesOf(file), before);
        }
    }
    EXPECT_EQ(bytesOf(movie), original) << "the link's target is untouched";
}

} // namespace
} // namespace pal
