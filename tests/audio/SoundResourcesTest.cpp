#include "audio/AudioLibraryItem.h"
#include "audio/ClickSoundPlayer.h"
#include "audio/KeySoundKeyCategory.h"
#include "audio/KeySoundPlayer.h"
#include "support/LogLines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace pal {
namespace {

namespace fs = std::filesystem;
using testing::LogLines;

// Two resource roots of our own, searched in order, so nothing of the program's own resources
// answers for them.
class SoundResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        roots = {fs::path(m_first.path().toStdString()), fs::path(m_second.path().toStdString())};
    }
    static void put(const fs::path& file, const std::string& content = "x")
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    std::vector<std::string> names(const std::vector<fs::path>& files) const
    {
        std::vector<std::string> out;
        for (const auto& f : files)
            out.push_back(f.filename().string());
        return out;
    }

    std::vector<fs::path> roots;

private:
    QTemporaryDir m_first;
    QTemporaryDir m_second;
    QTemporaryDir m_other;

protected:
    const fs::path m_outside = fs::path(m_other.path().toStdString());
};

TEST(KeySoundKeyCategory, LabelsMapExactlyToTheirCategories)
{
    EXPECT_EQ(keySoundCategoriesByKeyLabel().size(), 56u);
    struct Case {
        const char* label;
        std::optional<KeySoundKeyCategory> expected;
    };
    const Case cases[] = {
        {"Return", KeySoundKeyCategory::enter},  {"Delete", KeySoundKeyCategory::backspace},
        {"A", KeySoundKeyCategory::a},           {"Z", KeySoundKeyCategory::z},
        {"0", KeySoundKeyCategory::digit0},      {"9", KeySoundKeyCategory::digit9},
        {"\u2191", KeySoundKeyCategory::up},     {"\u2192", KeySoundKeyCategory::right},
        {"\\", KeySoundKeyCategory::backslash},  {"`", KeySoundKeyCategory::grave},
        {"'", KeySoundKeyCategory::quote},       {"Space", KeySoundKeyCategory::space},
        {"Enter", std::nullopt},                 {"Backspace", std::nullopt},
        {"a", std::nullopt},                     {"F5", std::nullopt},
        {"", std::nullopt},                      {"AA", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keySoundCategory(c.label), c.expected) << c.label;

    // Every category has exactly one label, and its raw value names it back.
    std::set<KeySoundKeyCategory> reached;
    for (const auto& [label, category] : keySoundCategoriesByKeyLabel())
        reached.insert(category);
    EXPECT_EQ(reached.size(), 56u);
    for (const auto category : allCases<KeySoundKeyCategory>())
        EXPECT_EQ(enumFromRawValue<KeySoundKeyCategory>(rawValue(category)), category);
    EXPECT_EQ(enumFromRawValue<KeySoundKeyCategory>("Space"), KeySoundKeyCategory::space);
    EXPECT_EQ(enumFromRawValue<KeySoundKeyCategory>("space"), std::nullopt);
    EXPECT_EQ(rawValue(KeySoundKeyCategory::digit7), "Digit7");
    EXPECT_EQ(rawValue(KeySoundKeyCategory::leftBracket), "LeftBracket");
}

TEST(FileNameOrder, IgnoresCaseAndComparesDigitRunsByValue)
{
    const std::vector<std::string> sorted{"01.wav", "1.WAV", "2.wav", "10.wav", "100.wav", "a.wav", "B.wav", "b.wav",
                                          "key 9.wav", "key 10.wav", "key.wav", "key1.wav", "Z99999999999999999999.wav",
                                          "z100000000000000000000.wav"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(fileNameLess(sorted[i], sorted[j]), i < j) << sorted[i] << " vs " << sorted[j];
}

TEST_F(SoundResourcesTest, PackListingsHoldSoundFilesInFileBrowserOrder)
{
    const fs::path pack = roots[1] / "KeySounds/brown";
    for (const char* name : {"10.wav", "2.wav", "1.WAV", "notes.txt", ".hidden.wav", "b.mp3", "A.m4a", "k.Mp3"})
        put(pack / name);
    fs::create_directories(pack / "keys/Space");
    fs::create_directories(pack / "folder.wav");
    for (const char* name : {"k10.wav", "k2.wav", "K1.wav"})
        put(pack / "keys/Space" / name);

    LogLines log;
    EXPECT_EQ(names(KeySoundPlayer::packFileURLs(KeySoundPack::brown, roots)),
              (std::vector<std::string>{"1.WAV", "2.wav", "10.wav", "A.m4a", "b.mp3", "k.Mp3"}));
    EXPECT_EQ(names(KeySoundPlayer::categoryFileURLs(KeySoundPack::brown, KeySoundKeyCategory::space, roots)),
              (std::vector<std::string>{"K1.wav", "k2.wav", "k10.wav"}));
    EXPECT_EQ(KeySoundPlayer::packFileURLs(KeySoundPack::brown, roots).front(), pack / "1.WAV");
    EXPECT_TRUE(log.categorizedLines().isEmpty());
}

TEST_F(SoundResourcesTest, AMissingPackLogsOnEveryCallAndAMissingCategoryNever)
{
    put(roots[0] / "KeySounds/red/keys/Enter/e.wav");
    put(roots[0] / "KeySounds/black/readme.txt");
    LogLines log;
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::blue, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::blue, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::black, roots).empty()); // no sound in it
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::red, roots).empty());   // only category sounds
    const QString line = QStringLiteral("app.pallastrome.keyboard: Key sound pack folder missing or empty: KeySounds/%1");
    EXPECT_EQ(log.categorizedLines(), (QStringList{line.arg("blue"), line.arg("blue"), line.arg("black"), line.arg("red")}));

    log.clear();
    EXPECT_EQ(KeySoundPlayer::categoryFileURLs(KeySoundPack::red, KeySoundKeyCategory::enter, roots).size(), 1u);
    EXPECT_TRUE(KeySoundPlayer::categoryFileURLs(KeySoundPack::red, KeySoundKeyCategory::tab, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::categoryFileURLs(KeySoundPack::blue, KeySoundKeyCategory::a, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::none, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::categoryFileURLs(KeySoundPack::none, KeySoundKeyCategory::a, roots).empty());
    EXPECT_TRUE(KeySoundPlayer::packFileURLs(KeySoundPack::blue, {}).empty()); // no resources at all
    EXPECT_TRUE(log.categorizedLines().isEmpty());
}

TEST_F(SoundResourcesTest, ClickSoundsComeFromSoundsThenTheTopAndAMissingOneIsLogged)
{
    put(roots[1] / "Sounds/click-classic.wav");
    put(roots[0] / "click-classic.wav");
    put(roots[1] / "click-soft.wav");
    LogLines log;
    EXPECT_EQ(ClickSoundPlayer::soundURL(ClickSoundOption::classic, roots), roots[1] / "Sounds/click-classic.wav");
    EXPECT_EQ(ClickSoundPlayer::soundURL(ClickSoundOption::soft, roots), roots[1] / "click-soft.wav");
    EXPECT_EQ(ClickSoundPlayer::soundURL(ClickSoundOption::none, roots), std::nullopt);
    EXPECT_TRUE(log.categorizedLines().isEmpty());

    const std::vector<fs::path> firstOnly{roots[0]};
    EXPECT_EQ(ClickSoundPlayer::soundURL(ClickSoundOption::soft, firstOnly), std::nullopt);
    EXPECT_EQ(log.categorizedLines(), QStringList{"app.pallastrome.cursor: Missing click sound asset: click-soft.wav"});
}

constexpr const char* entryText = R"({"id": "%1", "style": "Ambient", "title": "Drift", "fileName": "%2",
    "sourceURL": "generator", "sourceCommit": "abc", "license": "ours", "sha256": "00ff"%3})";

