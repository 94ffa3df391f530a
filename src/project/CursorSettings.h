#pragma once
// How the recorded pointer is redrawn. Optional fields stay absent as read; the effective*()
// accessors give what an absent field stands for.

#include "project/ColorComponents.h"
#include "project/CursorStyleID.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <optional>

namespace pal {

// From the captured path unchanged (rapid) to the strongest jitter reduction (slow).
enum class CursorSmoothingLevel { rapid, quick, standard, slow };
enum class CursorTrailLevel { off, subtle, standard, strong };
enum class CursorClickReactionLevel { off, subtle, standard, strong };
enum class ClickSoundOption { none, classic, soft };
enum class ClickVisualEffect { none, circle, ripple, shockwave };

template <>
struct EnumRawValues<CursorSmoothingLevel> {
    static constexpr std::array<std::string_view, 4> values{"rapid", "quick", "standard", "slow"};
};
template <>
struct EnumRawValues<CursorTrailLevel> {
    static constexpr std::array<std::string_view, 4> values{"off", "subtle", "standard", "strong"};
};
template <>
struct EnumRawValues<CursorClickReactionLevel> {
    static constexpr std::array<std::string_view, 4> values{"off", "subtle", "standard", "strong"};
};
template <>
struct EnumRawValues<ClickSoundOption> {
    static constexpr std::array<std::string_view, 3> values{"none", "classic", "soft"};
};
template <>
struct EnumRawValues<ClickVisualEffect> {
    static constexpr std::array<std::string_view, 4> values{"none", "circle", "ripple", "shockwave"};
};

struct CursorSettings {
    bool visible = true;
    double size = 1;      // size factor of the drawn cursor
    double smoothing = 0.5;
    std::optional<CursorSmoothingLevel> smoothingLevel;
    std::optional<CursorTrailLevel> trailLevel;
    std::optional<bool> autoHideStatic;
    std::optional<bool> loopPosition;
    std::optional<ClickSoundOption> clickSoundOption;
    std::optional<double> clickSoundVolume;
    std::optional<ClickVisualEffect> clickVisualEffect;
    std::optional<CursorStyleID> style; // absent: the recorded system cursor image
    std::optional<ColorComponents> styleColor;
    std::optional<ColorComponents> styleBorderColor;
    std::optional<double> styleBorderWidthMultiplier;
    std::optional<double> systemBorderWidth;
    std::optional<CursorClickReactionLevel> clickReactionLevel;

    static constexpr double defaultClickSoundVolume = 0.8;
    static constexpr ColorComponents defaultStyleColor{0, 0, 0, 1};
    static constexpr ColorComponents defaultStyleBorderColor{1, 1, 1, 1};
    static constexpr double defaultStyleBorderWidthMultiplier = 1.0;
    static constexpr double defaultSystemBorderWidth = 1.0;

    // The cursor of a new recording's project.
    static CursorSettings newProjectSettings();

    CursorSmoothingLevel effectiveSmoothingLevel() const { return smoothingLevel.value_or(CursorSmoothingLevel::standard); }
    CursorTrailLevel effectiveTrailLevel() const { return trailLevel.value_or(CursorTrailLevel::off); }
    bool effectiveAutoHideStatic() const { return autoHideStatic.value_or(false); }
    bool effectiveLoopPosition() const { return loopPosition.value_or(false); }
    ClickSoundOption effectiveClickSoundOption() const { return clickSoundOption.value_or(ClickSoundOption::none); }
    double effectiveClickSoundVolume() const { return clickSoundVolume.value_or(defaultClickSoundVolume); }
    ClickVisualEffect effectiveClickVisualEffect() const { return clickVisualEffect.value_or(ClickVisualEffect::circle); }
    ColorComponents effectiveStyleColor() const { return styleColor.value_or(defaultStyleColor); }
    ColorComponents effectiveStyleBorderColor() const { return styleBorderColor.value_or(defaultStyleBorderColor); }
    double effectiveStyleBorderWidthMultiplier() const
    {
        return styleBorderWidthMultiplier.value_or(defaultStyleBorderWidthMultiplier);
    }
    // The frame renderer further limits a present value to its own range.
    double effectiveSystemBorderWidth() const { return systemBorderWidth.value_or(defaultSystemBorderWidth); }
    CursorClickReactionLevel effectiveClickReactionLevel() const
    {
        return clickReactionLevel.value_or(CursorClickReactionLevel::standard);
    }

    bool operator==(const CursorSettings&) const = default;
};

void readJson(const Json& j, CursorSettings& out);
Json writeJson(const CursorSettings& cursor);

} // namespace pal
