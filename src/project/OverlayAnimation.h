#pragma once
// An overlay's entrance and exit animation.

#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <optional>

namespace pal {

enum class OverlayAnimationKind { fade, slide, scale, pop };
// The canvas edge or corner a slide comes in from and goes out to; leading = left.
enum class OverlayAnimationDirection { top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading, bottomTrailing };

template <>
struct EnumRawValues<OverlayAnimationKind> {
    static constexpr std::array<std::string_view, 4> values{"fade", "slide", "scale", "pop"};
};
template <>
struct EnumRawValues<OverlayAnimationDirection> {
    static constexpr std::array<std::string_view, 8> values{"top",         "bottom",        "leading",
                                                            "trailing",    "topLeading",    "topTrailing",
                                                            "bottomLeading", "bottomTrailing"};
};

struct OverlayAnimationPhase {
    OverlayAnimationKind kind = OverlayAnimationKind::fade;
    double duration = 0; // seconds
    OverlayAnimationDirection direction = OverlayAnimationDirection::bottom; // used by slides only

    bool operator==(const OverlayAnimationPhase&) const = default;
};

// Both phases absent is a valid animation (written as {}), distinct from having no animation.
struct OverlayAnimation {
    std::optional<OverlayAnimationPhase> entrance;
    std::optional<OverlayAnimationPhase> exit;

    bool operator==(const OverlayAnimation&) const = default;
};

void readJson(const Json& j, OverlayAnimationPhase& out);
Json writeJson(const OverlayAnimationPhase& phase);
void readJson(const Json& j, OverlayAnimation& out);
Json writeJson(const OverlayAnimation& animation);

} // namespace pal
