#include "project/ClipSegment.h"
#include "project/CursorStyleID.h"
#include "project/JsonCoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace pal {
namespace {

TEST(JsonCoding, IntegerFieldsTakeOnlyIntegralNumbersWithinInt64)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"-7", -7},
        {"2.5", std::nullopt},
        {"1e19", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9.2233720368547758e18", std::nullopt}, // 2^63 as a double
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        std::int64_t value = 0;
        const Json j = Json::parse(c.json);
        if (c.expected) {
            EXPECT_NO_THROW(readJson(j, value)) << c.json;
            EXPECT_EQ(value, *c.expected) << c.json;
        } else {
            EXPECT_THROW(readJson(j, value), JsonCodingError) << c.json;
        }
    }
}

TEST(JsonCoding, NonFiniteNumbersFailTheWriteWithTheirPath)
{
    ClipSegment segment;
    segment.id = Uuid::random();
    segment.sourceEnd = 4;
    segment.cropRegion = CropRegion{0, 0, std::nan(""), 1};
    const auto written = encodeJsonText(segment, JsonLayout::pretty);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, JsonError::Kind::nonFiniteNumber);
    EXPECT_EQ(written.error().path, "cropRegion.width");

    segment.cropRegion.reset();
    segment.speed = std::numeric_limits<double>::infinity();
    const auto infinite = encodeJsonText(std::vector<ClipSegment>{segment, segment}, JsonLayout::compact);
    ASSERT_FALSE(infinite.has_value());
    EXPECT_EQ(infinite.error().path, "[0].speed");
    EXPECT_NE(infinite.error().description().find("[0].speed"), std::string::npos);
}

TEST(JsonCoding, UuidsReadInEitherCaseAndWriteUpperCase)
{
    const auto lower = decodeJsonText<Uuid>("\"56a26b02-153a-40b8-b93f-fc541dcbfc5e\"");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(dumpJson(writeJson(*lower), JsonLayout::compact), "\"56A26B02-153A-40B8-B93F-FC541DCBFC5E\"");
    EXPECT_EQ(*lower, *Uuid::fromString("56A26B02-153A-40B8-B93F-FC541DCBFC5E"));

    for (const char* bad : {"\"56a26b02153a40b8b93ffc541dcbfc5e\"", "\"56a26b02-153a-40b8-b93f-fc541dcbfc5\"",
                            "\"56a26b02-153a-40b8-b93f-fc541dcbfc5g\"", "\"{56a26b02-153a-40b8-b93f-fc541dcbfc5}\"",
                            "\"56a26b0-2153a-40b8-b93f-fc541dcbfc5e\"", "42"})
        EXPECT_FALSE(decodeJsonText<Uuid>(bad).has_value()) << bad;

    const Uuid fresh = Uuid::random();
    EXPECT_EQ(fresh.bytes[6] >> 4, 4);
    EXPECT_NE(fresh, Uuid::random());
}

TEST(JsonCoding, DatesAreWholeSecondsInUtc)
{
    using namespace std::chrono;
    const Timestamp noon = sys_days{2024y / May / 1} + 12h + 34min + 56s;
    struct Case {
        const char* text;
        std::optional<Timestamp> expected;
    };
    const Case cases[] = {
        {"\"2024-05-01T12:34:56Z\"", noon},
        {"\"2024-05-01T14:34:56+02:00\"", noon},
        {"\"2024-05-01T07:04:56-05:30\"", noon},
        {"\"2024-05-01T12:34:56.250Z\"", std::nullopt},
        {"\"2024-05-01T12:34:56\"", std::nullopt},
        {"\"2023-02-29T00:00:00Z\"", std::nullopt},
        {"\"2024-02-29T00:00:00Z\"", sys_days{2024y / February / 29}},
        {"\"2024-05-01 12:34:56Z\"", std::nullopt},
        {"736000000", std::nullopt},
        // The time type holds nanoseconds from 1970 in 64 bits: 1677-09-21T00:12:43.15Z to 2262-04-11T23:47:16.85Z.
        {"\"9999-12-31T23:59:59Z\"", std::nullopt},
        {"\"0000-01-01T00:00:00Z\"", std::nullopt},
        {"\"2262-04-11T23:47:17Z\"", std::nullopt},
        {"\"2262-04-11T23:47:16Z\"", sys_days{2262y / April / 11} + 23h + 47min + 16s},
        {"\"2262-04-12T01:47:16+02:00\"", sys_days{2262y / April / 11} + 23h + 47min + 16s},
        {"\"2262-04-11T23:47:16-00:01\"", std::nullopt},
        {"\"1677-09-21T00:12:43Z\"", std::nullopt},
        {"\"1677-09-21T00:12:44Z\"", sys_days{1677y / September / 21} + 12min + 44s},
    };
    for (const auto& c : cases) {
        const auto read = decodeJsonText<Timestamp>(c.text);
        EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.text;
        if (read && c.expected) {
            EXPECT_EQ(*read, *c.expected) << c.text;
        }
    }
    EXPECT_EQ(formatIsoDate(noon + 999ms), "2024-05-01T12:34:56Z");
    EXPECT_EQ(formatIsoDate(sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms), "1969-12-31T23:59:59Z");
}

TEST(JsonCoding, EnumerationsMatchRawValuesExactly)
{
    EXPECT_EQ(decodeJsonText<CursorStyleID>("\"Confetti\"").value(), CursorStyleID::confetti);
    EXPECT_FALSE(decodeJsonText<CursorStyleID>("\"confetti\"").has_value());
    EXPECT_FALSE(decodeJsonText<CursorStyleID>("\"Sparkle\"").has_value());
    EXPECT_EQ(encodeJsonText(CursorStyleID::bubble, JsonLayout::compact).value(), "\"Bubble\"");
    EXPECT_EQ(allCases<CursorStyleID>().size(), 6u);
}

TEST(JsonCoding, MalformedTextIsAClearError)
{
    const auto broken = decodeJsonText<ClipSegment>("{\"id\": ");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, JsonError::Kind::malformed);
    EXPECT_FALSE(broken.error().description().empty());
}

} // namespace
} // namespace pal
