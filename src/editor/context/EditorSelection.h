#pragma once
// What is selected in the open project, shared by the timeline, the preview and the inspectors:
// the seven selected blocks (at most one of each kind), the zoom region whose follow line is being
// drawn and the inspector tab shown. Each property publishes its own change; setting an equal value
// publishes nothing. Main thread only.

#include "editor/context/Binding.h"
#include "editor/context/InspectorTab.h"
#include "project/Uuid.h"

#include <QObject>

#include <array>
#include <optional>

namespace pal {

using SelectedID = std::optional<Uuid>;

class EditorSelection : public QObject {
    Q_OBJECT
public:
    // The seven block selections, in the order the timeline's rows hold them.
    enum class Slot { zoom, overlay, clipPiece, cameraPiece, keySoundPiece, audioTrack, audioClip };
    static constexpr std::array<Slot, 7> allSlots{Slot::zoom,          Slot::overlay,    Slot::clipPiece, Slot::cameraPiece,
                                                  Slot::keySoundPiece, Slot::audioTrack, Slot::audioClip};

    explicit EditorSelection(QObject* parent = nullptr);

    const SelectedID& selected(Slot slot) const { return m_ids[std::size_t(slot)]; }
    void setSelected(Slot slot, SelectedID id);
    Binding<SelectedID> binding(Slot slot);

    const SelectedID& selectedZoomID() const { return selected(Slot::zoom); }
    const SelectedID& selectedOverlayID() const { return selected(Slot::overlay); }
    const SelectedID& selectedSegmentID() const { return selected(Slot::clipPiece); }
    const SelectedID& selectedCameraSegmentID() const { return selected(Slot::cameraPiece); }
    const SelectedID& selectedKeySoundSegmentID() const { return selected(Slot::keySoundPiece); }
    const SelectedID& selectedAudioTrackID() const { return selected(Slot::audioTrack); }
    const SelectedID& selectedAudioClipID() const { return selected(Slot::audioClip); }

    const SelectedID& drawingZoomLineID() const { return m_drawingZoomLineID; }
    void setDrawingZoomLineID(SelectedID id);
    Binding<SelectedID> drawingZoomLineBinding();

    InspectorTab inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(InspectorTab tab);
    Binding<InspectorTab> inspectorTabBinding();

    // The inspector panel's clear: the seven selections go, the zoom line being drawn stays.
    void clearSelections();
    // The timeline's clear: the seven selections and the zoom line being drawn.
    void clearSelectionsAndZoomLine();

signals:
    void selectionChanged(pal::EditorSelection::Slot slot);
    void drawingZoomLineIDChanged();
    void inspectorTabChanged(pal::InspectorTab tab);

private:
    std::array<SelectedID, 7> m_ids;
    SelectedID m_drawingZoomLineID;
    InspectorTab m_inspectorTab = InspectorTab::canvas;
};

} // namespace pal
