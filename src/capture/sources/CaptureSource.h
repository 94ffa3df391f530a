#pragma once
// What one recording captures: a whole display, one window, an area of one display, or the screen of a
// cabled iPhone or iPad. Plain values; equality covers every field, so a moved window or a renamed
// display is a different value from its earlier self.

#include "capture/sources/CaptureSourceKind.h"
#include "capture/sources/IOSDevice.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace pal {

// A rectangle in the global display space: points, origin at the top left, y growing downwards.
struct SourceRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const SourceRect&) const = default;
};

struct DisplaySource {
    std::uint32_t id = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string displayName;
    bool operator==(const DisplaySource&) const = default;
};

struct WindowSource {
    std::uint32_t id = 0;
    std::string title;
    std::string applicationName;
    std::optional<std::string> applicationBundleIdentifier;
    SourceRect frame;
    bool operator==(const WindowSource&) const = default;
};

struct AreaSource {
    std::uint32_t displayID = 0;
    SourceRect rect;
    std::string displayName;
    bool operator==(const AreaSource&) const = default;
};

struct CaptureSource {
    std::variant<DisplaySource, WindowSource, AreaSource, IOSDevice> value;

    CaptureSourceKind kind() const { return CaptureSourceKind(value.index()); }
    // "display-2", "window-123", "area-3--144-0-800-600", "ios-<device id>".
    std::string id() const;
    bool operator==(const CaptureSource&) const = default;
};

// What to record when the user has chosen a kind of source: the selection, but only when it is of that
// kind (a display chosen before the user switched to Window is not what they mean to record).
std::optional<CaptureSource> recordingSourceOfKind(const std::optional<CaptureSource>& selection, CaptureSourceKind kind);

} // namespace pal
