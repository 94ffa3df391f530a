#include "project/JsonCoding.h"
#include "project/KeySoundPack.h"
#include "project/KeyboardEvent.h"
#include "project/KeyboardOverlaySettings.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using M = RecordedKeyModifiers;

TEST(RecordedKeyModifiers, SymbolsInFixedOrderIgnoringUnknownBits)
{
    struct Case {
        std::int64_t raw;
        const char* expected;
    };
    const Case cases[] = {
        {0, ""}, {9, "⇧⌘"}, {6, "⌃⌥"}, {16, ""}, {15, "⌃⌥⇧⌘"}, {1 | 32, "⌘"}, {-1, "⌃⌥⇧⌘"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::symbols(M(c.raw)), c.expected) << c.raw;
    EXPECT_EQ(M::symbols(M::command | M::shift) + "S", "⇧⌘S");
}

TEST(RecordedKeyModifiers, SetOperationsWorkOnTheBits)
{
    M set = M::command | M::shift;
    EXPECT_EQ(set.rawValue, 9);
    EXPECT_TRUE(set.contains(M::shift));
    EXPECT_FALSE(set.contains(M::option));
    EXPECT_TRUE(M::shift.isSubset(set));
    EXPECT_FALSE((M::shift | M::control).isSubset(set));
    set.insert(M(64));
    set.remove(M::command);
    EXPECT_EQ(set.rawValue, 72);
    EXPECT_EQ((set & M::shift), M::shift);
    EXPECT_EQ((set ^ M::shift).rawValue, 64);
    EXPECT_EQ((set - M(64)), M::shift);
    EXPECT_TRUE(M().isEmpty());
}

constexpr const char* pressJson =
    R"({"id":"56a26b02-153a-40b8-b93f-fc541dcbfc5e","timestamp":1.5,"keyCode":1,"keyLabel":"S","modifiers":25,"isRepeat":false})";

TEST(KeyboardEvent, ModifiersAreOneIntegerAndUnknownBitsSurvive)
{
    const auto press = decodeJsonText<KeyboardEvent>(pressJson).value();
    EXPECT_EQ(press.modifiers.rawValue, 25);
    EXPECT_TRUE(press.modifiers.contains(M::command | M::shift));
    EXPECT_EQ(M::symbols(press.modifiers), "⇧⌘");
    const Json written = Json::parse(encodeJsonText(press, JsonLayout::compact).value());
    EXPECT_EQ(written.at("modifiers"), 25);
    EXPECT_EQ(written.at("id"), "56A26B02-153A-40B8-B93F-FC541DCBFC5E");
    EXPECT_EQ(decodeJsonText<KeyboardEvent>(written.dump()).value(), press);

    KeyboardEvent repeat = press;
    repeat.isRepeat = true;
    EXPECT_NE(repeat, press);
}

TEST(KeyboardEvent, EveryKeyIsRequired)
{
    for (const char* key : {"id", "timestamp", "keyCode", "keyLabel", "modifiers", "isRepeat"}) {
        Json j = Json::parse(pressJson);
        j.erase(key);
        EXPECT_FALSE(decodeJsonText<KeyboardEvent>(j.dump()).has_value()) << key;
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"modifiers", Json{{"rawValue", 9}}}, {"modifiers", 1.5}, {"keyCode", "36"}, {"isRepeat", 0}}) {
        Json j = Json::parse(pressJson);
        j[key] = value;
        EXPECT_FALSE(decodeJsonText<KeyboardEvent>(j.dump()).has_value()) << key;
    }
}

TEST(RecordingFlag, IdAndTimestamp)
{
    const RecordingFlag flag{*Uuid::fromString("00000000-0000-4000-8000-00000000000A"), 12.5};
    EXPECT_EQ(encodeJsonText(flag, JsonLayout::compact).value(),
              R"({"id":"00000000-0000-4000-8000-00000000000A","timestamp":12.5})");
    EXPECT_FALSE(decodeJsonText<RecordingFlag>(R"({"id":"00000000-0000-4000-8000-00000000000A"})").has_value());
}

