#include "capture/sources/CaptureSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace pal {
namespace {

constexpr std::array<CaptureSourceKind, 4> kinds = {CaptureSourceKind::display, CaptureSourceKind::window,
                                                    CaptureSourceKind::area, CaptureSourceKind::iosDevice};
constexpr std::array<std::string_view, 4> kindRawValues = {"display", "window", "area", "iosDevice"};

// Truncated toward zero. Areas are finite and screen-sized; anything else is pinned to the int64 range
// instead of overflowing.
std::int64_t wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9.2e18;
    return std::int64_t(std::trunc(std::clamp(value, -limit, limit)));
}

struct IdentityOf {
    std::string operator()(const DisplaySource& display) const { return "display-" + std::to_string(display.id); }
    std::string operator()(const WindowSource& window) const { return "window-" + std::to_string(window.id); }
    std::string operator()(const AreaSource& area) const
    {
        return "area-" + std::to_string(area.displayID) + "-" + std::to_string(wholePart(area.rect.x)) + "-"
            + std::to_string(wholePart(area.rect.y)) + "-" + std::to_string(wholePart(area.rect.width)) + "-"
            + std::to_string(wholePart(area.rect.height));
    }
    std::string operator()(const IOSDevice& device) const { return "ios-" + device.id; }
};

} // namespace

std::string_view rawValue(CaptureSourceKind kind)
{
    return kindRawValues[std::size_t(kind)];
}

std::optional<CaptureSourceKind> captureSourceKindFromRaw(std::string_view raw)
{
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kindRawValues[i] == raw)
            return kinds[i];
    return std::nullopt;
}

std::span<const CaptureSourceKind> allCaptureSourceKinds()
{
    return kinds;
}

std::string CaptureSource::id() const
{
    return std::visit(IdentityOf{}, value);
}

} // namespace pal
