#include "project/CursorSettings.h"
#include "project/JsonCoding.h"
#include "project/TextSubstitution.h"

#include <gtest/gtest.h>

#include <string>

namespace pal {
namespace {

constexpr const char* minimal = R"({"visible":true,"size":1,"smoothing":0.5})";

TEST(CursorSettings, RequiredKeysAloneReadWithEveryOptionAbsentAndWriteBackAlone)
{
    const auto cursor = decodeJsonText<CursorSettings>(minimal);
    ASSERT_TRUE(cursor.has_value()) << cursor.error().description();
    CursorSettings expected;
    expected.visible = true;
    expected.size = 1;
    expected.smoothing = 0.5;
    EXPECT_EQ(*cursor, expected);
    EXPECT_EQ(encodeJsonText(*cursor, JsonLayout::compact).value(), R"({"size":1.0,"smoothing":0.5,"visible":true})");

    // What the readers take for each absent field.
    EXPECT_EQ(cursor->effectiveSmoothingLevel(), CursorSmoothingLevel::standard);
    EXPECT_EQ(cursor->effectiveTrailLevel(), CursorTrailLevel::off);
    EXPECT_FALSE(cursor->effectiveAutoHideStatic());
    EXPECT_FALSE(cursor->effectiveLoopPosition());
    EXPECT_EQ(cursor->effectiveClickSoundOption(), ClickSoundOption::none);
    EXPECT_EQ(cursor->effectiveClickSoundVolume(), 0.8);
    EXPECT_EQ(cursor->effectiveClickVisualEffect(), ClickVisualEffect::circle);
    EXPECT_FALSE(cursor->style.has_value());
    EXPECT_EQ(cursor->effectiveStyleColor(), (ColorComponents{0, 0, 0, 1}));
    EXPECT_EQ(cursor->effectiveStyleBorderColor(), (ColorComponents{1, 1, 1, 1}));
    EXPECT_EQ(cursor->effectiveStyleBorderWidthMultiplier(), 1.0);
    EXPECT_EQ(cursor->effectiveSystemBorderWidth(), 1.0);
    EXPECT_EQ(cursor->effectiveClickReactionLevel(), CursorClickReactionLevel::standard);
}

TEST(CursorSettings, PresentValuesWinOverWhatAbsentStandsFor)
{
    CursorSettings cursor;
    cursor.trailLevel = CursorTrailLevel::strong;
    cursor.clickSoundVolume = 0.0;
    cursor.clickVisualEffect = ClickVisualEffect::none;
    cursor.styleColor = ColorComponents{0.2, 0.4, 0.6, 1};
    cursor.systemBorderWidth = 9; // kept as set; the renderer limits it when drawing
    EXPECT_EQ(cursor.effectiveTrailLevel(), CursorTrailLevel::strong);
    EXPECT_EQ(cursor.effectiveClickSoundVolume(), 0.0);
    EXPECT_EQ(cursor.effectiveClickVisualEffect(), ClickVisualEffect::none);
    EXPECT_EQ(cursor.effectiveStyleColor(), (ColorComponents{0.2, 0.4, 0.6, 1}));
    EXPECT_EQ(cursor.effectiveSystemBorderWidth(), 9);
}

TEST(CursorSettings, NewProjectValues)
{
    const CursorSettings fresh = CursorSettings::newProjectSettings();
    EXPECT_EQ(encodeJsonText(fresh, JsonLayout::compact).value(),
              R"({"size":1.0,"smoothing":0.5,"smoothingLevel":"standard","trailLevel":"standard","visible":true})");
}

TEST(CursorSettings, EveryFieldSurvivesARoundTripAndAbsentDiffersFromFalse)
{
    CursorSettings full;
    full.visible = false;
    full.size = 1.75;
    full.smoothing = 0.2;
    full.smoothingLevel = CursorSmoothingLevel::slow;
    full.trailLevel = CursorTrailLevel::subtle;
    full.autoHideStatic = false;
    full.loopPosition = true;
    full.clickSoundOption = ClickSoundOption::soft;
    full.clickSoundVolume = 0.3;
    full.clickVisualEffect = ClickVisualEffect::shockwave;
    full.style = CursorStyleID::confetti;
    full.styleColor = ColorComponents{1.2, 0, -0.1, 1};
    full.styleBorderColor = ColorComponents{0, 0, 0, 0.5};
    full.styleBorderWidthMultiplier = 2.5;
    full.systemBorderWidth = 3;
    full.clickReactionLevel = CursorClickReactionLevel::off;

    const auto text = encodeJsonText(full, JsonLayout::pretty).value();
    EXPECT_NE(text.find(R"("style": "Confetti")"), std::string::npos) << text;
    EXPECT_EQ(decodeJsonText<CursorSettings>(text).value(), full);

    CursorSettings withoutAutoHide = full;
    withoutAutoHide.autoHideStatic.reset();
    EXPECT_NE(withoutAutoHide, full);
    EXPECT_EQ(decodeJsonText<CursorSettings>(encodeJsonText(withoutAutoHide, JsonLayout::pretty).value()).value(),
              withoutAutoHide);
}

TEST(CursorSettings, ReadingRules)
{
    const std::string base = R"({"visible":true,"size":1,"smoothing":0.5,"smoothingLevel":"quick")";
    struct Case {
        std::string json;
        bool reads;
        std::string path; // of the failure
    };
    const Case cases[] = {
        {base + R"(,"clickSoundVolume":null})", true, ""},
        {base + R"(,"style":"Bubble"})", true, ""},
        {base + R"(,"style":"bubble"})", false, "style"},
        {base + R"(,"trailLevel":"medium"})", false, "trailLevel"},
        {base + R"(,"clickVisualEffect":"Circle"})", false, "clickVisualEffect"},
        {base + R"(,"styleColor":{"red":1,"green":1,"blue":1}})", false, "styleColor.opacity"},
        {substituted(base, R"(,"smoothing":0.5)", "") + "}", false, "smoothing"},
        {substituted(base, R"("visible":true)", R"("visible":"yes")") + "}", false, "visible"},
    };
    for (const auto& c : cases) {
        const auto cursor = decodeJsonText<CursorSettings>(c.json);
        ASSERT_EQ(cursor.has_value(), c.reads) << c.json;
        if (!c.reads) {
            EXPECT_EQ(cursor.error().path, c.path) << c.json;
        } else {
            EXPECT_FALSE(cursor->clickSoundVolume.has_value());
        }
    }
}

} // namespace
} // namespace pal
