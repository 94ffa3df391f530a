#include "capture/sources/CaptureSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace pal {
namespace {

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

std::string CaptureSource::id() const
{
    return std::visit(IdentityOf{}, value);
}

std::optional<CaptureSource> recordingSourceOfKind(const std::optional<CaptureSource>& selection, CaptureSourceKind kind)
{
    if (selection && selection->kind() == kind)
        return selection;
    return std::nullopt;
}

} // namespace pal
