#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "support/LogLines.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

namespace pal {
namespace {

// A variant record of the index.
std::string variant(std::string_view frame, int w = 100, int h = 200, std::string_view hex = "")
{
    std::string text = R"({"frame": ")" + std::string(frame) + R"(", "screen": {"x": 10, "y": 20, "width": 80, "height": 150},)"
                     + R"( "frameSize": {"width": )" + std::to_string(w) + R"(, "height": )" + std::to_string(h) + "}";
    if (!hex.empty())
        text += R"(, "hexColor": ")" + std::string(hex) + "\"";
    return text + "}";
}

// Phones and tablets in the shapes the index allows: bare model folders, a model named only by its
// key, a landscape colour, numbered colours, a percent-encoded path, an unused family.
std::string fixtureIndex()
{
    const std::string p = "device-frames-output/Apple iPhone/";
    const std::string t = "device-frames-output/Apple iPad/";
    return "{"
           R"("apple-ipad": {)"
           R"("ipad-pro-11-m4-m5": {"silver": )" + variant(t + "iPad Pro 11-inch/Silver/frame.png") + "},"
           R"("ipad-pro-13": {"space-black": )" + variant(t + "iPad Pro 13-inch/Space Black/frame.png") + "},"
           R"("ipad-mini": {"purple": )" + variant(t + "iPad mini/Purple/frame.png") + "}},"
           R"("apple-iphone": {)"
           R"("13": {"midnight": )" + variant(p + "13/Midnight/frame.png", 1570, 2932, "#232A31") + ","
           R"("landscape-midnight": )" + variant(p + "13/Landscape - Midnight/frame.png", 2932, 1570, "#232A31") + ","
           R"("blue-10": )" + variant(p + "13/Blue 10/frame.png") + ","
           R"("blue-2": )" + variant(p + "13/Blue 2/frame.png") + "},"
           R"("14-pro-max": {"silver": )" + variant(p + "14 Pro Max/Silver/frame.png") + "},"
           R"("15": {"pink": )" + variant("device-frames-output/Apple%20iPhone/15/Pink/frame.png") + "},"
           R"("8-plus": {"gold": )" + variant("Gold/frame.png") + "},"
           R"("xs": {"gold": )" + variant(p + "XS/Gold/frame.png") + "},"
           R"("se": {"red": )" + variant(p + "SE/Red/frame.png") + "},"
           R"("empty": {}},)"
           R"("other-family": {"thing": {"a": )" + variant("x/y/z/frame.png") + "}}"
           "}";
}

DeviceFrameCatalog fixtureCatalog()
{
    return DeviceFrameCatalog(DeviceFrameCatalog::decodeIndex(fixtureIndex()).value());
}

std::vector<std::string> ids(const DeviceFrameCatalog& catalog)
{
    std::vector<std::string> result;
    for (const auto& d : catalog.definitions())
        result.push_back(d.id);
    return result;
}

TEST(DeviceFrameIndex, BuildsSortedDefinitionsFromTheFolders)
{
    const auto catalog = fixtureCatalog();
    // Listed phones by priority, unlisted ones after them by name, then tablets by name.
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{"iphone-15", "iphone-14-pro-max", "iphone-13", "iphone-xs",
                                                      "iphone-8-plus", "iphone-se", "ipad-ipad-mini",
                                                      "ipad-ipad-pro-11-m4-m5", "ipad-ipad-pro-13"}));
    std::vector<std::string> names;
    for (const auto& d : catalog.definitions())
        names.push_back(d.displayName);
    EXPECT_EQ(names, (std::vector<std::string>{"iPhone 15", "iPhone 14 Pro Max", "iPhone 13", "iPhone XS",
                                               "iPhone 8 Plus", "iPhone SE", "iPad mini", "iPad Pro 11-inch",
                                               "iPad Pro 13-inch"}));
    EXPECT_EQ(catalog.definition(std::string("ipad-ipad-mini"))->deviceFamily, DeviceClass::iPad);

    const DeviceFrameDefinition& thirteen = *catalog.definition(std::string("iphone-13"));
    EXPECT_EQ(thirteen.modelKey, "13");
    ASSERT_EQ(thirteen.colors.size(), 3u);
    // Numbers in names compare by value.
    EXPECT_EQ(thirteen.colors[0].displayName, "Blue 2");
    EXPECT_EQ(thirteen.colors[1].displayName, "Blue 10");
    const DeviceFrameColorOption& midnight = thirteen.colors[2];
    EXPECT_EQ(midnight.id, "midnight");
    EXPECT_EQ(midnight.hexColor, "#232A31");
    ASSERT_EQ(midnight.assets.size(), 2u);
    EXPECT_EQ(midnight.assets.at(DeviceOrientationMode::portrait),
              (DeviceFrameAsset{"Apple iPhone/13/Midnight", {10.0 / 1570, 20.0 / 2932, 80.0 / 1570, 150.0 / 2932}, {1570, 2932}}));
    EXPECT_EQ(midnight.assets.at(DeviceOrientationMode::landscapeLeft).relativeDirectory,
              "Apple iPhone/13/Landscape - Midnight");

    EXPECT_EQ(catalog.definition(std::string("iphone-15"))->colors.front().assets.begin()->second.relativeDirectory,
              "Apple iPhone/15/Pink");
    // One folder only: the model's name comes from its key.
    EXPECT_EQ(catalog.definition(std::string("iphone-8-plus"))->colors.front().assets.begin()->second.relativeDirectory,
              "Gold");
}

