// The selection the timeline, the preview and the inspectors share, the tabs a recording offers, and
// the two clears: the inspector panel's keeps the zoom line being drawn, the timeline's does nothing
// while the crop window is up.
#include "editor/context/EditorScreenState.h"
#include "editor/context/EditorSelection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pal {
namespace {

using Slot = EditorSelection::Slot;

void selectEverything(EditorSelection& selection)
{
    for (const Slot slot : EditorSelection::allSlots)
        selection.setSelected(slot, Uuid::random());
    selection.setDrawingZoomLineID(Uuid::random());
}

TEST(EditorSelection, TheInspectorPanelsClearKeepsTheZoomLineBeingDrawn)
{
    EditorSelection selection;
    selectEverything(selection);
    const SelectedID line = selection.drawingZoomLineID();
    selection.clearSelections();
    for (const Slot slot : EditorSelection::allSlots)
        EXPECT_FALSE(selection.selected(slot).has_value()) << int(slot);
    EXPECT_EQ(selection.drawingZoomLineID(), line);
}

TEST(EditorSelection, TheTimelinesClearDoesNothingWhileTheCropWindowIsUp)
{
    EditorSelection selection;
    EditorScreenState screen(selection);
    selectEverything(selection);
    const SelectedID zoom = selection.selectedZoomID();
    const SelectedID line = selection.drawingZoomLineID();

    screen.setCropWindowShown(true);
    screen.clearSelection();
    EXPECT_EQ(selection.selectedZoomID(), zoom);
    EXPECT_EQ(selection.drawingZoomLineID(), line);
    EXPECT_TRUE(selection.selectedAudioClipID().has_value());

    screen.setCropWindowShown(false);
    screen.clearSelection();
    for (const Slot slot : EditorSelection::allSlots)
        EXPECT_FALSE(selection.selected(slot).has_value()) << int(slot);
    EXPECT_FALSE(selection.drawingZoomLineID().has_value());
}

TEST(EditorSelection, BindingsReadAndWriteTheSharedValueAndEqualWritesPublishNothing)
{
    EditorSelection selection;
    QSignalSpy changes(&selection, &EditorSelection::selectionChanged);
    QSignalSpy tabs(&selection, &EditorSelection::inspectorTabChanged);
    Binding<SelectedID> overlay = selection.binding(Slot::overlay);
    const Uuid id = Uuid::random();
    overlay.set(id);
    overlay.set(id);
    EXPECT_EQ(selection.selectedOverlayID(), id);
    EXPECT_EQ(overlay(), id);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<Slot>(), Slot::overlay);

    Binding<InspectorTab> tab = selection.inspectorTabBinding();
    tab.set(InspectorTab::overlays);
    tab.set(InspectorTab::overlays);
    EXPECT_EQ(selection.inspectorTab(), InspectorTab::overlays);
    EXPECT_EQ(tabs.count(), 1);
}

struct OfferCase {
    InspectorTabConditions conditions;
    std::vector<InspectorTab> offered;
};

TEST(InspectorTabs, OfferedFollowTheRecordingInTheirFixedOrder)
{
    using T = InspectorTab;
    const OfferCase cases[] = {
        {{false, false, false}, {T::canvas, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces}},
        {{true, true, true},
         {T::canvas, T::cursor, T::keyboard, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces, T::device}},
        {{true, false, false}, {T::canvas, T::cursor, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces}},
        {{false, true, false}, {T::canvas, T::keyboard, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces}},
        {{false, false, true}, {T::canvas, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces, T::device}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offeredInspectorTabs(c.conditions), c.offered);
        // A tab no longer offered gives way to Canvas; an offered one stays.
        for (const T tab : allInspectorTabs) {
            const bool offered = std::ranges::find(c.offered, tab) != c.offered.end();
            EXPECT_EQ(shownInspectorTab(tab, c.conditions), offered ? tab : T::canvas);
        }
    }
}

TEST(InspectorTabs, RawValuesAndTitles)
{
    const std::pair<std::string_view, const char*> expected[] = {
        {"canvas", "Canvas"},     {"cursor", "Cursor"}, {"keyboard", "Keyboard"}, {"zoom", "Zoom"},
        {"motion3D", "3D Motion"}, {"camera", "Camera"}, {"overlays", "Overlays"}, {"audio", "Audio"},
        {"pieces", "Pieces"},     {"device", "Device"}};
    for (std::size_t i = 0; i < allInspectorTabs.size(); ++i) {
        EXPECT_EQ(rawValue(allInspectorTabs[i]), expected[i].first);
        EXPECT_EQ(inspectorTabTitle(allInspectorTabs[i]).toStdString(), expected[i].second);
        EXPECT_EQ(inspectorTabFromRawValue(expected[i].first), allInspectorTabs[i]);
    }
    EXPECT_EQ(inspectorTabFromRawValue("motion3d"), std::nullopt);
}

} // namespace
} // namespace pal
