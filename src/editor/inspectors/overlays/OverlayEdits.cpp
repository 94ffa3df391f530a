#include "editor/inspectors/overlays/OverlayEdits.h"

#include "features/overlays/MediaOverlayEngine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace pal::overlayedits {

namespace {

constexpr NormalizedRect textFrame{0.3, 0.72, 0.4, 0.14};
constexpr NormalizedRect markFrame{0.35, 0.4, 0.3, 0.2};
constexpr NormalizedRect mediaFrame{0.35, 0.35, 0.3, 0.3};
constexpr double slideSeconds = 0.4;
constexpr double otherPhaseSeconds = 0.3;

// One above the topmost overlay; `whenEmpty` for the first one.
std::int64_t nextZIndex(std::span<const MediaOverlay> existing, std::int64_t whenEmpty)
{
    if (existing.empty())
        return whenEmpty;
    return std::ranges::max(existing, {}, &MediaOverlay::zIndex).zIndex + 1;
}

std::optional<OverlayAnimationPhase>& phaseOf(OverlayAnimation& animation, bool entrance)
{
    return entrance ? animation.entrance : animation.exit;
}

const OverlayAnimationPhase* phaseOf(const MediaOverlay& overlay, bool entrance)
{
    if (!overlay.animation)
        return nullptr;
    const auto& phase = entrance ? overlay.animation->entrance : overlay.animation->exit;
    return phase ? &*phase : nullptr;
}

const OverlayTextStyle* textStyleOf(const MediaOverlay& overlay)
{
    if (!overlay.effect)
        return nullptr;
    const auto* text = std::get_if<OverlayEffect::Text>(&overlay.effect->value);
    return text ? &text->style : nullptr;
}

} // namespace

OverlayTextStyle defaultTextStyle()
{
    OverlayTextStyle style;
    style.text = "Your text";
    style.fontSize = 42;
    style.weight = OverlayTextWeight::semibold;
    style.alignment = OverlayTextAlignment::center;
    style.textColor = {1, 1, 1, 1};
    style.backgroundColor = {0, 0, 0, 0};
    return style;
}

MediaOverlay effectOverlay(const OverlayEffect& effect, std::span<const MediaOverlay> existing, double playhead,
                           double timelineDuration)
{
    const OverlayTiming timing = MediaOverlayEngine::newOverlayTiming(false, std::nullopt, playhead, timelineDuration);
    const bool isText = std::holds_alternative<OverlayEffect::Text>(effect.value);
    const bool isHighlight = std::holds_alternative<OverlayEffect::Highlight>(effect.value);
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.startTime = timing.startTime;
    overlay.duration = timing.duration;
    overlay.frame = isText ? textFrame : markFrame;
    // A highlight's opacity is how dark the canvas around it becomes.
    overlay.opacity = isHighlight ? 0.55 : 1.0;
    overlay.cornerRadius = isText ? 12 : 10;
    overlay.zIndex = nextZIndex(existing, 0);
    overlay.effect = effect;
    return overlay;
}

MediaOverlay mediaOverlay(const std::string& mediaPath, std::optional<double> sourceDuration,
                          std::span<const MediaOverlay> existing, double playhead, double timelineDuration)
{
    const bool isVideo = MediaOverlayEngine::isVideoPath(mediaPath);
    const OverlayTiming timing = MediaOverlayEngine::newOverlayTiming(isVideo, sourceDuration, playhead, timelineDuration);
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.mediaPath = mediaPath;
    overlay.startTime = timing.startTime;
    overlay.duration = timing.duration;
    overlay.frame = mediaFrame;
    overlay.opacity = 1;
    overlay.cornerRadius = 8;
    overlay.zIndex = nextZIndex(existing, 1);
    overlay.sourceDuration = sourceDuration;
    return overlay;
}

std::vector<MediaOverlay> layerOrder(std::span<const MediaOverlay> overlays)
{
    std::vector<MediaOverlay> rows(overlays.begin(), overlays.end());
    MediaOverlayEngine::sortIntoDrawingOrder(rows);
    std::ranges::reverse(rows);
    return rows;
}

LayerLook layerLook(const MediaOverlay& overlay)
{
    if (!overlay.effect) {
        const std::string name = std::filesystem::path(overlay.mediaPath).filename().string();
        return {MediaOverlayEngine::isVideoPath(overlay.mediaPath) ? "video.fill" : "photo.fill", name};
    }
    if (const OverlayTextStyle* style = textStyleOf(overlay))
        return {"textformat", style->text.empty() ? "Text" : style->text};
    if (std::holds_alternative<OverlayEffect::Highlight>(overlay.effect->value))
        return {"highlighter", "Highlight"};
    return {"eye.slash", "Blur Mask"};
}

MediaOverlay placeholderOverlay(const Uuid& id)
{
    MediaOverlay overlay;
    overlay.id = id;
    overlay.opacity = 1;
    return overlay;
}

std::vector<MediaOverlay> withoutOverlay(std::span<const MediaOverlay> overlays, const Uuid& id)
{
    std::vector<MediaOverlay> kept;
    for (const MediaOverlay& overlay : overlays)
        if (overlay.id != id)
            kept.push_back(overlay);
    return kept;
}

