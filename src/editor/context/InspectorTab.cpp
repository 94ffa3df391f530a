#include "editor/context/InspectorTab.h"

#include <algorithm>

namespace pal {

namespace {

struct TabFacts {
    InspectorTab tab;
    std::string_view raw;
    const char* title;
    const char* symbol;
};

constexpr std::array<TabFacts, 10> tabFacts{{
    {InspectorTab::canvas, "canvas", "Canvas", "rectangle.inset.filled"},
    {InspectorTab::cursor, "cursor", "Cursor", "scroll"},
    {InspectorTab::keyboard, "keyboard", "Keyboard", "keyboard"},
    {InspectorTab::zoom, "zoom", "Zoom", "plus.magnifyingglass"},
    {InspectorTab::motion3D, "motion3D", "3D Motion", "square.dashed"},
    {InspectorTab::camera, "camera", "Camera", "camera"},
    {InspectorTab::overlays, "overlays", "Overlays", "photo"},
    {InspectorTab::audio, "audio", "Audio", "waveform"},
    {InspectorTab::pieces, "pieces", "Pieces", "scissors"},
    {InspectorTab::device, "device", "Device", "iphone"},
}};

const TabFacts& facts(InspectorTab tab) { return tabFacts[std::size_t(tab)]; }

bool isOffered(InspectorTab tab, const InspectorTabConditions& conditions)
{
    switch (tab) {
    case InspectorTab::cursor: return conditions.hasCursorMovement;
    case InspectorTab::keyboard: return conditions.hasKeyEvents;
    case InspectorTab::device: return conditions.hasDevice;
    default: return true;
    }
}

} // namespace

std::string_view rawValue(InspectorTab tab) { return facts(tab).raw; }

std::optional<InspectorTab> inspectorTabFromRawValue(std::string_view raw)
{
    const auto found = std::ranges::find(tabFacts, raw, &TabFacts::raw);
    if (found == tabFacts.end())
        return std::nullopt;
    return found->tab;
}

QString inspectorTabTitle(InspectorTab tab) { return QString::fromUtf8(facts(tab).title); }

QString inspectorTabSymbol(InspectorTab tab) { return QString::fromUtf8(facts(tab).symbol); }

std::vector<InspectorTab> offeredInspectorTabs(const InspectorTabConditions& conditions)
{
    std::vector<InspectorTab> tabs;
    for (const InspectorTab tab : allInspectorTabs)
        if (isOffered(tab, conditions))
            tabs.push_back(tab);
    return tabs;
}

InspectorTab shownInspectorTab(InspectorTab wanted, const InspectorTabConditions& conditions)
{
    return isOffered(wanted, conditions) ? wanted : InspectorTab::canvas;
}

} // namespace pal