TEST(DeviceFrameIndex, VariantsOfOneColourShareItsOption)
{
    const std::string p = "device-frames-output/Apple iPhone/16/";
    // Keys are visited in order: "a-dark" comes first and names the colour.
    const std::string index = R"({"apple-iphone": {"16": {)"
                              R"("a-dark": )" + variant(p + "Dark Night/frame.png", 100, 200, "#111111") + ","
                              R"("b": )" + variant(p + "Landscape - Dark Night/frame.png", 200, 100, "#222222") + ","
                              R"("landscape-a-dark": )" + variant(p + "LANDSCAPE - Dark/frame.png", 200, 100) + ","
                              R"("portrait-a-dark": )" + variant(p + "Portrait - Other Name/frame.png", 100, 200, "#333333")
                              + "}}}";
    const auto definitions = DeviceFrameCatalog::decodeIndex(index).value();
    ASSERT_EQ(definitions.size(), 1u);
    const auto& colors = definitions.front().colors;
    ASSERT_EQ(colors.size(), 2u);
    // "b" is slugged from its folder; "landscape-a-dark" and "portrait-a-dark" lose their tags.
    EXPECT_EQ(colors[0].id, "a-dark");
    EXPECT_EQ(colors[0].displayName, "Dark Night");
    EXPECT_EQ(colors[0].hexColor, "#111111");
    EXPECT_EQ(colors[0].assets.at(DeviceOrientationMode::portrait).relativeDirectory, "Apple iPhone/16/Portrait - Other Name");
    EXPECT_EQ(colors[0].assets.at(DeviceOrientationMode::landscapeLeft).relativeDirectory, "Apple iPhone/16/LANDSCAPE - Dark");
    EXPECT_EQ(colors[1].id, "dark-night");
    EXPECT_EQ(colors[1].assets.size(), 1u);
}

TEST(DeviceFrameIndex, MalformedIndexLeavesTheGenericDefinitionAndALogLine)
{
    const std::string good = variant("a/b/c/frame.png");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"apple-iphone\": "},
        {"a list at the top", "[]"},
        {"a family that is not an object", R"({"apple-iphone": []})"},
        {"a model that is not an object", R"({"apple-iphone": {"13": 4}})"},
        {"a variant without frame", R"({"apple-iphone": {"13": {"a": {"screen": {"x":0,"y":0,"width":1,"height":1}, "frameSize": {"width":1,"height":1}}}}})"},
        {"a screen value as text", R"({"apple-iphone": {"13": {"a": {"frame": "x", "screen": {"x":"0","y":0,"width":1,"height":1}, "frameSize": {"width":1,"height":1}}}}})"},
        {"a swatch that is a number", R"({"apple-iphone": {"13": {"a": {"frame": "x", "hexColor": 3, "screen": {"x":0,"y":0,"width":1,"height":1}, "frameSize": {"width":1,"height":1}}}}})"},
        {"a bad record in a family nobody uses", R"({"apple-iphone": {"13": {"a": )" + good + R"(}}, "x": {"m": {"v": {}}}})"},
    };
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "index.json";
    testing::LogLines log;
    for (const auto& c : cases) {
        EXPECT_FALSE(DeviceFrameCatalog::decodeIndex(c.text).has_value()) << c.name;
        std::ofstream(file) << c.text;
        log.clear();
        const auto catalog = DeviceFrameCatalog::load(file);
        EXPECT_EQ(catalog.definitions(), std::vector<DeviceFrameDefinition>{DeviceFrameCatalog::genericDefinition()}) << c.name;
        EXPECT_EQ(log.lines(), QStringList{"Bundled device frame catalog could not be decoded"}) << c.name;
    }
    log.clear();
    EXPECT_EQ(DeviceFrameCatalog::load(file.parent_path() / "missing.json").definitions().size(), 1u);
    EXPECT_EQ(log.lines().size(), 1);

    // An empty index is readable and simply holds nothing.
    const DeviceFrameCatalog empty(DeviceFrameCatalog::decodeIndex("{}").value());
    EXPECT_TRUE(empty.definitions().empty());
    for (const DeviceClass c : {DeviceClass::iPhone, DeviceClass::iPad, DeviceClass::unknown})
        EXPECT_EQ(&empty.defaultDefinition(c), &DeviceFrameCatalog::genericDefinition());
    EXPECT_EQ(empty.definition(std::string("iphone-13")), nullptr);
}

