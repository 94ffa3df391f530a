#include "editor/context/EditorScreenState.h"

namespace pal {

EditorScreenState::EditorScreenState(EditorSelection& selection, QObject* parent)
    : QObject(parent), m_selection(selection)
{
}

void EditorScreenState::setMaximumPanelHeight(int height)
{
    if (m_maximumPanelHeight == height)
        return;
    m_maximumPanelHeight = height;
    emit maximumPanelHeightChanged(height);
}

void EditorScreenState::setCropWindowShown(bool shown)
{
    if (m_cropWindowShown == shown)
        return;
    m_cropWindowShown = shown;
    emit cropWindowShownChanged(shown);
}

void EditorScreenState::clearSelection()
{
    if (m_cropWindowShown)
        return;
    m_selection.clearSelectionsAndZoomLine();
}

void EditorScreenState::showInspectorTab(InspectorTab tab) { m_selection.setInspectorTab(tab); }

} // namespace pal
