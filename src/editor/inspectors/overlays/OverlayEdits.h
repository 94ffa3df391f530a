#pragma once
// The rules of the Overlays tab without its widgets: the records of newly added overlays, the order
// of the layers list, and what each control of the selected overlay reads and writes. A write rule
// returns the changed overlay, or nothing when the control has nothing to change, so that no half-made
// record reaches the project.

#include "project/MediaOverlay.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal::overlayedits {

inline constexpr double defaultBlurStrength = 0.55;
inline constexpr double defaultTypingSeconds = 1.2;
inline constexpr double shownPhaseSeconds = 0.3;
inline constexpr OverlayAnimationDirection defaultSlideDirection = OverlayAnimationDirection::bottomTrailing;

// "Your text", 42 points, semibold, centred, opaque white on a clear box, the system font.
OverlayTextStyle defaultTextStyle();

// A text, highlight or blur overlay added at `playhead`: lasting up to 3 s, and one above the
// topmost overlay (0 in a project without one).
MediaOverlay effectOverlay(const OverlayEffect& effect, std::span<const MediaOverlay> existing, double playhead,
                           double timelineDuration);
// An image or video file ("media/<name>") added at `playhead`: an image lasts up to 3 s, a video up
// to its own length and at most 4 s; it lies one above the topmost overlay (1 in a project without
// one).
MediaOverlay mediaOverlay(const std::string& mediaPath, std::optional<double> sourceDuration,
                          std::span<const MediaOverlay> existing, double playhead, double timelineDuration);

// The overlays as the layers list shows them: the topmost first, the exact reverse of drawing order.
std::vector<MediaOverlay> layerOrder(std::span<const MediaOverlay> overlays);

struct LayerLook {
    std::string icon;
    std::string title;
};
// The symbol and title of an overlay's row: the file name of a media overlay, the text of a text.
LayerLook layerLook(const MediaOverlay& overlay);

// What the editing sections read for an overlay that has gone from the project.
MediaOverlay placeholderOverlay(const Uuid& id);

// The overlays without the one of `id`; the files they refer to stay where they are.
std::vector<MediaOverlay> withoutOverlay(std::span<const MediaOverlay> overlays, const Uuid& id);

// "frame-12345.png" for a playhead of 12.3456 s: whole milliseconds, cut toward zero.
std::string capturedFrameFileName(double playhead);

// Text style: what a text overlay holds, and neutral values for the other kinds.
OverlayTextStyle shownTextStyle(const MediaOverlay& overlay);
// The overlay with its text style changed by `edit`; nothing unless it is a text overlay.
template <class Edit>
std::optional<MediaOverlay> editingTextStyle(MediaOverlay overlay, Edit&& edit)
{
    if (!overlay.effect)
        return std::nullopt;
    auto* text = std::get_if<OverlayEffect::Text>(&overlay.effect->value);
    if (!text)
        return std::nullopt;
    edit(text->style);
    return overlay;
}
// A picked background colour: red, green and blue, the box keeping its own opacity.
std::optional<MediaOverlay> withBackgroundColor(const MediaOverlay& overlay, const ColorComponents& picked);

// Blur strength: the blur's, 0.55 for the other kinds. Only a blur takes a new strength.
double blurStrength(const MediaOverlay& overlay);
std::optional<MediaOverlay> withBlurStrength(const MediaOverlay& overlay, double strength);

// Entrance (`entrance` true) or exit animation.
std::optional<OverlayAnimationKind> phaseKind(const MediaOverlay& overlay, bool entrance);
// A kind makes a fresh phase (0.4 s for a slide, 0.3 s otherwise, from the bottom right), also for
// the kind the phase has; none removes the phase, and the animation once neither end animates.
MediaOverlay withPhaseKind(const MediaOverlay& overlay, bool entrance, std::optional<OverlayAnimationKind> kind);
double phaseDuration(const MediaOverlay& overlay, bool entrance);
std::optional<MediaOverlay> withPhaseDuration(const MediaOverlay& overlay, bool entrance, double seconds);
OverlayAnimationDirection phaseDirection(const MediaOverlay& overlay, bool entrance);
std::optional<MediaOverlay> withPhaseDirection(const MediaOverlay& overlay, bool entrance, OverlayAnimationDirection direction);

// Typing of a text overlay's text.
std::optional<OverlayTextTypingKind> typingKind(const MediaOverlay& overlay);
// A kind keeps the typing's length (1.2 s for a text that had none); none removes the typing.
std::optional<MediaOverlay> withTypingKind(const MediaOverlay& overlay, std::optional<OverlayTextTypingKind> kind);
double typingDuration(const MediaOverlay& overlay);
std::optional<MediaOverlay> withTypingDuration(const MediaOverlay& overlay, double seconds);

} // namespace pal::overlayedits
