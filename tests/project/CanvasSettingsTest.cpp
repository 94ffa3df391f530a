#include "project/CanvasSettings.h"
#include "project/JsonCoding.h"
#include "project/TextSubstitution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

namespace pal::canvas_settings_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr const char* white = R"({"red":1,"green":1,"blue":1,"opacity":1})";
constexpr const char* black = R"({"red":0,"green":0,"blue":0,"opacity":1})";

TEST(CanvasSettings, ContentRectFitsAndCentresTheSourceInsideThePadding)
{
    struct Case {
        QSizeF canvas;
        double padding;
        double ratio;
        QRectF expected;
    };
    const Case cases[] = {
        {{1920, 1080}, 0, 16.0 / 9.0, {0, 0, 1920, 1080}},
        {{1920, 1080}, 0, 1.0, {420, 0, 1080, 1080}},
        {{1920, 1080}, 0, 3.0, {0, 220, 1920, 640}},          // wider than the room: fills the width
        {{200, 100}, 0, 2.0, {0, 0, 200, 100}},               // equal ratios: height fills, width = height x ratio
        {{1920, 1080}, 64, 16.0 / 9.0, {64 + (1792 - 952 * 16.0 / 9) / 2, 64, 952 * 16.0 / 9, 952}},
        {{1920, 1080}, 1000, 1.0, {1000, 1000, 0, 0}},        // padding above half the width
        {{1920, 1080}, 600, 1.0, {600, 600, 720, 0}},         // room with no height: inset returned as is
        {{1920, 1080}, 64, 0.0, {64, 64, 1792, 952}},
        {{1920, 1080}, 64, -1.0, {64, 64, 1792, 952}},
        {{1920, 1080}, 64, nan, {64, 64, 1792, 952}},
        {{nan, 1080}, 0, 1.0, {0, 0, 0, 1080}},
    };
    for (const auto& c : cases) {
        const QRectF r = CanvasSettings::contentRect(c.canvas, c.padding, c.ratio);
        SCOPED_TRACE(::testing::Message() << c.canvas.width() << "x" << c.canvas.height() << " p=" << c.padding
                                        << " a=" << c.ratio);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y());
        EXPECT_DOUBLE_EQ(r.width(), c.expected.width());
        EXPECT_DOUBLE_EQ(r.height(), c.expected.height());
    }
}

TEST(CanvasAspectRatio, AutomaticFollowsTheSourceOrFallsBackToWidescreen)
{
    struct Case {
        CanvasAspectRatio aspectRatio;
        std::int64_t width, height;
        double expected;
    };
    const Case cases[] = {
        {CanvasAspectRatio::automatic, 1920, 1080, 1.7777777777777777},
        {CanvasAspectRatio::automatic, 1080, 1920, 0.5625},
        {CanvasAspectRatio::automatic, 0, 1080, 16.0 / 9.0},
        {CanvasAspectRatio::automatic, 1920, 0, 16.0 / 9.0},
        {CanvasAspectRatio::automatic, -4, -3, 16.0 / 9.0},
        {CanvasAspectRatio::vertical, 1920, 1080, 0.5625},
        {CanvasAspectRatio::classic, 0, 0, 1.3333333333333333},
        {CanvasAspectRatio::portrait, 1920, 1080, 0.8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ratio(c.aspectRatio, c.width, c.height), c.expected) << rawValue(c.aspectRatio) << " " << c.width;
}

TEST(CanvasBackground, ReadsTheFirstCaseKeyInCaseOrder)
{
    const ColorComponents whiteColor{1, 1, 1, 1};
    struct Case {
        std::string json;
        CanvasBackground expected;
    };
    const Case cases[] = {
        {substituted(R"({"solid":{"_0":W},"image":{"_0":"media/a.png"}})", "W", white), {CanvasBackground::Solid{whiteColor}}},
        {R"({"image":{"_0":"media/a.png"},"wallpaper":{"_0":"dunes"}})", {CanvasBackground::Wallpaper{"dunes"}}},
        {substituted(R"({"mesh":{"_0":{"seed":1,"colors":[],"intensity":0,"blur":0,"grain":0,"vignette":0}},"gradient":{"_0":W,"_1":B}})",
              "W", white),
         {CanvasBackground::Gradient{whiteColor, {0, 0, 0, 1}}}},
        {substituted(R"({"solid":{"_0":W,"_1":B},"unknown":{}})", "W", white), {CanvasBackground::Solid{whiteColor}}},
        {R"({"image":{"_0":"media/a.png"},"pattern":{"_0":"x"}})", {CanvasBackground::Image{"media/a.png"}}},
    };
    for (const auto& c : cases) {
        const auto json = substituted(c.json, "B", black);
        const auto background = decodeJsonText<CanvasBackground>(json);
        ASSERT_TRUE(background.has_value()) << json << ": " << background.error().description();
        EXPECT_EQ(*background, c.expected) << json;
    }
}

TEST(CanvasBackground, RefusesObjectsWithoutAUsablePayload)
{
    struct Case {
        std::string json;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"{}", "", "Unknown canvas background"},
        {R"({"pattern":{"_0":"x"}})", "", "Unknown canvas background"},
        {substituted(R"({"gradient":{"_0":W}})", "W", white), "gradient._1", "required value is missing"},
        {R"({"solid":{"_1":{"red":1,"green":1,"blue":1,"opacity":1}}})", "solid._0", "required value is missing"},
        // A case key holding null still names the case; it does not fall through to the next one.
        {R"({"solid":null,"image":{"_0":"media/a.png"}})", "solid", "required value is missing"},
        {R"({"wallpaper":"dunes"})", "wallpaper", "expected an object"},
        {R"({"image":{"_0":7}})", "image._0", "expected text"},
        {R"({"mesh":{"_0":{"seed":2.5,"colors":[],"intensity":0,"blur":0,"grain":0,"vignette":0}}})", "mesh._0.seed",
         "expected a whole number"},
        {R"(["solid"])", "", "expected an object"},
    };
    for (const auto& c : cases) {
        const auto background = decodeJsonText<CanvasBackground>(c.json);
        ASSERT_FALSE(background.has_value()) << c.json;
        EXPECT_EQ(background.error().path, c.path) << c.json;
        EXPECT_EQ(background.error().reason, c.reason) << c.json;
    }
}

