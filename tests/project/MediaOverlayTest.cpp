#include "project/JsonCoding.h"
#include "project/MediaOverlay.h"
#include "project/TextSubstitution.h"

#include <gtest/gtest.h>

#include <string>

namespace pal {
namespace {

const std::string style =
    R"({"text":"Hi","fontSize":48,"weight":"bold","alignment":"center",)"
    R"("textColor":{"red":1,"green":1,"blue":1,"opacity":1},"backgroundColor":{"red":0,"green":0,"blue":0,"opacity":0.5}})";

std::string overlayWith(const std::string& extraKeys)
{
    return R"({"id":"6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f","mediaPath":"","startTime":1.5,"duration":3,)"
           R"("frame":{"x":-0.25,"y":0.1,"width":1.5,"height":0.3},"opacity":0.8,"cornerRadius":12,"zIndex":3)"
           + extraKeys + "}";
}

TEST(OverlayEffect, ExactlyOneCaseKeyPicksTheCase)
{
    const OverlayTextStyle expectedStyle{"Hi", 48, OverlayTextWeight::bold, OverlayTextAlignment::center,
                                         {1, 1, 1, 1}, {0, 0, 0, 0.5}, std::nullopt, std::nullopt};
    struct Case {
        std::string json;
        OverlayEffect expected;
    };
    const Case cases[] = {
        {R"({"highlight":{}})", {OverlayEffect::Highlight{}}},
        {R"({"highlight":{},"sparkle":{"x":1}})", {OverlayEffect::Highlight{}}},
        {R"({"highlight":{"strength":3}})", {OverlayEffect::Highlight{}}},
        {R"({"blur":{"strength":1.7}})", {OverlayEffect::Blur{1.7}}},
        {R"({"text":{"_0":)" + style + "}}", {OverlayEffect::Text{expectedStyle}}},
    };
    for (const auto& c : cases) {
        const auto effect = decodeJsonText<OverlayEffect>(c.json);
        ASSERT_TRUE(effect.has_value()) << c.json << ": " << effect.error().description();
        EXPECT_EQ(*effect, c.expected) << c.json;
        const auto written = encodeJsonText(*effect, JsonLayout::compact).value();
        EXPECT_EQ(decodeJsonText<OverlayEffect>(written).value(), c.expected) << written;
    }
    EXPECT_EQ(encodeJsonText(OverlayEffect{OverlayEffect::Highlight{}}, JsonLayout::compact).value(),
              R"({"highlight":{}})");
    EXPECT_EQ(encodeJsonText(OverlayEffect{OverlayEffect::Blur{1.7}}, JsonLayout::compact).value(),
              R"({"blur":{"strength":1.7}})");
}

TEST(OverlayEffect, RefusesMissingExtraOrMalformedCases)
{
    const std::string countText = "Invalid number of keys found, expected one.";
    struct Case {
        std::string json;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {R"({"highlight":{},"blur":{"strength":1}})", "", countText},
        {R"({"blur":{"strength":1},"text":{"_0":{}}})", "", countText},
        {"{}", "", countText},
        {R"({"sparkle":{}})", "", countText},
        {R"({"highlight":true})", "highlight", "expected an object"},
        {R"({"highlight":null})", "highlight", "required value is missing"},
        {R"({"blur":{}})", "blur.strength", "required value is missing"},
        {R"({"text":{"style":{}}})", "text._0", "required value is missing"},
        {R"({"text":{"_0":)" + substituted(style, R"("bold")", R"("Bold")") + "}}", "text._0.weight",
         "unknown value \"Bold\""},
    };
    for (const auto& c : cases) {
        const auto effect = decodeJsonText<OverlayEffect>(c.json);
        ASSERT_FALSE(effect.has_value()) << c.json;
        EXPECT_EQ(effect.error().path, c.path) << c.json;
        EXPECT_EQ(effect.error().reason, c.reason) << c.json;
    }
}

TEST(MediaOverlay, AbsentAndEmptyAnimationStayDifferentThroughARoundTrip)
{
    struct Case {
        std::string extraKeys;
        std::optional<OverlayAnimation> expected;
        std::string writtenAnimation; // empty: the key must be left out
    };
    const OverlayAnimationPhase slideIn{OverlayAnimationKind::slide, 0.4, OverlayAnimationDirection::topLeading};
    const Case cases[] = {
        {"", std::nullopt, ""},
        {R"(,"animation":null)", std::nullopt, ""},
        {R"(,"animation":{})", OverlayAnimation{}, R"("animation":{})"},
        {R"(,"animation":{"entrance":{"kind":"slide","duration":0.4,"direction":"topLeading"},"exit":null})",
         OverlayAnimation{slideIn, std::nullopt},
         R"("animation":{"entrance":{"direction":"topLeading","duration":0.4,"kind":"slide"}})"},
    };
    for (const auto& c : cases) {
        const auto overlay = decodeJsonText<MediaOverlay>(overlayWith(c.extraKeys));
        ASSERT_TRUE(overlay.has_value()) << c.extraKeys << ": " << overlay.error().description();
        EXPECT_EQ(overlay->animation, c.expected) << c.extraKeys;

        const auto written = encodeJsonText(*overlay, JsonLayout::compact).value();
        if (c.writtenAnimation.empty())
            EXPECT_EQ(written.find("animation"), std::string::npos) << written;
        else
            EXPECT_NE(written.find(c.writtenAnimation), std::string::npos) << written;
        EXPECT_EQ(decodeJsonText<MediaOverlay>(written).value(), *overlay) << written;
    }
    MediaOverlay absent = decodeJsonText<MediaOverlay>(overlayWith("")).value();
    MediaOverlay empty = absent;
    empty.animation = OverlayAnimation{};
    EXPECT_NE(absent, empty);
}

TEST(MediaOverlay, EveryFieldSurvivesARoundTripUnclamped)
{
    const auto overlay = decodeJsonText<MediaOverlay>(overlayWith(
        R"(,"sourceDuration":12.5,"effect":{"text":{"_0":{"text":"Go","fontSize":30,"weight":"semibold",)"
        R"("alignment":"trailing","textColor":{"red":2,"green":0,"blue":0,"opacity":1},)"
        R"("backgroundColor":{"red":0,"green":0,"blue":0,"opacity":0},"fontName":"Inter",)"
        R"("typing":{"kind":"caret","duration":1.2}}}})"));
    ASSERT_TRUE(overlay.has_value()) << overlay.error().description();
    EXPECT_EQ(overlay->frame, (NormalizedRect{-0.25, 0.1, 1.5, 0.3}));
    EXPECT_EQ(overlay->zIndex, 3);
    const auto* text = std::get_if<OverlayEffect::Text>(&overlay->effect->value);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->style.typing, (OverlayTextTyping{OverlayTextTypingKind::caret, 1.2}));
    EXPECT_EQ(text->style.textColor.red, 2);

