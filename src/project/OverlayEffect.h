#pragma once
// What a non-media overlay draws: a highlight, a blur, or a text box with its style.

#include "project/ColorComponents.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <optional>
#include <string>
#include <variant>

namespace pal {

enum class OverlayTextWeight { regular, medium, semibold, bold };
enum class OverlayTextAlignment { leading, center, trailing };
enum class OverlayTextTypingKind { typewriter, caret, words, fade };

template <>
struct EnumRawValues<OverlayTextWeight> {
    static constexpr std::array<std::string_view, 4> values{"regular", "medium", "semibold", "bold"};
};
template <>
struct EnumRawValues<OverlayTextAlignment> {
    static constexpr std::array<std::string_view, 3> values{"leading", "center", "trailing"};
};
template <>
struct EnumRawValues<OverlayTextTypingKind> {
    static constexpr std::array<std::string_view, 4> values{"typewriter", "caret", "words", "fade"};
};

// How a text overlay's text is revealed.
struct OverlayTextTyping {
    OverlayTextTypingKind kind = OverlayTextTypingKind::typewriter;
    double duration = 0; // seconds to reveal the whole text

    bool operator==(const OverlayTextTyping&) const = default;
};

struct OverlayTextStyle {
    std::string text;
    double fontSize = 0; // reference points
    OverlayTextWeight weight = OverlayTextWeight::regular;
    OverlayTextAlignment alignment = OverlayTextAlignment::leading;
    ColorComponents textColor;
    ColorComponents backgroundColor;
    std::optional<std::string> fontName;     // absent: the system font
    std::optional<OverlayTextTyping> typing; // absent: the whole text at once

    bool operator==(const OverlayTextStyle&) const = default;
};

struct OverlayEffect {
    // Darkens the canvas outside the overlay's frame.
    struct Highlight {
        bool operator==(const Highlight&) const = default;
    };
    // Blurs the canvas inside the frame; 0 = none, 1 = strongest (stored unclamped).
    struct Blur {
        double strength = 0;
        bool operator==(const Blur&) const = default;
    };
    struct Text {
        OverlayTextStyle style;
        bool operator==(const Text&) const = default;
    };

    // Alternatives in case order; the JSON case keys follow the same order.
    std::variant<Highlight, Blur, Text> value;

    bool operator==(const OverlayEffect&) const = default;
};

void readJson(const Json& j, OverlayTextTyping& out);
Json writeJson(const OverlayTextTyping& typing);
void readJson(const Json& j, OverlayTextStyle& out);
Json writeJson(const OverlayTextStyle& style);
// Exactly one of the case keys "highlight", "blur", "text" must be present; other keys are ignored.
void readJson(const Json& j, OverlayEffect& out);
Json writeJson(const OverlayEffect& effect);

} // namespace pal
