#include "capture/sources/CaptureSourceSelectionStore.h"

#include "platform/log/AppLog.h"

#include <algorithm>
#include <limits>

namespace pal {

namespace {

constexpr std::string_view kindKey = "captureSource.kind";
constexpr std::string_view displayIDKey = "captureSource.displayID";
constexpr std::string_view windowBundleIDKey = "captureSource.windowBundleID";
constexpr std::string_view windowTitleKey = "captureSource.windowTitle";
constexpr std::string_view areaDisplayIDKey = "captureSource.area.displayID";
constexpr std::string_view areaXKey = "captureSource.area.x";
constexpr std::string_view areaYKey = "captureSource.area.y";
constexpr std::string_view areaWidthKey = "captureSource.area.width";
constexpr std::string_view areaHeightKey = "captureSource.area.height";
constexpr std::string_view areaDisplayNameKey = "captureSource.area.displayName";

// Display ids are 32-bit; a hand-edited value outside that range matches no display.
std::optional<std::uint32_t> displayID(const SettingsStore& defaults, std::string_view key)
{
    const auto value = defaults.integer(key).value_or(0);
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return std::uint32_t(value);
}

void reportFailure(const std::expected<void, SettingsError>& written)
{
    if (!written)
        AppLog::error(LogCategory::capture, "Couldn't remember the capture source: %{public}s", {describe(written.error())});
}

} // namespace

bool isAreaAvailable(const AreaSource& area, const std::vector<DisplaySource>& displays,
                     const std::map<std::uint32_t, SourceRect>& displayBounds)
{
    if (std::ranges::none_of(displays, [&](const DisplaySource& d) { return d.id == area.displayID; }))
        return false;
    const auto bounds = displayBounds.find(area.displayID);
    if (bounds == displayBounds.end())
        return false;
    const auto& b = bounds->second;
    const auto& r = area.rect;
    return r.width >= 0 && r.height >= 0 && r.x >= b.x && r.y >= b.y && r.x + r.width <= b.x + b.width &&
           r.y + r.height <= b.y + b.height;
}

void CaptureSourceSelectionStore::save(const CaptureSource& source)
{
    if (const auto* display = std::get_if<DisplaySource>(&source.value)) {
        reportFailure(m_defaults.setString(kindKey, "display"));
        reportFailure(m_defaults.setInteger(displayIDKey, display->id));
    } else if (const auto* window = std::get_if<WindowSource>(&source.value)) {
        reportFailure(m_defaults.setString(kindKey, "window"));
        reportFailure(window->applicationBundleIdentifier
                          ? m_defaults.setString(windowBundleIDKey, *window->applicationBundleIdentifier)
                          : m_defaults.remove(windowBundleIDKey));
        reportFailure(m_defaults.setString(windowTitleKey, window->title));
    } else if (const auto* area = std::get_if<AreaSource>(&source.value)) {
        reportFailure(m_defaults.setString(kindKey, "area"));
        reportFailure(m_defaults.setInteger(areaDisplayIDKey, area->displayID));
        reportFailure(m_defaults.setNumber(areaXKey, area->rect.x));
        reportFailure(m_defaults.setNumber(areaYKey, area->rect.y));
        reportFailure(m_defaults.setNumber(areaWidthKey, area->rect.width));
        reportFailure(m_defaults.setNumber(areaHeightKey, area->rect.height));
        reportFailure(m_defaults.setString(areaDisplayNameKey, area->displayName));
    }
}

std::optional<CaptureSource> CaptureSourceSelectionStore::restore(const std::vector<DisplaySource>& displays,
                                                                  const std::vector<WindowSource>& windows,
                                                                  const std::map<std::uint32_t, SourceRect>& displayBounds) const
{
    const auto kind = m_defaults.string(kindKey);
    if (kind == "display") {
        const auto id = displayID(m_defaults, displayIDKey);
        const auto found = std::ranges::find_if(displays, [&](const DisplaySource& d) { return id && d.id == *id; });
        if (found != displays.end())
            return CaptureSource{*found};
    } else if (kind == "window") {
        const auto bundle = m_defaults.string(windowBundleIDKey);
        const auto title = m_defaults.string(windowTitleKey);
        if (!title)
            return std::nullopt;
        const auto found = std::ranges::find_if(windows, [&](const WindowSource& w) {
            return w.applicationBundleIdentifier == bundle && w.title == *title;
        });
        if (found != windows.end())
            return CaptureSource{*found};
    } else if (kind == "area") {
        const auto id = displayID(m_defaults, areaDisplayIDKey);
        if (!id)
            return std::nullopt;
        AreaSource area{*id,
                        {m_defaults.number(areaXKey).value_or(0.0), m_defaults.number(areaYKey).value_or(0.0),
                         m_defaults.number(areaWidthKey).value_or(0.0), m_defaults.number(areaHeightKey).value_or(0.0)},
                        m_defaults.string(areaDisplayNameKey).value_or("Area")};
        if (isAreaAvailable(area, displays, displayBounds))
            return CaptureSource{std::move(area)};
    }
    return std::nullopt;
}

} // namespace pal
