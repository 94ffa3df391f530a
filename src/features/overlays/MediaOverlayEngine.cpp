#include "features/overlays/MediaOverlayEngine.h"

#include "platform/system/Paths.h"
#include "project/ScreenProjection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pal {
namespace {

// Both animation windows are at most this share of the overlay, so they never overlap.
constexpr double maximumPhaseShareOfOverlay = 0.5;
constexpr double scaleStart = 0.8;
constexpr double popStartScale = 0.78;
constexpr double popPeakScale = 1.06;
constexpr double popPeakVisibility = 0.7;

double clampUnit(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

// Drawing order of two overlays. Uuid compares its bytes in order, which is the order of its
// upper-case hex text, so no text is built.
bool drawsBelow(const MediaOverlay& a, const MediaOverlay& b)
{
    if (a.zIndex != b.zIndex)
        return a.zIndex < b.zIndex;
    return a.id < b.id;
}

bool isActive(const MediaOverlay& overlay, double t)
{
    return overlay.startTime <= t && overlay.startTime + overlay.duration > t;
}

// Where a slide parks the overlay: just outside the canvas on the named side.
OverlayRenderTransform slideOffset(OverlayAnimationDirection direction, const NormalizedRect& frame)
{
    const double beforeLeft = -(frame.x + frame.width + MediaOverlayEngine::slideClearance);
    const double afterRight = 1 + MediaOverlayEngine::slideClearance - frame.x;
    const double aboveTop = -(frame.y + frame.height + MediaOverlayEngine::slideClearance);
    const double belowBottom = 1 + MediaOverlayEngine::slideClearance - frame.y;
    switch (direction) {
    case OverlayAnimationDirection::top: return {0, aboveTop, 1};
    case OverlayAnimationDirection::bottom: return {0, belowBottom, 1};
    case OverlayAnimationDirection::leading: return {beforeLeft, 0, 1};
    case OverlayAnimationDirection::trailing: return {afterRight, 0, 1};
    case OverlayAnimationDirection::topLeading: return {beforeLeft, aboveTop, 1};
    case OverlayAnimationDirection::topTrailing: return {afterRight, aboveTop, 1};
    case OverlayAnimationDirection::bottomLeading: return {beforeLeft, belowBottom, 1};
    case OverlayAnimationDirection::bottomTrailing: return {afterRight, belowBottom, 1};
    }
    return {};
}

// Grows to 1.06 by v = 0.7 and settles back to 1.
double popScale(double v)
{
    if (v < popPeakVisibility)
        return popStartScale + (popPeakScale - popStartScale) * smootherstep(clampUnit(v / popPeakVisibility));
    return popPeakScale + (1.0 - popPeakScale) * smootherstep(clampUnit((v - popPeakVisibility) / (1 - popPeakVisibility)));
}

} // namespace

const std::set<std::string, std::less<>>& MediaOverlayEngine::videoExtensions()
{
    static const std::set<std::string, std::less<>> extensions{"mov", "mp4", "m4v"};
    return extensions;
}

bool MediaOverlayEngine::isVideoPath(std::string_view mediaPath)
{
    // A leading dot names a hidden file, not an extension.
    return videoExtensions().contains(lowercaseExtension(std::filesystem::path(mediaPath)));
}

void MediaOverlayEngine::sortIntoDrawingOrder(std::vector<MediaOverlay>& list)
{
    std::stable_sort(list.begin(), list.end(), drawsBelow);
}

std::vector<MediaOverlay> MediaOverlayEngine::activeOverlays(double t) const
{
    std::vector<MediaOverlay> active;
    for (const MediaOverlay& overlay : overlays)
        if (isActive(overlay, t))
            active.push_back(overlay);
    sortIntoDrawingOrder(active);
    return active;
}

std::vector<OverlayRenderState> MediaOverlayEngine::renderStates(double t) const
{
    std::vector<const MediaOverlay*> active;
    for (const MediaOverlay& overlay : overlays)
        if (isActive(overlay, t))
            active.push_back(&overlay);
    std::stable_sort(active.begin(), active.end(),
                     [](const MediaOverlay* a, const MediaOverlay* b) { return drawsBelow(*a, *b); });
    std::vector<OverlayRenderState> states;
    states.reserve(active.size());
    for (const MediaOverlay* overlay : active)
        states.push_back(renderState(*overlay, t));
    return states;
}

double MediaOverlayEngine::effectivePhaseDuration(double storedSeconds, double overlayDuration)
{
    // A length that is not a number is taken as the shortest animation.
    const double stored = std::isnan(storedSeconds) ? 0 : storedSeconds;
    const double limited = std::clamp(stored, minimumPhaseSeconds, maximumPhaseSeconds);
    const double share = maximumPhaseShareOfOverlay * overlayDuration;
    return std::isnan(share) ? 0 : std::min(limited, share);
}

OverlayRenderState MediaOverlayEngine::renderState(const MediaOverlay& overlay, double t)
{
    OverlayRenderState state;
    state.overlay = overlay;
    const double sinceStart = t - overlay.startTime;
    state.localTime = sinceStart > 0 ? sinceStart : 0;
    double opacity = overlay.opacity;
    OverlayRenderTransform transform;
    if (overlay.animation) {
        const double lifetime = overlay.duration;
        const double local = state.localTime;
        if (const auto& entrance = overlay.animation->entrance) {
            const double d = effectivePhaseDuration(entrance->duration, lifetime);
            if (d > 0 && local < d)
                applyPhase(entrance->kind, entrance->direction, overlay, smootherstep(clampUnit(local / d)),
                           opacity, transform);
            state.entranceDuration = std::max(0.0, d);
        }
        if (const auto& exit = overlay.animation->exit) {
            const double d = effectivePhaseDuration(exit->duration, lifetime);
            const double exitStart = lifetime - d;
            // The exit window leaves out its first instant: at exitStart the overlay is fully shown.
            if (d > 0 && local > exitStart)
                applyPhase(exit->kind, exit->direction, overlay,
                           1 - smootherstep(clampUnit((local - exitStart) / d)), opacity, transform);
        }
    }
    state.effectiveOpacity = opacity;
    state.transform = transform;
    return state;
}

void MediaOverlayEngine::applyPhase(OverlayAnimationKind kind, OverlayAnimationDirection direction,
                                    const MediaOverlay& overlay, double v, double& opacity,
                                    OverlayRenderTransform& transform)
{
    switch (kind) {
    case OverlayAnimationKind::fade:
        opacity *= v;
        break;
    case OverlayAnimationKind::slide: {
        const OverlayRenderTransform parked = slideOffset(direction, overlay.frame);
        transform.offsetX += parked.offsetX * (1 - v);
        transform.offsetY += parked.offsetY * (1 - v);
        break;
    }
    case OverlayAnimationKind::scale:
        opacity *= v;
        transform.scale *= scaleStart + (1 - scaleStart) * v;
        break;
    case OverlayAnimationKind::pop:
        opacity *= std::min(2 * v, 1.0);
        transform.scale *= popScale(v);
        break;
    }
}

double MediaOverlayEngine::mediaTime(const MediaOverlay& overlay, double t)
{
    const double r = std::max(std::min(t - overlay.startTime, overlay.duration), 0.0);
    double time = std::isnan(r) ? 0 : r;
    if (const auto& length = overlay.sourceDuration; length && std::isfinite(*length) && *length > 0)
        time = std::min(time, std::max(*length - lastFrameLeadSeconds, 0.0));
    return time;
}

OverlayTiming MediaOverlayEngine::newOverlayTiming(bool isVideo, std::optional<double> mediaSeconds, double playhead,
                                                   double timelineDuration)
{
    // A time that is not a number counts as 0.
    const double total = timelineDuration > 0 ? timelineDuration : 0;
    const double latestStart = total < newOverlayEndMarginSeconds ? 0 : total - newOverlayEndMarginSeconds;
    const double start = std::min(playhead > 0 ? playhead : 0, latestStart);
    double length = newImageSeconds;
    if (isVideo)
        length = mediaSeconds && std::isfinite(*mediaSeconds) && *mediaSeconds > 0
                     ? std::min(*mediaSeconds, newVideoMaximumSeconds)
                     : newVideoMaximumSeconds;
    return {start, std::min(std::max(total - start, 0.0), length)};
}

std::vector<MediaOverlay> MediaOverlayEngine::renumberLayers(std::vector<MediaOverlay> list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].zIndex = std::int64_t(i);
    return list;
}

std::vector<std::int64_t> MediaOverlayEngine::zIndices(std::span<const MediaOverlay> list)
{
    std::vector<std::int64_t> indices;
    indices.reserve(list.size());
    for (const MediaOverlay& overlay : list)
        indices.push_back(overlay.zIndex);
    return indices;
}

std::vector<MediaOverlay> MediaOverlayEngine::moveLayer(const Uuid& id, std::int64_t step, std::vector<MediaOverlay> list)
{
    if (step == 0)
        return renumberLayers(std::move(list));
    std::vector<MediaOverlay> sorted = list;
    sortIntoDrawingOrder(sorted);
    const auto found = std::find_if(sorted.begin(), sorted.end(), [&](const MediaOverlay& o) { return o.id == id; });
    if (found == sorted.end())
        return list;
    const std::ptrdiff_t position = found - sorted.begin();
    const std::ptrdiff_t target =
        std::clamp<std::ptrdiff_t>(position + (step >= 1 ? 1 : -1), 0, std::ptrdiff_t(sorted.size()) - 1);
    if (target != position)
        std::swap(sorted[std::size_t(position)], sorted[std::size_t(target)]);
    return renumberLayers(std::move(sorted));
}

} // namespace pal