TEST(CanvasBackground, EveryCaseWritesItsOwnKeyAndReadsBackEqual)
{
    const ColorComponents outOfRange{1.5, -0.25, 0.5, 2};
    const CanvasBackground backgrounds[] = {
        {CanvasBackground::Wallpaper{"sequoia-dawn"}},
        {CanvasBackground::Solid{outOfRange}},
        {CanvasBackground::Gradient{{0.1, 0.2, 0.3, 1}, {0.9, 0.8, 0.7, 0.5}}},
        {CanvasBackground::Mesh{{-9007199254740993, {{1, 0, 0, 1}, {0, 0, 1, 1}}, 0.7, 0.3, 0.05, 0.4}}},
        {CanvasBackground::Image{"media/background.png"}},
    };
    const char* keys[] = {"wallpaper", "solid", "gradient", "mesh", "image"};
    for (std::size_t i = 0; i < std::size(backgrounds); ++i) {
        const auto text = encodeJsonText(backgrounds[i], JsonLayout::compact);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->rfind(std::string("{\"") + keys[i] + "\":{\"_0\":", 0), 0u) << *text;
        EXPECT_EQ(decodeJsonText<CanvasBackground>(*text).value(), backgrounds[i]) << *text;
    }
    EXPECT_EQ(encodeJsonText(backgrounds[1], JsonLayout::compact).value(),
              R"({"solid":{"_0":{"blue":0.5,"green":-0.25,"opacity":2.0,"red":1.5}}})");
    EXPECT_EQ(encodeJsonText(backgrounds[2], JsonLayout::compact).value(),
              R"({"gradient":{"_0":{"blue":0.3,"green":0.2,"opacity":1.0,"red":0.1},)"
              R"("_1":{"blue":0.7,"green":0.8,"opacity":0.5,"red":0.9}}})");
}

TEST(CanvasBackground, MeshColourOrderMatters)
{
    const ProceduralBackground a{7, {{1, 0, 0, 1}, {0, 1, 0, 1}}, 1, 1, 0, 0};
    ProceduralBackground b = a;
    std::swap(b.colors[0], b.colors[1]);
    EXPECT_NE(CanvasBackground{CanvasBackground::Mesh{a}}, CanvasBackground{CanvasBackground::Mesh{b}});
}

