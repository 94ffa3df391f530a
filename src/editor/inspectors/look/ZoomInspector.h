#pragma once
// The Zoom tab: switches the automatic zoom regions made from the recorded clicks on and off, and
// shapes the zoom region selected on the Zoom track — how it aims (with the drawing of its follow
// line on the preview), how far it zooms, how long it holds and eases, how far it may run past the
// recording's edge — and copies its timing to every zoom or deletes it. It keeps nothing of its
// own: the zooms live in the project, the selection and the line being drawn in the editor.

#include "editor/context/EditorContext.h"
#include "editor/inspectors/support/DocumentBinding.h"
#include "project/ZoomEvent.h"

#include <QWidget>

#include <optional>

namespace pal {

class FullWidthLabelButton;
class InspectorEmptyState;
class InspectorNote;
class InspectorSectionDivider;
class OptionTileGrid;
class SecondaryButton;
class SettingSlider;
class SettingToggle;

class ZoomInspector : public QWidget {
    Q_OBJECT
public:
    explicit ZoomInspector(EditorContext& context, QWidget* parent = nullptr);

    // The zoom the selection names, if the project still has it.
    std::optional<ZoomEvent> selectedZoom() const;

    void setAutomaticZooms(bool on);
    void toggleLineDrawing();
    void applyTimingToAllZooms();
    void deleteZoom();

    OptionTileGrid* trackingTiles() const { return m_tracking; }

private:
    DocumentBinding<ZoomEvent> zoomBinding() const;
    void refresh();

    EditorContext& m_context;
    SettingToggle* m_automatic;
    InspectorSectionDivider* m_automaticDivider;
    InspectorEmptyState* m_noZoom;
    QWidget* m_zoomBlock;
    OptionTileGrid* m_tracking;
    InspectorNote* m_modeNote;
    QWidget* m_lineDrawing;
    SecondaryButton* m_lineButton;
    InspectorNote* m_lineStatus;
    QWidget* m_speedBlur;
    SecondaryButton* m_applyToAll;
};

} // namespace pal
