#include "project/JsonCoding.h"
#include "project/TypingSuggestion.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal {
namespace {

using M = RecordedKeyModifiers;

KeyboardEvent press(double t, std::string label, M modifiers = {}, bool repeat = false)
{
    return {Uuid::random(), t, 0, std::move(label), modifiers, repeat};
}

std::vector<std::pair<double, double>> spans(const std::vector<TypingSuggestion>& suggestions)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& s : suggestions)
        out.emplace_back(s.start, s.end);
    return out;
}

TEST(TypingSuggestion, FourLettersGiveOneStableSuggestion)
{
    const std::vector<KeyboardEvent> hell{press(1.0, "H"), press(1.3, "E"), press(1.6, "L"), press(1.9, "L")};
    const auto found = TypingSuggestion::detect(hell);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, 0.75);
    EXPECT_EQ(found[0].end, 2.15);
    EXPECT_FALSE(found[0].isDismissed);
    EXPECT_EQ(found[0].id.toString(), "56A26B02-153A-40B8-B93F-FC541DCBFC5E");
    EXPECT_EQ(found[0].id, stableUUID("typing:750:2150"));

    // Order of the input does not matter, and the argument is left alone.
    std::vector<KeyboardEvent> shuffled{hell[2], hell[0], hell[3], hell[1]};
    const auto before = shuffled;
    EXPECT_EQ(TypingSuggestion::detect(shuffled), found);
    EXPECT_EQ(shuffled, before);
}

TEST(TypingSuggestion, RunsSplitAndJoinAsTheRulesSay)
{
    struct Case {
        const char* name;
        std::vector<KeyboardEvent> presses;
        std::vector<std::pair<double, double>> expected;
    };
    const Case cases[] = {
        {"Esc inside the run", {press(1.0, "H"), press(1.3, "E"), press(1.4, "Esc"), press(1.6, "L"), press(1.9, "L")}, {}},
        {"arrow ends the run", {press(0, "A"), press(0.1, "B"), press(0.2, "↑"), press(0.3, "C"), press(0.4, "D")}, {}},
        {"start clamps to 0", {press(0.1, "A"), press(0.2, "B"), press(0.3, "C"), press(0.4, "D")}, {{0, 0.65}}},
        {"gap of exactly 0.9 keeps the run",
         {press(0, "A"), press(0.9, "B"), press(1.0, "C"), press(1.1, "D")}, {{0, 1.35}}},
        {"gap over 0.9 splits",
         {press(0, "A"), press(0.1, "B"), press(0.2, "C"), press(1.1001, "D")}, {}},
        {"shift and option type", {press(1, "A", M::shift), press(1.1, "E", M::option), press(1.2, "B"), press(1.3, "C")},
         {{0.75, 1.55}}},
        {"command ends the run", {press(1, "A"), press(1.1, "C", M::command), press(1.2, "B"), press(1.3, "C"), press(1.4, "D")}, {}},
        {"control ends the run", {press(1, "A"), press(1.1, "B"), press(1.2, "C", M::control), press(1.3, "D"), press(1.4, "E")}, {}},
        {"repeats neither count nor split, even with command",
         {press(1, "A"), press(1.1, "B"), press(1.2, "A", M::command, true), press(1.3, "A", {}, true), press(1.4, "C")}, {}},
        {"repeat inside a counted run",
         {press(1, "A"), press(1.1, "B"), press(1.2, "B", M::command, true), press(1.3, "C"), press(1.4, "D")},
         {{0.75, 1.65}}},
        {"named editing keys count", {press(1, "Tab"), press(1.1, "Return"), press(1.2, "Space"), press(1.3, "Delete")},
         {{0.75, 1.55}}},
        {"Key labels and words end the run",
         {press(1, "A"), press(1.1, "B"), press(1.2, "Key 122"), press(1.3, "C"), press(1.4, "D"), press(1.5, "Home"),
          press(1.6, "E")},
         {}},
        {"empty label ends the run", {press(1, "A"), press(1.1, "B"), press(1.2, ""), press(1.3, "C"), press(1.4, "D")}, {}},
        {"one grapheme of several code points counts",
         {press(1, "e\u0301"), press(1.1, "🇩🇪"), press(1.2, "ß"), press(1.3, "7")}, {{0.75, 1.55}}},
        {"two runs side by side",
         {press(0, "A"), press(0.1, "B"), press(0.2, "C"), press(0.3, "D"), press(1.3, "E"), press(1.4, "F"),
          press(1.5, "G"), press(1.6, "H")},
         {{0, 0.55}, {1.05, 1.85}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spans(TypingSuggestion::detect(c.presses)), c.expected) << c.name;
}

TEST(TypingSuggestion, NonFiniteTimesAreLeftOut)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<KeyboardEvent> presses{press(nan, "X"), press(1.0, "H"), press(inf, "Y"), press(1.3, "E"),
                                             press(1.6, "L"), press(-inf, "Z"), press(1.9, "L")};
    const auto found = TypingSuggestion::detect(presses);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id.toString(), "56A26B02-153A-40B8-B93F-FC541DCBFC5E");

    // Finite but too large for whole milliseconds: no suggestion rather than a made-up key.
    const double huge = std::numeric_limits<double>::max();
    EXPECT_TRUE(TypingSuggestion::detect({press(huge, "A"), press(huge, "B"), press(huge, "C"), press(huge, "D")}).empty());
}

TEST(TypingSuggestion, StableUuidMatchesTheDerivation)
{
    EXPECT_EQ(stableUUID("typing:750:2150").toString(), "56A26B02-153A-40B8-B93F-FC541DCBFC5E");
    const Uuid empty = stableUUID("");
    EXPECT_EQ(empty.bytes[6] >> 4, 4);
    EXPECT_EQ(empty.bytes[8] & 0xC0, 0x80);
    // FNV-1a 64 of "" is the offset basis itself, laid out least significant byte first.
    EXPECT_EQ(empty.bytes[0], 0x25);
    EXPECT_EQ(empty.bytes[7], 0xcb);
    EXPECT_NE(stableUUID("typing:0:650"), stableUUID("typing:0:651"));
}

TEST(TypingSuggestion, JsonNeedsAllFourKeys)
{
    const TypingSuggestion s{stableUUID("typing:0:650"), 0, 0.65, true};
    const auto text = encodeJsonText(s, JsonLayout::compact).value();
    EXPECT_EQ(decodeJsonText<TypingSuggestion>(text).value(), s);
    for (const char* key : {"id", "start", "end", "isDismissed"}) {
        Json j = Json::parse(text);
        j.erase(key);
        EXPECT_FALSE(decodeJsonText<TypingSuggestion>(j.dump()).has_value()) << key;
    }
}

} // namespace
} // namespace pal
