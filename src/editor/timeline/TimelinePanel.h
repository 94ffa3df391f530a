#pragma once
// The timeline panel under the editor's stage: its resize handle, the transport bar, the ruler and
// the track area with the header column and the lanes of the strip, scrolled and zoomed in time.
// It builds the rows from the project and the editor's model, keeps the lanes, the ruler, the
// playhead and the snapping targets in step with every change, and answers the lanes' selections
// by showing the matching inspector tab.
//
// The strip scrolls virtually: the lanes are as wide as what shows, and an integer scroll bar over
// the whole timeline's width says which stretch that is, so an hour at the greatest zoom fits.
// Main thread only.

#include "editor/timeline/TimelineEditing.h"
#include "editor/timeline/TimelineRows.h"
#include "editor/timeline/TimelineZoomController.h"
#include "editor/timeline/model/LaneMedia.h"
#include "editor/timeline/model/TimelineSnapTargets.h"
#include "ui/surfaces/GlassSurfaces.h"

#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace pal {
struct EditorContext;
class ElegantScrollBar;
} // namespace pal

namespace pal::timeline {

class SurfaceSnapshot;
class TimelineHeaderColumn;
class TimelineLanesView;
class TimelineRulerView;
class TimelineTransportBar;
class StripScrollBar;

class TimelinePanel : public GlassPanel {
public:
    static constexpr double radius = 32;
    static constexpr double tintOpacity = 0.82;
    static constexpr double elevation = 18;

    explicit TimelinePanel(EditorContext& context, TimelineEditingFactory editing = {}, QWidget* parent = nullptr);
    ~TimelinePanel() override;

    EditorContext& context() const { return m_context; }
    TimelineZoomController& zoom() { return m_zoom; }
    TimelineTransportBar& transportBar() const { return *m_transport; }
    TimelineRulerView& ruler() const { return *m_ruler; }
    TimelineLanesView& lanes() const { return *m_lanes; }
    TimelineHeaderColumn& headers() const { return *m_headers; }
    QScrollArea& trackArea() const { return *m_trackArea; }
    QScrollBar& stripScrollBar() const;
    const std::vector<TimelineRow>& rows() const { return m_rows; }
    const TimelineSnapTargets& snapTargets() const { return m_snapTargets; }
    const LaneMedia& media() const { return *m_media; }
    TimelineGeometry geometry() const { return m_zoom.geometry(); }

    // The stored height (what the resize handle sets), the most the window leaves for it now, and
    // the height shown.
    double panelHeight() const { return m_panelHeight; }
    double maximumPanelHeight() const;
    double shownPanelHeight() const;
    // The resize handle's drag: dy points down from where it began; and its end.
    void resizePanel(double dy);
    void endPanelResize();

    bool isCutToolActive() const { return m_cutToolActive; }
    void setCutToolActive(bool active);

    // Everything again from the project and the model (after a change the panel did not hear of).
    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void projectChanged();
    void mediaChanged();
    // The timeline's length the strip is laid out for: the project's, but while a gesture on the
    // lanes lasts never shorter than when it began.
    double layoutDuration() const;
    void holdLayoutDuration(bool hold);
    // A gesture on the lanes began or ended; rows that waited for its end are laid out then.
    void gestureChanged(bool underWay);
    // The strip again: with `content`, the rows lay out anew and the targets are rebuilt; without,
    // only what shows moves (a scroll).
    void relayoutStrip(bool content = true);
    void rebuildRowsIfNeeded(bool force);
    void rebuildLanes();
    void rebuildTargets();
    void applyPanelHeight();
    void playheadMoved(double time);
    void clearSelection();
    bool handleStripWheel(QWheelEvent& event);
    std::shared_ptr<const LaneMedia> currentMedia() const;

    EditorContext& m_context;
    TimelineEditing m_editing;
    TimelineZoomController m_zoom;
    std::shared_ptr<const LaneMedia> m_media;
    TimelineSnapTargets m_snapTargets;
    std::vector<TimelineRow> m_rows;
    std::vector<std::string> m_rowsKey;
    bool m_cutToolActive = false;
    double m_panelHeight = TimelineLayout::defaultPanelHeight;
    std::optional<double> m_dragOriginalPanelHeight;
    std::optional<TimelineGeometry> m_laidOutGeometry;
    std::optional<double> m_heldDuration;
    bool m_rowsWaiting = false;
    bool m_viewportShown = false;

    TimelineTransportBar* m_transport = nullptr;
    TimelineRulerView* m_ruler = nullptr;
    QScrollArea* m_trackArea = nullptr;
    TimelineHeaderColumn* m_headers = nullptr;
    TimelineLanesView* m_lanes = nullptr;
    StripScrollBar* m_scrollBar = nullptr;
    SurfaceSnapshot* m_surface = nullptr;
};

// The panel as the editor screen places it.
QWidget* makeTimelinePanel(EditorContext& context);

} // namespace pal::timeline