TEST(RecordedKeyLabel, NamedKeysFirstGraphemeOrKeyCode)
{
    struct Case {
        std::int64_t code;
        const char* characters;
        const char* expected;
    };
    const Case cases[] = {
        {36, "\r", "Return"}, {48, "\t", "Tab"},  {49, " ", "Space"}, {51, "\x7f", "Delete"},
        {53, "\x1b", "Esc"},  {123, "", "←"},     {124, "", "→"},     {125, "", "↓"},
        {126, "", "↑"},       {0, "a", "A"},      {41, ";", ";"},     {26, "7", "7"},
        {1000, "ß", "SS"},    {1001, "é", "É"},   {1002, "e\u0301x", "E\u0301"},
        {122, "", "Key 122"}, {1050, "", "Key 1050"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordedKeyLabel(c.code, c.characters), c.expected) << c.code;
}

TEST(KeySoundPack, RawValuesAndDisplayNames)
{
    const auto packs = allCases<KeySoundPack>();
    ASSERT_EQ(packs.size(), 18u);
    EXPECT_EQ(packs.front(), KeySoundPack::none);
    EXPECT_EQ(packs.back(), KeySoundPack::turquoise);
    EXPECT_EQ(enumFromRawValue<KeySoundPack>("nkCream"), KeySoundPack::nkCream);
    EXPECT_FALSE(enumFromRawValue<KeySoundPack>("NK Cream").has_value());
    EXPECT_FALSE(enumFromRawValue<KeySoundPack>("Brown").has_value());
    EXPECT_EQ(displayName(KeySoundPack::nkCream), "NK Cream");
    EXPECT_EQ(displayName(KeySoundPack::blackPBT), "Black PBT");
    EXPECT_EQ(displayName(KeySoundPack::crystalPurple), "Crystal Purple");
    for (const auto pack : packs)
        EXPECT_FALSE(displayName(pack).empty()) << rawValue(pack);
}

TEST(KeyboardOverlaySettings, DefaultWritesFiveKeysAndSetsComeOutSorted)
{
    EXPECT_EQ(encodeJsonText(KeyboardOverlaySettings::defaults(), JsonLayout::compact).value(),
              R"({"hiddenEventIDs":[],"hiddenSignatures":[],"isVisible":true,"labelScale":1.0,"showsSingleKeys":false})");

    const auto read = decodeJsonText<KeyboardOverlaySettings>(R"({"isVisible":false,"labelScale":1.5,
        "showsSingleKeys":true,
        "hiddenEventIDs":["56a26b02-153a-40b8-b93f-fc541dcbfc5e","00000000-0000-4000-8000-000000000001",
                          "56A26B02-153A-40B8-B93F-FC541DCBFC5E"],
        "hiddenSignatures":["⇧⌘S","⌘C","⌘C"],"keySoundPack":"oreo","keySoundVolume":0.5,"displayDuration":2})")
                          .value();
    EXPECT_EQ(read.hiddenEventIDs.size(), 2u);
    EXPECT_EQ(read.hiddenSignatures, (std::set<std::string>{"⌘C", "⇧⌘S"}));
    EXPECT_EQ(read.keySoundPack, KeySoundPack::oreo);
    EXPECT_FALSE(read.keySoundIsDetached.has_value());
    const Json written = Json::parse(encodeJsonText(read, JsonLayout::compact).value());
    EXPECT_EQ(written.at("hiddenEventIDs")[0], "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(decodeJsonText<KeyboardOverlaySettings>(written.dump()).value(), read);
}

TEST(KeyboardOverlaySettings, RequiredKeysAndPackNames)
{
    const Json base = Json::parse(encodeJsonText(KeyboardOverlaySettings::defaults(), JsonLayout::compact).value());
    for (const char* key : {"isVisible", "labelScale", "showsSingleKeys", "hiddenEventIDs", "hiddenSignatures"}) {
        Json j = base;
        j.erase(key);
        EXPECT_FALSE(decodeJsonText<KeyboardOverlaySettings>(j.dump()).has_value()) << key;
    }
    for (const char* pack : {"Brown", "NKCream", "NK Cream"}) {
        Json j = base;
        j["keySoundPack"] = pack;
        EXPECT_FALSE(decodeJsonText<KeyboardOverlaySettings>(j.dump()).has_value()) << pack;
    }
    Json badId = base;
    badId["hiddenEventIDs"] = {"not-a-uuid"};
    EXPECT_FALSE(decodeJsonText<KeyboardOverlaySettings>(badId.dump()).has_value());
}

} // namespace
} // namespace pal