std::string entry(const char* id, const char* fileName, const char* extra = "")
{
    return QString::fromUtf8(entryText).arg(id, fileName, extra).toStdString();
}

TEST_F(SoundResourcesTest, TheManifestIsTakenFromMusicFirstAndOneBadEntryEmptiesIt)
{
    EXPECT_TRUE(AudioLibraryItem::loadManifest(roots).empty());

    put(roots[0] / "library.json", "[" + entry("top", "top.m4a") + "]");
    auto items = AudioLibraryItem::loadManifest(roots);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "top");

    put(roots[1] / "Music/library.json",
        "[" + entry("one", "one.m4a", R"(, "bpm": 90)") + "," + entry("two", "two.m4a") + "]");
    items = AudioLibraryItem::loadManifest(roots);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (AudioLibraryItem{"one", "Ambient", "Drift", "one.m4a", "generator", "abc", "ours", "00ff"}));
    EXPECT_EQ(items[1].id, "two");

    const std::string withoutDigest = R"({"id": "x", "style": "s", "title": "t", "fileName": "x.m4a",
        "sourceURL": "u", "sourceCommit": "c", "license": "l"})";
    const std::string numberTitle = R"({"id": "x", "style": "s", "title": 3, "fileName": "x.m4a",
        "sourceURL": "u", "sourceCommit": "c", "license": "l", "sha256": "00"})";
    for (const std::string& bad : {"[" + entry("one", "one.m4a") + "," + withoutDigest + "]", "[" + numberTitle + "]",
                                   std::string("[{"), std::string(R"({"id": "one"})")}) {
        put(roots[1] / "Music/library.json", bad);
        EXPECT_TRUE(AudioLibraryItem::loadManifest(roots).empty()) << bad;
    }
}

TEST_F(SoundResourcesTest, EntryFilesResolveInMusicThenAtTheTopAndNeverOutsideTheRoots)
{
    put(roots[1] / "Music/inside.m4a");
    put(roots[0] / "top.m4a");
    put(roots[0] / "Music/both.m4a");
    put(roots[1] / "both.m4a");
    put(m_outside / "secret.m4a");
    const auto file = [&](const char* name) {
        AudioLibraryItem item;
        item.fileName = name;
        return item.fileURL(roots);
    };
    EXPECT_EQ(file("inside.m4a"), roots[1] / "Music/inside.m4a");
    EXPECT_EQ(file("top.m4a"), roots[0] / "top.m4a");
    EXPECT_EQ(file("both.m4a"), roots[0] / "Music/both.m4a");
    EXPECT_EQ(file("gone.m4a"), std::nullopt);
    EXPECT_EQ(file(""), std::nullopt);
    EXPECT_EQ(file("Music"), std::nullopt); // a folder is no track
    const std::string climbing = "../" + m_outside.filename().string() + "/secret.m4a";
    EXPECT_EQ(file(climbing.c_str()), std::nullopt);
}

} // namespace
} // namespace pal
