#pragma once
// The lanes of the timeline's strip, one widget for all rows: it shows the visible stretch of every
// row, the snapping guide and the playhead beam over them, and routes the pointer to the row under
// it (a press keeps its row until the release). Each row's content is drawn once into a picture of
// the visible stretch and shown from there until the row changes or the strip scrolls: the beam
// moving with playback redraws no row.
//
// The widget is as wide as the visible strip, never as the whole timeline; `scrollX` says which
// stretch of the timeline it shows.
//
// It is one Tab stop. With the focus, Left and Right select the block before or after the selected
// one in its row, Up and Down the nearest block of the row above or below; the focus ring goes
// round the selected block, the Menu key and Shift+F10 open its menu, and Delete takes a Camera or
// Key Sound piece away as its menu's item does (the transport bar's Delete takes the others).

#include "editor/timeline/AccessibleLanesWidget.h"
#include "editor/timeline/LaneLayer.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pal {
class ProjectDocument;
class ProjectGestureHold;
} // namespace pal

namespace pal::timeline {

class SurfaceSnapshot;

class TimelineLanesView : public AccessibleLanesWidget {
public:
    static constexpr double rowSpacing = 7;

    explicit TimelineLanesView(QWidget* parent = nullptr);
    ~TimelineLanesView() override;

    // The rows top to bottom. A gesture under way ends without its release.
    void setLanes(std::vector<std::unique_ptr<LaneLayer>> lanes);
    // Runs what a block offers (its selection, removal or menu). That may change the project so that
    // the rows are made anew, the block's own lane with them: the lanes it replaces live on until
    // it returns.
    void runBlockAction(const std::function<void()>& action);
    std::size_t laneCount() const { return m_lanes.size(); }
    LaneLayer& lane(std::size_t index) const { return *m_lanes[index]; }
    double laneTop(std::size_t index) const;
    double lanesHeight() const;
    // A widget at the trailing edge of a row (the add buttons); owned by the view.
    void setAccessory(std::size_t row, QWidget* accessory);

    // The strip: what every row is laid out in, and the stretch shown.
    void setFrame(const LaneFrame& frame);
    const LaneFrame& frame() const { return m_frame; }
    void setScrollX(double scrollX);
    double scrollX() const { return m_scrollX; }
    // Every row lays out again from the project and is drawn anew.
    void refreshLanes();

    void setPlayheadTime(double time);
    double playheadX() const; // in the widget
    // The snapping guide at a time, or none.
    void setGuideTime(std::optional<double> time);
    std::optional<double> guideTime() const { return m_guideTime; }

    // Paints the panel's surface under the lanes from a kept picture (the view is opaque then).
    void setSurface(SurfaceSnapshot* surface);

    // The document whose undo step a gesture keeps open from press to release, so a drag that
    // rests is still one step.
    void setDocument(ProjectDocument* document);

    bool hasGesture() const { return m_gesture != nullptr; }
    // True from a press on a row (before the row acts on it) until what it started has ended, by its
    // release or otherwise; told to the handler below as it changes.
    bool gestureUnderWay() const { return m_gestureUnderWay; }
    void setOnGestureChanged(std::function<void(bool underWay)> onChanged) { m_onGestureChanged = std::move(onChanged); }
    // What the rows' shown stretch holds for a screen reader, in widget coordinates, and the
    // playhead (the view's accessible children after its own widgets).
    std::vector<LaneAccessibleItem> accessibleItems() const;
    // Asked to bring a stretch of the strip (strip x) and a height of the view into sight, after the
    // keyboard selected a block there.
    void setOnReveal(std::function<void(double fromX, double toX, double top, double bottom)> onReveal)
    {
        m_onReveal = std::move(onReveal);
    }
    // The selected block as the keyboard sees it: its row and where it lies in the widget.
    struct KeyboardSelection {
        std::size_t row = 0;
        QRectF rect;
        QString name;
    };
    std::optional<KeyboardSelection> keyboardSelection() const;
    // How many times row content has been drawn (not shown again from its picture) since the start.
    int laneRenderCount() const { return m_renderCount; }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct Row {
        QPixmap picture;
        bool valid = false;
        QPointer<QWidget> accessory;
    };

    std::optional<std::size_t> rowAt(double y) const;
    QPointF inRow(QPointF widgetPoint, std::size_t row) const;
    QRect rowRect(std::size_t row) const;
    void invalidateAll();
    void updateRow(std::size_t row);
    void apply(const LaneFeedback& feedback);
    void hoverAt(std::optional<QPointF> widgetPoint);
    QRect beamBand(double x) const;
    void placeAccessories();
    // The keyboard's moves: along the row (-1, +1) or to the row above or below.
    void selectAlong(int step);
    void selectAcross(int step);
    void selectItem(std::size_t row, const LaneAccessibleItem& item);
    void openSelectionMenu();
    bool removesSelection() const;
    void endGesture();
    void setGestureUnderWay(bool underWay);
    const QPixmap& picture(std::size_t row);

    SurfaceSnapshot* m_surface = nullptr;
    std::vector<std::unique_ptr<LaneLayer>> m_lanes;
    std::vector<Row> m_rows;
    LaneFrame m_frame;
    double m_scrollX = 0;
    double m_playheadTime = 0;
    std::optional<double> m_guideTime;
    std::unique_ptr<LaneGesture> m_gesture;
    std::optional<std::size_t> m_gestureRow;
    QPointer<ProjectDocument> m_document;
    std::unique_ptr<ProjectGestureHold> m_gestureHold;
    std::function<void(bool)> m_onGestureChanged;
    std::function<void(double, double, double, double)> m_onReveal;
    // Block actions under way, and the lanes replaced while they run.
    int m_blockActions = 0;
    std::vector<std::unique_ptr<LaneLayer>> m_retiredLanes;
    // The row the keyboard is on while nothing is selected.
    std::size_t m_keyRow = 0;
    // Where in the strip the keyboard last selected a block; while nothing is selected the arrows go
    // on from there. Forgotten when the pointer presses in the lanes or a row comes or goes.
    std::optional<double> m_keyX;
    bool m_gestureUnderWay = false;
    std::optional<std::size_t> m_hoverRow;
    int m_renderCount = 0;
    int m_paintCount = 0;
};

} // namespace pal::timeline