std::string capturedFrameFileName(double playhead)
{
    const double milliseconds = std::isfinite(playhead) && playhead > 0 ? std::trunc(playhead * 1000) : 0;
    return "frame-" + std::to_string(static_cast<long long>(milliseconds)) + ".png";
}

OverlayTextStyle shownTextStyle(const MediaOverlay& overlay)
{
    if (const OverlayTextStyle* style = textStyleOf(overlay))
        return *style;
    OverlayTextStyle neutral;
    neutral.fontSize = 42;
    neutral.weight = OverlayTextWeight::semibold;
    neutral.alignment = OverlayTextAlignment::center;
    neutral.textColor = {1, 1, 1, 1};
    neutral.backgroundColor = {1, 1, 1, 0};
    return neutral;
}

std::optional<MediaOverlay> withBackgroundColor(const MediaOverlay& overlay, const ColorComponents& picked)
{
    return editingTextStyle(overlay, [&](OverlayTextStyle& style) {
        style.backgroundColor.red = picked.red;
        style.backgroundColor.green = picked.green;
        style.backgroundColor.blue = picked.blue;
    });
}

double blurStrength(const MediaOverlay& overlay)
{
    if (overlay.effect)
        if (const auto* blur = std::get_if<OverlayEffect::Blur>(&overlay.effect->value))
            return blur->strength;
    return defaultBlurStrength;
}

std::optional<MediaOverlay> withBlurStrength(const MediaOverlay& overlay, double strength)
{
    // A late write reaching another kind of overlay would otherwise turn it, text and all, into a blur.
    if (!overlay.effect || !std::holds_alternative<OverlayEffect::Blur>(overlay.effect->value))
        return std::nullopt;
    MediaOverlay changed = overlay;
    changed.effect = OverlayEffect{OverlayEffect::Blur{strength}};
    return changed;
}

std::optional<OverlayAnimationKind> phaseKind(const MediaOverlay& overlay, bool entrance)
{
    const OverlayAnimationPhase* phase = phaseOf(overlay, entrance);
    return phase ? std::optional(phase->kind) : std::nullopt;
}

MediaOverlay withPhaseKind(const MediaOverlay& overlay, bool entrance, std::optional<OverlayAnimationKind> kind)
{
    MediaOverlay changed = overlay;
    OverlayAnimation animation = overlay.animation.value_or(OverlayAnimation{});
    auto& phase = phaseOf(animation, entrance);
    if (kind)
        phase = OverlayAnimationPhase{*kind, *kind == OverlayAnimationKind::slide ? slideSeconds : otherPhaseSeconds,
                                      defaultSlideDirection};
    else
        phase.reset();
    if (animation.entrance || animation.exit)
        changed.animation = animation;
    else
        changed.animation.reset();
    return changed;
}

double phaseDuration(const MediaOverlay& overlay, bool entrance)
{
    const OverlayAnimationPhase* phase = phaseOf(overlay, entrance);
    return phase ? phase->duration : shownPhaseSeconds;
}

std::optional<MediaOverlay> withPhaseDuration(const MediaOverlay& overlay, bool entrance, double seconds)
{
    if (!phaseOf(overlay, entrance))
        return std::nullopt;
    MediaOverlay changed = overlay;
    phaseOf(*changed.animation, entrance)->duration = seconds;
    return changed;
}

OverlayAnimationDirection phaseDirection(const MediaOverlay& overlay, bool entrance)
{
    const OverlayAnimationPhase* phase = phaseOf(overlay, entrance);
    return phase ? phase->direction : defaultSlideDirection;
}

std::optional<MediaOverlay> withPhaseDirection(const MediaOverlay& overlay, bool entrance, OverlayAnimationDirection direction)
{
    if (!phaseOf(overlay, entrance))
        return std::nullopt;
    MediaOverlay changed = overlay;
    phaseOf(*changed.animation, entrance)->direction = direction;
    return changed;
}

std::optional<OverlayTextTypingKind> typingKind(const MediaOverlay& overlay)
{
    const OverlayTextStyle* style = textStyleOf(overlay);
    return style && style->typing ? std::optional(style->typing->kind) : std::nullopt;
}

std::optional<MediaOverlay> withTypingKind(const MediaOverlay& overlay, std::optional<OverlayTextTypingKind> kind)
{
    return editingTextStyle(overlay, [&](OverlayTextStyle& style) {
        if (!kind) {
            style.typing.reset();
            return;
        }
        const double seconds = style.typing ? style.typing->duration : defaultTypingSeconds;
        style.typing = OverlayTextTyping{*kind, seconds};
    });
}

double typingDuration(const MediaOverlay& overlay)
{
    const OverlayTextStyle* style = textStyleOf(overlay);
    return style && style->typing ? style->typing->duration : defaultTypingSeconds;
}

std::optional<MediaOverlay> withTypingDuration(const MediaOverlay& overlay, double seconds)
{
    const OverlayTextStyle* style = textStyleOf(overlay);
    if (!style || !style->typing)
        return std::nullopt;
    return editingTextStyle(overlay, [&](OverlayTextStyle& changed) { changed.typing->duration = seconds; });
}

} // namespace pal::overlayedits
