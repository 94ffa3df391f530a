#pragma once
// The tabs of the editor's inspector column, in the order the column offers them, and which of them
// a recording offers.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <QString>

namespace pal {

enum class InspectorTab { canvas, cursor, keyboard, zoom, motion3D, camera, overlays, audio, pieces, device };

inline constexpr std::array<InspectorTab, 10> allInspectorTabs{
    InspectorTab::canvas, InspectorTab::cursor,   InspectorTab::keyboard, InspectorTab::zoom,   InspectorTab::motion3D,
    InspectorTab::camera, InspectorTab::overlays, InspectorTab::audio,    InspectorTab::pieces, InspectorTab::device};

// "canvas" … "motion3D" … "device".
std::string_view rawValue(InspectorTab tab);
std::optional<InspectorTab> inspectorTabFromRawValue(std::string_view raw);
// "Canvas", "3D Motion", …
QString inspectorTabTitle(InspectorTab tab);
// The kit symbol on the tab's button.
QString inspectorTabSymbol(InspectorTab tab);

// What a recording has that decides the optional tabs.
struct InspectorTabConditions {
    bool hasCursorMovement = false;
    bool hasKeyEvents = false;
    // A recording of a cabled phone or tablet.
    bool hasDevice = false;
    bool operator==(const InspectorTabConditions&) const = default;
};

// The tabs offered, in order: Cursor only with pointer movement, Keyboard only with key events,
// Device only for a phone or tablet recording.
std::vector<InspectorTab> offeredInspectorTabs(const InspectorTabConditions& conditions);

// The tab to show when `wanted` is asked for: itself while offered, else Canvas.
InspectorTab shownInspectorTab(InspectorTab wanted, const InspectorTabConditions& conditions);

} // namespace pal