TEST(DeviceFrameLookup, ByIdAndByDeviceClass)
{
    const auto catalog = fixtureCatalog();
    const auto idOf = [](const DeviceFrameDefinition* d) { return d ? d->id : std::string("none"); };
    EXPECT_EQ(idOf(catalog.definition(std::nullopt)), "none");
    EXPECT_EQ(idOf(catalog.definition(std::string("iphone-13"))), "iphone-13");
    EXPECT_EQ(idOf(catalog.definition(std::string("IPHONE-13"))), "none");
    EXPECT_EQ(idOf(catalog.definition(std::string("ipad-pro-11"))), "ipad-ipad-pro-11-m4-m5");
    EXPECT_EQ(idOf(catalog.definition(std::string("ipad-pro-13"))), "ipad-ipad-pro-13");
    EXPECT_EQ(idOf(catalog.definition(std::string("ipad-pro-12"))), "none");

    EXPECT_EQ(catalog.defaultDefinition(DeviceClass::iPad).id, "ipad-ipad-pro-11-m4-m5");
    // Without the preferred phone: the first phone in catalog order.
    EXPECT_EQ(catalog.defaultDefinition(DeviceClass::iPhone).id, "iphone-15");
    EXPECT_EQ(&catalog.defaultDefinition(DeviceClass::unknown), &DeviceFrameCatalog::genericDefinition());

    const DeviceFrameCatalog phonesOnly(DeviceFrameCatalog::decodeIndex(
        R"({"apple-iphone": {"17-pro-max": {"a": )" + variant("p/17 Pro Max/A/frame.png") + "}}}").value());
    EXPECT_EQ(phonesOnly.defaultDefinition(DeviceClass::iPhone).id, "iphone-17-pro-max");
    EXPECT_EQ(&phonesOnly.defaultDefinition(DeviceClass::iPad), &DeviceFrameCatalog::genericDefinition());
}

TEST(DeviceFrameLookup, RecordedDeviceNames)
{
    const auto catalog = fixtureCatalog();
    struct Case {
        std::optional<std::string> identifier;
        std::optional<std::string> marketingName;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "iPhone 13", "iphone-13"},
        {std::nullopt, "IPHONE-13", "iphone-13"},
        {"iPhone14,5", std::nullopt, "iphone-13"},           // the identifier's name
        {"iPhone14,5", "iPhone XS", "iphone-xs"},             // the marketing name wins
        {std::nullopt, "iPhone X", "iphone-xs"},              // a retired name
        {std::nullopt, "iPhone 14 Plus", "iphone-14-pro-max"}, // the only 14
        {std::nullopt, "iPhone 13 Pro Max", "iphone-13"},     // the plain 13 among the 13s
        {std::nullopt, "iPhone 8", "iphone-8-plus"},          // a name that starts another
        {std::nullopt, "iPhone", "iphone-15"},                // any phone
        {std::nullopt, "iPhone 12 mini", "none"},
        {std::nullopt, "iPhone SE (2nd generation)", "none"}, // its stand-in is not in this catalog
        {std::nullopt, "iPad Pro (12.9-inch)", "ipad-ipad-pro-13"},
        {std::nullopt, "iPad Pro 11-inch", "ipad-ipad-pro-11-m4-m5"},
        {std::nullopt, "iPad mini", "ipad-ipad-mini"},
        {std::nullopt, "iPad Air 11-inch", "none"},
        {"iPhone99,1", std::nullopt, "none"},
        {std::nullopt, std::nullopt, "none"},
        {std::nullopt, "Pixel 8", "none"},
    };
    for (const auto& c : cases) {
        const DeviceFrameDefinition* found = catalog.definition(c.identifier, c.marketingName);
        EXPECT_EQ(found ? found->id : std::string("none"), c.expected)
            << c.identifier.value_or("-") << " / " << c.marketingName.value_or("-");
    }
}

