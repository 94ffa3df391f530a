#include "export/ExportSettings.h"
#include "export/ExportSettingsStore.h"
#include "platform/system/SettingsStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pal {
namespace {

namespace fs = std::filesystem;

TEST(ExportAverageBitRate, ScalesWithPixelsAndRateWithinFloorAndCap)
{
    struct Case {
        std::int64_t width, height, fps;
        ExportQuality quality;
        std::int64_t bitsPerSecond;
    };
    const Case cases[] = {
        {1920, 1080, 60, ExportQuality::smaller, 6'220'800},
        {1920, 1080, 60, ExportQuality::balanced, 12'441'600},
        {1920, 1080, 60, ExportQuality::best, 19'906'560},
        {1920, 1080, 30, ExportQuality::smaller, 4'000'000}, // floor, not 3,110,400
        {1920, 1080, 30, ExportQuality::balanced, 8'000'000},
        {1920, 1080, 30, ExportQuality::best, 12'000'000},
        {3840, 2160, 60, ExportQuality::smaller, 24'000'000}, // cap, not 24,883,200
        {3840, 2160, 60, ExportQuality::balanced, 49'766'400},
        {3840, 2160, 60, ExportQuality::best, 79'626'240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportAverageBitRate(c.width, c.height, c.fps, c.quality), c.bitsPerSecond)
            << c.width << "x" << c.height << "@" << c.fps << " " << rawValue(c.quality);

    const H264OutputSettings settings = exportVideoSettings(1920, 1080, 30, ExportQuality::best);
    EXPECT_EQ(settings.maxKeyFrameInterval, 60);
    EXPECT_EQ(settings.averageBitRate, 12'000'000);
    EXPECT_EQ(settings.width, 1920);
    EXPECT_EQ(settings.profileLevel, H264ProfileLevel::highAutoLevel);
}

TEST(ExportConfiguration, FallsBackToTheFormatsRateAndExtension)
{
    struct RateCase {
        ExportFormat format;
        std::int64_t configured, effective;
    };
    for (const RateCase& c : {RateCase{ExportFormat::mp4, 15, 60}, RateCase{ExportFormat::mp4, 30, 30},
                              RateCase{ExportFormat::gif, 60, 15}, RateCase{ExportFormat::gif, 10, 10},
                              RateCase{ExportFormat::gif, 30, 30}})
        EXPECT_EQ((ExportConfiguration{c.format, {}, c.configured, {}, {}}.effectiveFrameRate()), c.effective);

    struct UrlCase {
        ExportFormat format;
        const char* given;
        const char* resolved;
    };
    for (const UrlCase& c : {UrlCase{ExportFormat::mp4, "/out/Demo.MP4", "/out/Demo.MP4"},
                             UrlCase{ExportFormat::mp4, "/out/Demo.mov", "/out/Demo.mp4"},
                             UrlCase{ExportFormat::mp4, "/out/Demo", "/out/Demo.mp4"},
                             UrlCase{ExportFormat::gif, "/out/a.tar.gz", "/out/a.tar.gif"},
                             UrlCase{ExportFormat::gif, "/out/Sprint 4.2 demo.gif", "/out/Sprint 4.2 demo.gif"}})
        EXPECT_EQ((ExportConfiguration{c.format, {}, 60, {}, c.given}.resolvedOutputURL()), fs::path(c.resolved)) << c.given;
}

TEST(ExportRawValues, MatchExactlyAndCaseSensitively)
{
    EXPECT_EQ(enumFromRawValue<ExportFormat>("gif"), ExportFormat::gif);
    EXPECT_EQ(enumFromRawValue<ExportFormat>("GIF"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<ExportResolutionPreset>("uhd2160"), ExportResolutionPreset::uhd2160);
    EXPECT_EQ(enumFromRawValue<ExportResolutionPreset>("4k"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<ExportQuality>("best"), ExportQuality::best);
    EXPECT_EQ(enumFromRawValue<ExportQuality>("high"), std::nullopt);
}

class ExportSettingsStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return fs::path(m_folder.path().toStdString()) / "settings.json"; }
    QTemporaryDir m_folder;
};

TEST_F(ExportSettingsStoreTest, EmptyStoreGivesTheDefaults)
{
    SettingsStore defaults(file());
    const ExportSettingsStore store(defaults);
    EXPECT_EQ(store.format(), ExportFormat::mp4);
    EXPECT_EQ(store.resolution(), ExportResolutionPreset::hd1080);
    EXPECT_EQ(store.mp4FrameRate(), 60);
    EXPECT_EQ(store.gifFrameRate(), 15);
    EXPECT_EQ(store.quality(), ExportQuality::balanced);
}

TEST_F(ExportSettingsStoreTest, UnknownStoredValuesReadAsDefaultsAndStayStoredUntilSet)
{
    {
        SettingsStore defaults(file());
        ASSERT_TRUE(defaults.setString("export.format", "GIF"));
        ASSERT_TRUE(defaults.setString("export.resolution", "4k"));
        ASSERT_TRUE(defaults.setString("export.quality", "high"));
        ASSERT_TRUE(defaults.setInteger("export.mp4FrameRate", 24));
        ASSERT_TRUE(defaults.setString("export.gifFrameRate", "30")); // wrong type
    }
    SettingsStore defaults(file());
    ExportSettingsStore store(defaults);
    EXPECT_EQ(store.format(), ExportFormat::mp4);
    EXPECT_EQ(store.resolution(), ExportResolutionPreset::hd1080);
    EXPECT_EQ(store.quality(), ExportQuality::balanced);
    EXPECT_EQ(store.mp4FrameRate(), 60);
    EXPECT_EQ(store.gifFrameRate(), 15);
    EXPECT_EQ(SettingsStore(file()).string("export.format"), "GIF");
    EXPECT_EQ(SettingsStore(file()).integer("export.mp4FrameRate"), 24);

    store.setResolution(ExportResolutionPreset::native);
    EXPECT_EQ(SettingsStore(file()).string("export.resolution"), "native");
    EXPECT_EQ(SettingsStore(file()).string("export.format"), "GIF");
}

TEST_F(ExportSettingsStoreTest, FrameRateFollowsTheFormatAndPersistsPerFormat)
{
    {
        SettingsStore defaults(file());
        ASSERT_TRUE(defaults.setInteger("export.mp4FrameRate", 30));
        ASSERT_TRUE(defaults.setInteger("export.gifFrameRate", 30));
    }
    SettingsStore defaults(file());
    ExportSettingsStore store(defaults);
    EXPECT_EQ(store.mp4FrameRate(), 30);
    EXPECT_EQ(store.gifFrameRate(), 30);
    int changes = 0;
    QObject::connect(&store, &ExportSettingsStore::changed, [&] { ++changes; });

    store.setFormat(ExportFormat::gif);
    store.setFrameRate(10);
    EXPECT_EQ(store.gifFrameRate(), 10);
    EXPECT_EQ(store.mp4FrameRate(), 30);
    store.setFormat(ExportFormat::mp4);
    EXPECT_EQ(store.frameRate(), 30);
    store.setFormat(ExportFormat::gif);
    EXPECT_EQ(store.frameRate(), 10);
    store.setQuality(ExportQuality::best);
    store.setQuality(ExportQuality::best); // publishes again although unchanged
    EXPECT_EQ(changes, 6);

    SettingsStore reread(file());
    EXPECT_EQ(reread.integer("export.gifFrameRate"), 10);
    EXPECT_EQ(reread.integer("export.mp4FrameRate"), 30);
    const ExportSettingsStore reloaded(reread);
    EXPECT_EQ(reloaded.format(), ExportFormat::gif);
    EXPECT_EQ(reloaded.quality(), ExportQuality::best);
    EXPECT_EQ(reloaded.configuration("/out/x").frameRate, 10);
}

} // namespace
} // namespace pal