TEST(CanvasSettings, ReadsOnlyCompleteObjectsWithKnownAspectRatios)
{
    const std::string complete = substituted(
        R"({"aspectRatio":"Auto","background":{"solid":{"_0":W}},"padding":64,"cornerRadius":20,)"
        R"("shadowEnabled":true,"shadowOpacity":0.35,"extra":1})",
        "W", white);
    const auto canvas = decodeJsonText<CanvasSettings>(complete);
    ASSERT_TRUE(canvas.has_value()) << canvas.error().description();
    EXPECT_EQ(canvas->aspectRatio, CanvasAspectRatio::automatic);

    struct Case {
        std::string from, to, path;
    };
    const Case failures[] = {
        {R"("Auto")", R"("auto")", "aspectRatio"},
        {R"("Auto")", R"("2:1")", "aspectRatio"},
        {R"({"solid":{"_0":)" + std::string(white) + "}}", "{}", "background"},
        {R"(,"shadowOpacity":0.35)", "", "shadowOpacity"},
        {R"("shadowEnabled":true)", R"("shadowEnabled":1)", "shadowEnabled"},
    };
    for (const auto& f : failures) {
        const auto json = substituted(complete, f.from, f.to);
        const auto result = decodeJsonText<CanvasSettings>(json);
        ASSERT_FALSE(result.has_value()) << json;
        EXPECT_EQ(result.error().path, f.path) << json;
    }
    const auto unknown = decodeJsonText<CanvasSettings>(substituted(complete, failures[2].from, "{}"));
    EXPECT_EQ(unknown.error().reason, "Unknown canvas background");
}

TEST(CanvasSettings, NewProjectCanvasRoundTripsAndANonFiniteColourFailsTheWrite)
{
    const CanvasSettings fresh = CanvasSettings::newProjectSettings();
    EXPECT_EQ(encodeJsonText(fresh, JsonLayout::compact).value(),
              R"({"aspectRatio":"16:9","background":{"solid":{"_0":{"blue":0.11,"green":0.09,"opacity":1.0,"red":0.09}}},)"
              R"("cornerRadius":20.0,"padding":64.0,"shadowEnabled":true,"shadowOpacity":0.35})");
    EXPECT_EQ(decodeJsonText<CanvasSettings>(encodeJsonText(fresh, JsonLayout::pretty).value()).value(), fresh);

    CanvasSettings broken = fresh;
    broken.background = {CanvasBackground::Gradient{{0, 0, 0, 1}, {nan, 0, 0, 1}}};
    const auto written = encodeJsonText(broken, JsonLayout::pretty);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().path, "background.gradient._1.red");
}

TEST(LookHashes, EqualValuesHashEquallySignedZerosIncluded)
{
    const ColorComponents plus{0.0, 0.5, 0.0, 1};
    const ColorComponents minus{-0.0, 0.5, -0.0, 1};
    ASSERT_EQ(plus, minus);
    EXPECT_EQ(std::hash<ColorComponents>{}(plus), std::hash<ColorComponents>{}(minus));

    const ProceduralBackground meshPlus{3, {plus}, 0.0, 0.5, 0.0, 0.0};
    const ProceduralBackground meshMinus{3, {minus}, -0.0, 0.5, -0.0, -0.0};
    ASSERT_EQ(meshPlus, meshMinus);
    EXPECT_EQ(std::hash<ProceduralBackground>{}(meshPlus), std::hash<ProceduralBackground>{}(meshMinus));

    const CanvasBackground pairs[][2] = {
        {{CanvasBackground::Solid{plus}}, {CanvasBackground::Solid{minus}}},
        {{CanvasBackground::Gradient{plus, minus}}, {CanvasBackground::Gradient{minus, plus}}},
        {{CanvasBackground::Mesh{meshPlus}}, {CanvasBackground::Mesh{meshMinus}}},
        {{CanvasBackground::Image{"media/a.png"}}, {CanvasBackground::Image{std::string("media/") + "a.png"}}},
    };
    for (const auto& pair : pairs) {
        ASSERT_EQ(pair[0], pair[1]);
        EXPECT_EQ(std::hash<CanvasBackground>{}(pair[0]), std::hash<CanvasBackground>{}(pair[1]));
    }

    // As set members: equal values collapse, different cases with the same text stay apart.
    std::unordered_set<CanvasBackground> set{pairs[0][0], pairs[0][1], pairs[2][0], pairs[2][1],
                                             {CanvasBackground::Wallpaper{"a"}}, {CanvasBackground::Image{"a"}}};
    EXPECT_EQ(set.size(), 4u);
    std::unordered_set<CanvasAspectRatio> ratios{CanvasAspectRatio::automatic, CanvasAspectRatio::automatic,
                                                 CanvasAspectRatio::square};
    EXPECT_EQ(ratios.size(), 2u);
}

} // namespace
} // namespace pal::canvas_settings_test
