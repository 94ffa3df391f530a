#include "editor/context/EditorSelection.h"

namespace pal {

EditorSelection::EditorSelection(QObject* parent) : QObject(parent) {}

void EditorSelection::setSelected(Slot slot, SelectedID id)
{
    SelectedID& stored = m_ids[std::size_t(slot)];
    if (stored == id)
        return;
    stored = id;
    emit selectionChanged(slot);
}

Binding<SelectedID> EditorSelection::binding(Slot slot)
{
    return {[this, slot] { return selected(slot); }, [this, slot](SelectedID id) { setSelected(slot, id); }};
}

void EditorSelection::setDrawingZoomLineID(SelectedID id)
{
    if (m_drawingZoomLineID == id)
        return;
    m_drawingZoomLineID = id;
    emit drawingZoomLineIDChanged();
}

Binding<SelectedID> EditorSelection::drawingZoomLineBinding()
{
    return {[this] { return m_drawingZoomLineID; }, [this](SelectedID id) { setDrawingZoomLineID(id); }};
}

void EditorSelection::setInspectorTab(InspectorTab tab)
{
    if (m_inspectorTab == tab)
        return;
    m_inspectorTab = tab;
    emit inspectorTabChanged(tab);
}

Binding<InspectorTab> EditorSelection::inspectorTabBinding()
{
    return {[this] { return m_inspectorTab; }, [this](InspectorTab tab) { setInspectorTab(tab); }};
}

void EditorSelection::clearSelections()
{
    for (const Slot slot : allSlots)
        setSelected(slot, std::nullopt);
}

void EditorSelection::clearSelectionsAndZoomLine()
{
    clearSelections();
    setDrawingZoomLineID(std::nullopt);
}

} // namespace pal
