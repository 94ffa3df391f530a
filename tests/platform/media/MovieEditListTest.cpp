#include "platform/media/MovieEditList.h"

#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace pal {
namespace {

using test::MediaFixtures;

// Big-endian fields and boxes, to write small movie headers by hand.
std::string be(std::uint64_t value, int bytes)
{
    std::string out(std::size_t(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[std::size_t(i)] = char(value & 0xff);
    return out;
}

std::string box(const char* type, const std::string& payload)
{
    return be(8 + payload.size(), 4) + type + payload;
}

std::string mvhd(std::uint32_t timescale)
{
    return box("mvhd", be(0, 4) + be(0, 4) + be(0, 4) + be(timescale, 4) + be(0, 4));
}

std::string tkhd(std::uint32_t trackID)
{
    return box("tkhd", be(0, 4) + be(0, 4) + be(0, 4) + be(trackID, 4));
}

struct Edit {
    std::uint64_t duration;
    std::int64_t mediaTime;
};

std::string elst(std::initializer_list<Edit> edits, int version = 0)
{
    std::string payload = be(std::uint64_t(version) << 24, 4) + be(edits.size(), 4);
    for (const Edit& e : edits) {
        const int width = version == 1 ? 8 : 4;
        payload += be(e.duration, width) + be(std::uint64_t(e.mediaTime), width) + be(0x10000, 4);
    }
    return box("elst", payload);
}

std::string trak(std::uint32_t trackID, const std::string& edits)
{
    return box("trak", tkhd(trackID) + (edits.empty() ? std::string() : box("edts", edits)));
}

std::string movie(const std::string& moovContent)
{
    return box("ftyp", "qt  " + be(0, 4)) + box("moov", moovContent) + box("mdat", "");
}

TEST(MovieEditList, FindsWhereTheFirstShownEditOfTheTrackStarts)
{
    MediaFixtures fixtures;
    struct Case {
        const char* name;
        std::string file;
        std::optional<MediaTime> start;
    };
    const std::string twoTracks = mvhd(1000) + trak(1, elst({{500, -1}, {1000, 0}}))
                                  + trak(2, elst({{200, -1}, {90, -1}, {1000, 120}}));
    const std::string wideContent = mvhd(600) + trak(2, elst({{30, -1}, {60, 0}}));
    const std::string wideMoov = be(1, 4) + "moov" + be(16 + wideContent.size(), 8) + wideContent;
    const Case cases[] = {
        {"the track asked for, not the first", movie(twoTracks), MediaTime{290, 1000}},
        {"version 1 entries", movie(mvhd(600) + trak(2, elst({{120, -1}, {600, 0}}, 1))), MediaTime{120, 600}},
        {"a shown edit first", movie(mvhd(600) + trak(2, elst({{600, 30}}))), MediaTime{0, 600}},
        {"a 64-bit box size", box("ftyp", "qt  ") + wideMoov, MediaTime{30, 600}},
        {"the header after the tracks", movie(trak(2, elst({{45, -1}, {60, 0}})) + mvhd(90)), MediaTime{45, 90}},
        {"only empty edits", movie(mvhd(600) + trak(2, elst({{120, -1}}))), std::nullopt},
        {"no edit list", movie(mvhd(600) + trak(2, "")), std::nullopt},
        {"no such track", movie(mvhd(600) + trak(1, elst({{120, -1}, {600, 0}}))), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = fixtures.textFile("edits.mov", c.file);
        const auto start = readFirstShownEditStart(path, 2);
        ASSERT_TRUE(start.has_value()) << c.name << ": " << mediaErrorDescription(start.error());
        EXPECT_EQ(*start, c.start) << c.name;
    }
}

TEST(MovieEditList, DamagedHeadersAreDamageAndNeverReadBeyondTheirBoxes)
{
    MediaFixtures fixtures;
    const std::string track = trak(2, elst({{120, -1}, {600, 0}}));
    std::string countTooLarge = elst({{120, -1}, {600, 0}});
    countTooLarge.replace(12, 4, be(0x10000000, 4));
    std::string childTooLarge = track;
    childTooLarge.replace(8, 4, be(0x7fffffff, 4)); // the track header claims more than its track
    std::string junk;
    for (int i = 0; i < 100'001; ++i)
        junk += box("free", "");
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"entry count beyond the box", movie(mvhd(600) + trak(2, countTooLarge))},
        {"child beyond its parent", movie(mvhd(600) + childTooLarge)},
        {"box smaller than its header", box("ftyp", "qt  ") + be(4, 4) + "moov"},
        {"no movie header box", box("ftyp", "qt  ") + box("mdat", "")},
        {"edits without a time scale", movie(mvhd(0) + track)},
        {"empty edits longer than time holds",
         movie(mvhd(600) + trak(2, elst({{0x7fffffffffffffff, -1}, {1, -1}, {600, 0}}, 1)))},
        {"a file cut inside a box", movie(mvhd(600) + track).substr(0, 60)},
        {"endless junk before the movie", junk + movie(mvhd(600) + track)},
    };
    for (const Case& c : cases) {
        const auto path = fixtures.textFile("damaged.mov", c.file);
        const auto start = readFirstShownEditStart(path, 2);
        ASSERT_FALSE(start.has_value()) << c.name;
        EXPECT_EQ(start.error(), MediaError::damaged) << c.name;
    }
}

TEST(MovieEditList, OnlyRegularFilesAreRead)
{
    MediaFixtures fixtures;
    const auto fifo = fixtures.folder() / "pipe.mov";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO without a writer would block a plain reader for good.
    EXPECT_EQ(readFirstShownEditStart(fifo, 1).error(), MediaError::notMedia);
    EXPECT_EQ(readFirstShownEditStart(fixtures.folder(), 1).error(), MediaError::notMedia);
    EXPECT_EQ(readFirstShownEditStart(fixtures.folder() / "missing.mov", 1).error(), MediaError::fileMissing);
}

} // namespace
} // namespace pal
