#include "capture/engines/CaptureStreamConfiguration.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

int evenSide(double value)
{
    if (!(value >= 2.0)) // NaN included
        return 2;
    const int floored = int(std::min(std::floor(value), maximumOutputSide));
    return std::max(2, floored & ~1);
}

ScreenCaptureError noLongerAvailable()
{
    return {ScreenCaptureError::Kind::sourceNoLongerAvailable, {}};
}

const MonitorSnapshot* findMonitor(const ScreenContentSnapshot& content, std::uint32_t displayID)
{
    const auto found = std::ranges::find_if(content.monitors,
                                            [&](const MonitorSnapshot& m) { return displayIdentifier(m.name) == displayID; });
    return found == content.monitors.end() ? nullptr : &*found;
}

} // namespace

OutputSize outputSizeFor(double width, double height)
{
    const double longer = std::max(width, height);
    if (longer > maximumOutputSide) {
        // Multiplied before dividing, so the longer side lands on 2560 exactly.
        width = width * maximumOutputSide / longer;
        height = height * maximumOutputSide / longer;
    }
    return {evenSide(width), evenSide(height)};
}

std::optional<SourceRect> validatedSourceRect(const SourceRect& rect, const SourceRect& displayBounds)
{
    const SourceRect& b = displayBounds;
    for (const double value : {rect.x, rect.y, rect.width, rect.height, b.x, b.y, b.width, b.height})
        if (!std::isfinite(value))
            return std::nullopt;
    if (!(rect.width > 0) || !(rect.height > 0) || !(b.width > 0) || !(b.height > 0))
        return std::nullopt;
    if (rect.x < b.x || rect.y < b.y || rect.x + rect.width > b.x + b.width || rect.y + rect.height > b.y + b.height)
        return std::nullopt;
    return SourceRect{rect.x - b.x, rect.y - b.y, rect.width, rect.height};
}

std::expected<ResolvedCaptureSource, ScreenCaptureError> resolveCaptureSource(const CaptureSource& source,
                                                                              const ScreenContentSnapshot& content)
{
    const double ratio = content.devicePixelRatio > 0 ? content.devicePixelRatio : 1.0;
    if (const auto* display = std::get_if<DisplaySource>(&source.value)) {
        const MonitorSnapshot* monitor = findMonitor(content, display->id);
        if (!monitor)
            return std::unexpected(noLongerAvailable());
        return ResolvedCaptureSource{monitor->bounds, outputSizeFor(monitor->bounds.width, monitor->bounds.height), *monitor};
    }
    if (const auto* window = std::get_if<WindowSource>(&source.value)) {
        const auto found = std::ranges::find_if(content.windows, [&](const WindowSnapshot& w) {
            return w.id == window->id && w.viewable && !w.hidden;
        });
        if (found == content.windows.end())
            return std::unexpected(noLongerAvailable());
        // Window frames are already in pixels: points times the pixel ratio.
        return ResolvedCaptureSource{found->id, outputSizeFor(found->frame.width, found->frame.height), std::nullopt};
    }
    if (const auto* area = std::get_if<AreaSource>(&source.value)) {
        const MonitorSnapshot* monitor = findMonitor(content, area->displayID);
        if (!monitor)
            return std::unexpected(noLongerAvailable());
        const PixelRect& pixels = monitor->bounds;
        const SourceRect bounds{pixels.x / ratio, pixels.y / ratio, pixels.width / ratio, pixels.height / ratio};
        const auto relative = validatedSourceRect(area->rect, bounds);
        if (!relative)
            return std::unexpected(noLongerAvailable());
        const double scaleX = pixels.width / bounds.width;
        const double scaleY = pixels.height / bounds.height;
        // Edges rounded to whole pixels, kept on the monitor and at least a pixel apart.
        const int left = std::clamp(int(std::lround(relative->x * scaleX)), 0, pixels.width - 1);
        const int top = std::clamp(int(std::lround(relative->y * scaleY)), 0, pixels.height - 1);
        const int right = std::clamp(int(std::lround((relative->x + relative->width) * scaleX)), left + 1, pixels.width);
        const int bottom = std::clamp(int(std::lround((relative->y + relative->height) * scaleY)), top + 1, pixels.height);
        return ResolvedCaptureSource{PixelRect{pixels.x + left, pixels.y + top, right - left, bottom - top},
                                     outputSizeFor(relative->width * scaleX, relative->height * scaleY), *monitor};
    }
    return std::unexpected(ScreenCaptureError{ScreenCaptureError::Kind::unsupportedSource, {}});
}

} // namespace pal
