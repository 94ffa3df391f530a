// The Animation section as a person uses it: the entrance and exit tiles, the duration slider and the
// direction grid that come and go with them, the typing block of a text overlay, and what reaches
// project.json.
#include "project/ProjectStore.h"

#include "OverlayInspectorFixture.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace pal {
namespace {

using Kind = OverlayAnimationKind;
using Direction = OverlayAnimationDirection;

class OverlayAnimationSectionTest : public testing::OverlayInspectorFixture {
protected:
    void inspectOne(std::optional<OverlayEffect> effect = std::nullopt)
    {
        MediaOverlay overlay = overlayedits::placeholderOverlay(Uuid::random());
        overlay.duration = 2;
        overlay.mediaPath = effect ? "" : "media/a.png";
        overlay.effect = std::move(effect);
        inspect({overlay});
        select(overlay);
    }
    void choose(const QString& picker, const QString& tile)
    {
        KindPicker* kinds = this->kinds(picker);
        ASSERT_NE(kinds, nullptr) << picker.toStdString();
        ASSERT_NE(kinds->tile(tile), nullptr) << tile.toStdString();
        kinds->tile(tile)->click();
    }
    std::optional<OverlayAnimationPhase> phase(bool entrance)
    {
        const auto& animation = overlay(0).animation;
        if (!animation)
            return std::nullopt;
        return entrance ? animation->entrance : animation->exit;
    }
    // The overlay as written in the saved project.json.
    nlohmann::json savedOverlay()
    {
        saved();
        QFile file(QString::fromStdString((package() / "project.json").string()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const auto json = nlohmann::json::parse(file.readAll().toStdString());
        return json.at("mediaOverlays").at(0);
    }
    int visibleDurationSliders()
    {
        return int(std::ranges::count(visibleSliders(), QStringLiteral("Duration")));
    }
};

TEST_F(OverlayAnimationSectionTest, ASlideEntranceShowsItsDurationAndDirection)
{
    inspectOne();
    EXPECT_EQ(visibleDurationSliders(), 0);
    EXPECT_EQ(directions(), nullptr);
    EXPECT_TRUE(kinds("Entrance")->tile("None")->isChosen());
    choose("Entrance", "Slide");
    EXPECT_EQ(phase(true), (OverlayAnimationPhase{Kind::slide, 0.4, Direction::bottomTrailing}));
    EXPECT_FALSE(phase(false));
    EXPECT_EQ(visibleDurationSliders(), 1);
    ASSERT_NE(directions(), nullptr);
    EXPECT_TRUE(directions()->cell("From Bottom Right")->isChosen());
    EXPECT_TRUE(kinds("Entrance")->tile("Slide")->isChosen());

    choose("Exit", "Fade");
    EXPECT_EQ(phase(false), (OverlayAnimationPhase{Kind::fade, 0.3, Direction::bottomTrailing}));
    EXPECT_EQ(phase(true)->kind, Kind::slide);
    EXPECT_EQ(visibleDurationSliders(), 2);

    // A changed slide, reset by another click on its chosen tile.
    drag(visibleSlider("Duration"), 1.2);
    directions()->cell("From Left")->click();
    EXPECT_EQ(phase(true), (OverlayAnimationPhase{Kind::slide, 1.2, Direction::leading}));
    EXPECT_EQ(visibleSlider("Duration")->formattedValue(), "1.2s");
    choose("Entrance", "Slide");
    EXPECT_EQ(phase(true), (OverlayAnimationPhase{Kind::slide, 0.4, Direction::bottomTrailing}));
    EXPECT_EQ(visibleSlider("Duration")->formattedValue(), "0.4s") << "the slider shows the reset";
    EXPECT_TRUE(kinds("Entrance")->tile("Slide")->isChecked()) << "a click on the chosen tile keeps it checked for screen readers";
    EXPECT_FALSE(kinds("Entrance")->tile("None")->isChecked());
    EXPECT_TRUE(directions()->cell("From Bottom Right")->isChosen());

    choose("Entrance", "Scale");
    EXPECT_EQ(phase(true), (OverlayAnimationPhase{Kind::scale, 0.3, Direction::bottomTrailing}));
    EXPECT_EQ(directions(), nullptr);
}

TEST_F(OverlayAnimationSectionTest, NoneOnBothEndsRemovesTheAnimationFromTheProjectFile)
{
    inspectOne(OverlayEffect{OverlayEffect::Highlight{}});
    choose("Entrance", "Pop");
    choose("Exit", "Fade");
    EXPECT_TRUE(savedOverlay().contains("animation"));
    choose("Entrance", "None");
    ASSERT_TRUE(overlay(0).animation);
    EXPECT_FALSE(phase(true));
    EXPECT_EQ(visibleDurationSliders(), 1);
    nlohmann::json exitOnly = savedOverlay();
    ASSERT_TRUE(exitOnly.contains("animation"));
    EXPECT_FALSE(exitOnly["animation"].contains("entrance"));
    choose("Exit", "None");
    EXPECT_FALSE(overlay(0).animation);
    EXPECT_FALSE(savedOverlay().contains("animation"));
    EXPECT_EQ(visibleDurationSliders(), 0);
}

TEST_F(OverlayAnimationSectionTest, TypingBelongsToTextsAndKeepsItsLengthAcrossKinds)
{
    for (const auto& effect : {std::optional<OverlayEffect>{}, std::optional(OverlayEffect{OverlayEffect::Highlight{}}),
                               std::optional(OverlayEffect{OverlayEffect::Blur{0.4}})}) {
        inspectOne(effect);
        EXPECT_EQ(kinds("Typing"), nullptr);
    }
    inspectOne(OverlayEffect{OverlayEffect::Text{overlayedits::defaultTextStyle()}});
    const auto typing = [&] { return std::get<OverlayEffect::Text>(overlay(0).effect->value).style.typing; };
    ASSERT_NE(kinds("Typing"), nullptr);
    EXPECT_EQ(visibleSlider("Typing Duration"), nullptr);
    const QString note =
        "Starts after the entrance animation and is capped at the overlay's own duration, so it always finishes on screen.";
    EXPECT_FALSE(showsText(note));
    choose("Typing", "Caret");
    EXPECT_EQ(typing(), (OverlayTextTyping{OverlayTextTypingKind::caret, 1.2}));
    ASSERT_NE(visibleSlider("Typing Duration"), nullptr);
    EXPECT_TRUE(showsText(note));
    drag(visibleSlider("Typing Duration"), 3.0);
    choose("Typing", "Words");
    EXPECT_EQ(typing(), (OverlayTextTyping{OverlayTextTypingKind::words, 3.0}));
    drag(visibleSlider("Typing Duration"), 5.0);
    EXPECT_EQ(typing()->duration, 5.0) << "longer than the 2-s overlay, stored as given";
    choose("Typing", "None");
    EXPECT_FALSE(typing());
    EXPECT_EQ(visibleSlider("Typing Duration"), nullptr);
    EXPECT_EQ(std::get<OverlayEffect::Text>(overlay(0).effect->value).style.text, "Your text");
}

TEST_F(OverlayAnimationSectionTest, EachTileClickIsWrittenAndUndoneAsOneStep)
{
    inspectOne();
    choose("Entrance", "Fade");
    settle();
    choose("Entrance", "Slide");
    settle();
    EXPECT_EQ(undoSteps(), 2u);
    document().undo();
    EXPECT_EQ(phase(true)->kind, Kind::fade);
    EXPECT_TRUE(kinds("Entrance")->tile("Fade")->isChosen()) << "the picker shows the undone value";
    EXPECT_EQ(directions(), nullptr);
}

} // namespace
} // namespace pal
