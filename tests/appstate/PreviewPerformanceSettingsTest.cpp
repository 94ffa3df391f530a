#include "appstate/PreviewPerformanceSettings.h"

#include "SettingsFixture.h"

namespace pal {
namespace {

class PreviewPerformanceSettingsTest : public SettingsFixture {};

TEST_F(PreviewPerformanceSettingsTest, StoredValuesReadAsTheModeOrQuality)
{
    struct Case {
        const char* stored;
        PreviewPerformanceSettings expected;
    };
    const Case cases[] = {
        {"{}", {PreviewPerformanceMode::quality, false}},
        {R"({"preview.performanceMode": "performance", "preview.powerSaving": true})",
         {PreviewPerformanceMode::performance, true}},
        {R"({"preview.performanceMode": "Performance"})", {PreviewPerformanceMode::quality, false}},
        {R"({"preview.performanceMode": 1, "preview.powerSaving": "yes"})", {PreviewPerformanceMode::quality, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewPerformanceSettingsStore(storeWithFile(c.stored)).settings(), c.expected) << c.stored;
}

TEST_F(PreviewPerformanceSettingsTest, ChoicesPersistForTheNextStore)
{
    {
        PreviewPerformanceSettingsStore settings(store());
        int published = 0;
        QObject::connect(&settings, &PreviewPerformanceSettingsStore::powerSavingChanged, [&] {
            ++published;
            EXPECT_TRUE(settings.powerSaving());
        });
        settings.setPowerSaving(true);
        settings.setMode(PreviewPerformanceMode::performance);
        EXPECT_EQ(published, 1);
    }
    const PreviewPerformanceSettingsStore next(reopenStore());
    EXPECT_EQ(next.settings(), (PreviewPerformanceSettings{PreviewPerformanceMode::performance, true}));
}

} // namespace
} // namespace pal