    const auto written = encodeJsonText(*overlay, JsonLayout::pretty).value();
    EXPECT_EQ(decodeJsonText<MediaOverlay>(written).value(), *overlay) << written;

    MediaOverlay otherId = *overlay;
    otherId.id = Uuid::random();
    EXPECT_NE(otherId, *overlay);
}

TEST(MediaOverlay, RefusesInvalidFields)
{
    struct Case {
        std::string json;
        std::string path;
    };
    const std::string fadeWithoutDirection = R"(,"animation":{"exit":{"kind":"fade","duration":0.3}})";
    const Case cases[] = {
        {overlayWith(fadeWithoutDirection), "animation.exit.direction"},
        {overlayWith(R"(,"animation":{"entrance":{"kind":"Fade","duration":0.3,"direction":"top"}})"),
         "animation.entrance.kind"},
        {overlayWith(R"(,"effect":{"highlight":{},"text":{}})"), "effect"},
        {substituted(overlayWith(""), R"("zIndex":3)", R"("zIndex":2.5)"), "zIndex"},
        {substituted(overlayWith(""), R"("zIndex":3)", R"("zIndex":null)"), "zIndex"},
        {substituted(overlayWith(""), R"(,"height":0.3)", ""), "frame.height"},
    };
    for (const auto& c : cases) {
        const auto overlay = decodeJsonText<MediaOverlay>(c.json);
        ASSERT_FALSE(overlay.has_value()) << c.json;
        EXPECT_EQ(overlay.error().path, c.path) << c.json;
    }
    const auto wholeNumber = substituted(overlayWith(""), R"("zIndex":3)", R"("zIndex":3.0)");
    EXPECT_EQ(decodeJsonText<MediaOverlay>(wholeNumber).value().zIndex, 3);
}

} // namespace
} // namespace pal
