#pragma once
// The places of the editor screen that other parts fill: the stage (live preview), the timeline
// panel, one inspector per tab and the crop window. Each is a factory called with the open project's
// context; a place without one shows a placeholder that says what will be there.

#include "editor/context/EditorContext.h"
#include "editor/context/InspectorTab.h"

#include <array>
#include <functional>

class QWidget;

namespace pal {

// Makes the part's widget; the screen parents it.
using EditorPartFactory = std::function<QWidget*(EditorContext&)>;
// Makes the full-screen preview's view; it calls the given function to leave the mode.
using PreviewModeFactory = std::function<QWidget*(EditorContext&, std::function<void()>)>;

struct EditorPlugIns {
    EditorPartFactory stage;
    EditorPartFactory timelinePanel;
    // The crop window: a top-level widget the screen shows and closes; while it is visible the
    // timeline's clear-selection does nothing.
    EditorPartFactory cropWindow;
    // The full-screen preview shown in place of the whole screen while its mode is on.
    PreviewModeFactory previewMode;
    std::array<EditorPartFactory, allInspectorTabs.size()> inspectors;

    EditorPartFactory& inspector(InspectorTab tab) { return inspectors[std::size_t(tab)]; }
    const EditorPartFactory& inspector(InspectorTab tab) const { return inspectors[std::size_t(tab)]; }
};

} // namespace pal
