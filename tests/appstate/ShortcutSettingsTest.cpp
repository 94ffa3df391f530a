#include "appstate/ShortcutSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pal {
namespace {

using A = ShortcutAction;
using M = ShortcutModifiers;

const std::string del = "\x7f";
const std::string leftArrow = "\xEF\x9C\x82"; // U+F702

class ShortcutSettingsTest : public ::testing::Test {
protected:
    ShortcutSettingsTest() : settings(std::filesystem::path(dir.path().toStdString()) / "settings.json") {}
    QTemporaryDir dir;
    SettingsStore settings;
};

KeyboardShortcutBinding key(std::string k, std::int64_t m) { return KeyboardShortcutBinding(std::move(k), M{m}); }

TEST_F(ShortcutSettingsTest, NothingStoredGivesAllDefaultsAndSavingWritesTheStoredForm)
{
    ShortcutSettingsStore store(settings);
    EXPECT_EQ(store.bindings().size(), 22u);
    EXPECT_EQ(store.keyboardBinding(A::toggleRecording), key("r", M::control | M::shift));
    EXPECT_EQ(store.keyboardBinding(A::redo), key("z", M::shift | M::command));
    EXPECT_EQ(store.keyboardBinding(A::removeSliceBeforePreviousCut), key(del, M::command));
    EXPECT_EQ(store.scrollModifiers(A::viewportZoomWithScroll), M{M::command});
    EXPECT_FALSE(settings.contains("shortcuts.bindings.v1"));

    store.save();
    const auto stored = nlohmann::json::parse(*settings.string("shortcuts.bindings.v1"));
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 44u);
    bool found = false;
    for (std::size_t i = 0; i < stored.size(); i += 2)
        if (stored[i] == "toggleRecording") {
            EXPECT_EQ(stored[i + 1], nlohmann::json::parse(R"({"keyboard":{"_0":{"key":"r","modifiers":12}}})"));
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(ShortcutSettingsStore::decode(*settings.string("shortcuts.bindings.v1")), ShortcutSettingsStore::defaultBindings());
}

TEST_F(ShortcutSettingsTest, StoredValuesAreCheckedWhollyThenEntryByEntry)
{
    const auto with = [](const std::string& entries) { return "[" + entries + "]"; };
    const std::string undoCmdU = R"("undo",{"keyboard":{"_0":{"key":"u","modifiers":1}}})";
    struct Case {
        const char* what;
        std::string stored;
        A action;
        ShortcutBinding expected;
    };
    const std::vector<Case> cases = {
        {"a valid entry replaces the default", with(undoCmdU), A::undo, key("u", 1)},
        {"an unknown action drops everything", with(undoCmdU + R"(,"nonsense",{"keyboard":{"_0":{"key":"x","modifiers":1}}})"), A::undo, key("z", 1)},
        {"an odd length drops everything", with(undoCmdU + R"(,"redo")"), A::undo, key("z", 1)},
        {"not JSON drops everything", "not json", A::undo, key("z", 1)},
        {"a wrong shape drops everything", with(undoCmdU + R"(,"redo",{"keyboard":{"key":"x","modifiers":1}})"), A::undo, key("z", 1)},
        {"start/stop without a modifier falls back alone",
         with(undoCmdU + R"(,"toggleRecording",{"keyboard":{"_0":{"key":"r","modifiers":0}}})"), A::toggleRecording,
         key("r", M::control | M::shift)},
        {"…while the other entries still apply",
         with(undoCmdU + R"(,"toggleRecording",{"keyboard":{"_0":{"key":"r","modifiers":0}}})"), A::undo, key("u", 1)},
        {"a keyboard binding for the scroll action is dropped",
         with(R"("viewportZoomWithScroll",{"keyboard":{"_0":{"key":"s","modifiers":1}}})"), A::viewportZoomWithScroll,
         ModifierScrollShortcutBinding{M{M::command}}},
        {"a scroll binding for undo is dropped", with(R"("undo",{"modifierScroll":{"_0":{"modifiers":2}}})"), A::undo, key("z", 1)},
        {"two characters are dropped", with(R"("undo",{"keyboard":{"_0":{"key":"ab","modifiers":1}}})"), A::undo, key("z", 1)},
        {"an empty key is dropped", with(R"("undo",{"keyboard":{"_0":{"key":"","modifiers":1}}})"), A::undo, key("z", 1)},
        {"backspace reads as delete", with(R"("undo",{"keyboard":{"_0":{"key":"\b","modifiers":1}}})"), A::undo, key(del, 1)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(settings.setString("shortcuts.bindings.v1", c.stored));
        ShortcutSettingsStore store(settings);
        EXPECT_EQ(store.bindings().at(c.action), c.expected) << c.what;
        EXPECT_EQ(settings.string("shortcuts.bindings.v1"), c.stored) << "the stored value is never rewritten on load";
    }
}

TEST_F(ShortcutSettingsTest, ConflictsAreRefusedAndRestoringNeedsAFreeDefault)
{
    ShortcutSettingsStore store(settings);
    int changes = 0;
    QObject::connect(&store, &ShortcutSettingsStore::bindingsChanged, [&] { ++changes; });
    EXPECT_FALSE(store.setKeyboardBinding(key("z", M::command), A::redo));
    EXPECT_TRUE(store.setKeyboardBinding(key("Z", M::command), A::redo)); // keys compare case-sensitively here
    EXPECT_TRUE(store.setKeyboardBinding(key("z", M::command), A::cutAtPlayhead) == false);
    EXPECT_TRUE(store.setKeyboardBinding(key("x", M::command), A::undo));
    EXPECT_TRUE(store.setKeyboardBinding(key("z", M::command), A::cutAtPlayhead));
    EXPECT_FALSE(store.restoreDefault(A::undo));
    EXPECT_EQ(store.keyboardBinding(A::undo), key("x", M::command));
    EXPECT_FALSE(store.setKeyboardBinding(key("r", 0), A::toggleRecording));
    EXPECT_FALSE(store.setScrollModifiers(M{}, A::viewportZoomWithScroll));
    EXPECT_TRUE(store.setScrollModifiers(M{M::option}, A::viewportZoomWithScroll));
    EXPECT_FALSE(store.setScrollModifiers(M{M::option}, A::undo));
    EXPECT_TRUE(store.restoreDefault(A::redo));
    EXPECT_EQ(changes, 5);
    ShortcutSettingsStore reread(settings);
    EXPECT_EQ(reread.bindings(), store.bindings());
    reread.resetAll();
    EXPECT_EQ(ShortcutSettingsStore(settings).bindings(), ShortcutSettingsStore::defaultBindings());
}

TEST(ShortcutDisplay, SymbolsAndKeyNames)
{
    EXPECT_EQ(M{15}.symbols(), "⌃⌥⇧⌘");
    EXPECT_EQ(M{16}.symbols(), "");
    const std::vector<std::pair<std::string, QString>> names = {
        {"a", "A"}, {"=", "="}, {" ", "Space"}, {del, "⌫"}, {"\b", "⌫"}, {leftArrow, "←"},
        {"\xEF\x9C\x84", "F1"}, {"\xEF\x9C\x98", "U+F718"}, {"\x01", "U+0001"}, {"\xEF\x9C\xA8", "⌦"}};
    for (const auto& [k, shown] : names)
        EXPECT_EQ(KeyboardShortcutBinding::displayName(k), shown) << k;
    EXPECT_EQ(key("r", M::control | M::shift).displayText(), "⌃⇧R");
    EXPECT_EQ(key(del, M::command).displayText(), "⌘⌫");
    EXPECT_EQ(key("z", M::shift | M::command).linuxDisplayText(), "Ctrl+Shift+Z");
    EXPECT_EQ(key("r", M::control | M::shift).linuxDisplayText(), "Super+Shift+R");
    EXPECT_EQ(shortcutCategoryTitle(ShortcutCategory::timeline), "Timeline");
    EXPECT_EQ(shortcutCategory(A::stepFiveSecondsForward), ShortcutCategory::playback);
}

} // namespace
} // namespace pal
