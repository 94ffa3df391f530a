#pragma once
// How much of a text overlay's text shows, and how visibly, at a moment of its typing animation.

#include "features/overlays/MediaOverlayEngine.h"
#include "project/OverlayEffect.h"

#include <string>
#include <string_view>
#include <vector>

namespace pal {

// One run of the text at one opacity. The runs are drawn laid out as one text, so hidden runs
// (opacity 0) keep their place and the visible text does not move while it is typed.
struct OverlayTextSegment {
    std::string text;
    double opacity = 1;

    bool operator==(const OverlayTextSegment&) const = default;
};

struct OverlayTyping {
    static constexpr double minimumSeconds = 0.1;
    // Typing finishes within this share of the time the overlay has left.
    static constexpr double shareOfAvailable = 0.9;
    static constexpr double caretBlinkPeriodSeconds = 0.9;
    static constexpr double caretVisibleSeconds = 0.55;
    static constexpr std::string_view caret = "\u258F"; // LEFT ONE EIGHTH BLOCK
    static constexpr double minimumFadeWindowSeconds = 0.08;
    static constexpr double fadeWindowSteps = 1.5;
    // Runs whose opacities differ by less than this are joined.
    static constexpr double opacityTolerance = 0.0001;

    // The typing length: the stored one, cut to 90 % of the available time when there is some, and
    // never below 0.1 s.
    static double typingSeconds(double storedSeconds, double availableSeconds);
};

// The runs of a text overlay's text `elapsed` seconds into its typing, with `available` seconds of
// the overlay left for it. Callers pass elapsed = max(localTime - entranceDuration, 0) and
// available = max(duration - entranceDuration, 0) of the overlay's render state.
std::vector<OverlayTextSegment> overlayTextSegments(const OverlayTextStyle& style, double elapsed, double available);
// The same for an overlay's render state: typing starts when the entrance has ended and has the rest
// of the overlay to finish.
std::vector<OverlayTextSegment> overlayTextSegments(const OverlayTextStyle& style, const OverlayRenderState& state);

// User-perceived characters ("👍🏽" and "é" written as e + accent count once each).
std::vector<std::string> textCharacters(std::string_view utf8);
// Words, each with the white space that follows it; white space opening the text is a token of its own.
std::vector<std::string> wordTokens(std::string_view utf8);

} // namespace pal