TEST(DeviceFrameLookup, ColoursByIdAndRecordedName)
{
    const auto catalog = fixtureCatalog();
    const DeviceFrameDefinition& thirteen = *catalog.definition(std::string("iphone-13"));
    EXPECT_EQ(thirteen.colorOption(std::string("midnight")).id, "midnight");
    EXPECT_EQ(thirteen.colorOption(std::string("nope")).id, "blue-2");
    EXPECT_EQ(thirteen.colorOption(std::nullopt).id, "blue-2");
    const DeviceFrameDefinition bare{"iphone-x", "x", DeviceClass::iPhone, "X", {}};
    EXPECT_EQ(bare.colorOption(std::string("midnight")), DeviceFrameCatalog::defaultColorOption());
    EXPECT_EQ(DeviceFrameCatalog::defaultColorOption().assets.at(DeviceOrientationMode::portrait),
              DeviceFrameCatalog::fallbackAsset());

    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"MIDNIGHT", "midnight"},
        {"Midnight Blue", "midnight"}, // contains a colour's key
        {"Blue", "blue-2"},            // contained in several: the first in order
        {"Mïdnight", "midnight"},
        {"Red", std::nullopt},
        {"", std::nullopt},
        {"--", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thirteen.colorID(c.name), c.expected) << c.name.value_or("(none)");
}

TEST(DeviceFrameNames, KeysNamesAndFolders)
{
    EXPECT_EQ(DeviceFrameCatalog::normalizedModelKey("iPhone 13"), "iphone13");
    EXPECT_EQ(DeviceFrameCatalog::normalizedModelKey("IPHONE-13"), "iphone13");
    EXPECT_EQ(DeviceFrameCatalog::normalizedModelKey("iPad Pro (12.9-inch)"), "ipadpro129inch");
    EXPECT_EQ(DeviceFrameCatalog::displayName("17-pro-max"), "17 Pro Max");
    EXPECT_EQ(DeviceFrameCatalog::displayName("xs"), "XS");
    EXPECT_EQ(DeviceFrameCatalog::displayName("--xs-MAX-"), "XS Max");

    using Components = std::vector<std::string>;
    EXPECT_EQ(DeviceFrameCatalog::directoryComponents("device-frames-output/Apple iPhone/13/Midnight/frame.png"),
              (Components{"Apple iPhone", "13", "Midnight"}));
    EXPECT_EQ(DeviceFrameCatalog::directoryComponents("/device-frames-output/Apple%20iPhone/13/Mid%C3%AFnight/frame.png"),
              (Components{"Apple iPhone", "13", "Midïnight"}));
    // Broken escapes and bytes that are not UTF-8 drop their folder.
    EXPECT_EQ(DeviceFrameCatalog::directoryComponents("a/%zz/b%FF/c/frame.png"), (Components{"a", "c"}));
    EXPECT_EQ(DeviceFrameCatalog::directoryComponents("a/b?x=1/c"), (Components{"a", "b"}));
    EXPECT_TRUE(DeviceFrameCatalog::directoryComponents("").empty());

    using CO = DeviceFrameCatalog::ColorAndOrientation;
    using enum DeviceOrientationMode;
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("Midnight", "mid"), (CO{portrait, "mid", "Midnight"}));
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("Landscape - Midnight", "landscape-midnight"),
              (CO{landscapeLeft, "midnight", "Midnight"}));
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("landscape - Crème Brûlée", "x"),
              (CO{landscapeLeft, "creme-brulee", "Crème Brûlée"}));
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("Portrait - Space Gray", "portrait-space-gray"),
              (CO{portrait, "space-gray", "Space Gray"}));
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("Portrait - Space Gray", "Portrait-space-gray"),
              (CO{portrait, "space-gray", "Space Gray"}));
}

// Folding and ordering must not follow the user's language: a Turkish locale lower-cases "I" to a
// dotless i, which would break every name with a capital I.
TEST(DeviceFrameNames, SameResultsInATurkishLocale)
{
    const auto before = fixtureCatalog();
    const QLocale previous;
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    std::setlocale(LC_ALL, "tr_TR.UTF-8");

    const auto after = fixtureCatalog();
    EXPECT_EQ(after.definitions(), before.definitions());
    EXPECT_EQ(DeviceFrameCatalog::normalizedModelKey("IPHONE 13"), "iphone13");
    EXPECT_EQ(after.definition(std::nullopt, std::string("IPHONE 14 PLUS"))->id, "iphone-14-pro-max");
    EXPECT_EQ(after.definition(std::nullopt, std::string("IPAD MINI"))->id, "ipad-ipad-mini");
    EXPECT_EQ(DeviceFrameCatalog::colorAndOrientation("LANDSCAPE - INDIGO", "x").colorKey, "indigo");

    QLocale::setDefault(previous);
    std::setlocale(LC_ALL, previousC.c_str());
}

} // namespace
} // namespace pal
