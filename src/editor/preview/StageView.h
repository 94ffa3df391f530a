#pragma once
// The editor's stage: the edited frame of the playhead, made by the render worker with the export's
// compositor, and over it the editors drawn straight on the widget: the selected overlay's frame
// and resize handle, the smart guides of a drag, the camera bubble's drag, the zoom line being
// drawn and the drop zone's highlight. Everything the stage edits is written to the document as it
// moves; a drag is one undo step.
//
// Coordinates: the canvas's own points (origin top left, the canvas as large as it is shown, before
// any zoom of the view) map to widget points through canvasToWidget(), the one place the viewport's
// scale and pan are applied.
//
// The view's zoom and pan (PreviewViewportController, driven by PreviewViewportInput) belong to
// the editor alone: they change neither the project nor the export. While a zoom gesture runs the
// last frame is scaled; once it rests the frame is rendered once at the new size. A pan never
// renders.
//
// A watching stage (the full-screen preview) shows the frame on black, edge to edge, with no
// editors, no zoom of its own and no drop target: nothing on it writes to the project.
//
// Rendering: every frame is the one of the playhead. Paused, one frame is asked for when a player
// has a new picture, the playhead moves, the project or the canvas changes, or the zoom line starts
// or stops being drawn; while idle nothing is rendered. Playing, frames are asked for at the
// display's pace, at most the export's frame rate (15 a second with power saving), whether or not
// the screen picture changed: a recording holds a picture only where the screen changed, and the
// pointer, zooms, overlays and camera move on over a still one. Main thread only.

#include "editor/preview/StageTypes.h"
#include "project/Uuid.h"
#include "ui/guides/SmartGuideEngine.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pal {

struct EditorContext;
class ProjectGestureHold;
class StageRenderWorker;
struct ZoomEvent;
struct CropRegion;
class CompositionPlayer;

class PreviewViewportController;
class PreviewViewportInput;
class ScheduledTask;
class StagePacer;

class StageView : public QWidget {
    Q_OBJECT
public:
    enum class Role { editing, watching };

    explicit StageView(EditorContext& context, QWidget* parent = nullptr, Role role = Role::editing);
    ~StageView() override;

    // The canvas in its own points, and how those points lie in the widget.
    QSizeF canvasSize() const;
    QTransform canvasToWidget() const;
    QRectF canvasRectInWidget() const;
    // The canvas in device pixels: the size frames are rendered at, the view's zoom included once
    // it has come to rest.
    QSize renderSize() const;
    // The zoom and pan of the view; null on a watching stage.
    PreviewViewportController* viewport() const { return m_viewport; }
    // The canvas's frame at scale 1 and the visible area the viewport works in, in widget points.
    QRectF baseCanvasRect() const;
    QRectF viewportRect() const;
    Role role() const { return m_role; }

    // The last frame shown, and how many have been shown.
    const QImage& shownFrame() const { return m_frame.image; }
    const StageFrame& lastFrame() const { return m_frame; }
    std::uint64_t framesShown() const { return m_framesShown; }
    const StageRenderWorker& worker() const { return *m_worker; }
    const std::vector<SmartGuideEngine::Guide>& guides() const { return m_guides; }
    // Why the last dropped or pasted file was refused; empty when it was not.
    QString mediaError() const { return m_mediaError; }
    const std::vector<QPointF>& zoomLineDraft() const { return m_zoomLineDraft; }

    // Adds the files as overlays at the playhead, as a drop does.
    void addMediaFiles(const std::vector<std::filesystem::path>& files);
    // Pastes what the clipboard holds: files, or a picture (kept as a PNG in the package).
    void paste();
    // Asks for a frame of the current state (the render thread skips it when nothing changed).
    void requestFrame();

signals:
    void frameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Gesture { none, overlayMove, overlayResize, camera, zoomLine, zoomRegion };
    struct Drag {
        Gesture gesture = Gesture::none;
        QPointF start;            // canvas points
        QRectF startFrame;        // canvas points
        Uuid id;
        bool started = false;
    };

    void takeFrame(StageFrame frame);
    // Asks for a frame unless the playing pace asks anyway.
    void requestUnpacedFrame();
    void updatePace();
    double paceRate() const;
    QSize baseRenderSize() const;
    QSize screenPictureSize() const;
    void rewatchPlayersIfSizesChanged();
    void viewportChanged();
    void settleRenderScale();
    void watchPlayers();
    void unwatchPlayers();
    void askForOverlayPlayers();
    StageOptions options() const;
    double playhead() const;
    QPointF toCanvas(QPointF widgetPoint) const;

    // The overlays shown at the playhead, bottom first, with their frames in canvas points.
    struct ShownOverlay {
        Uuid id;
        QRectF frame;
    };
    std::vector<ShownOverlay> shownOverlays() const;
    std::optional<QRectF> selectedOverlayFrame() const;
    QRectF resizeHandle(const QRectF& frame) const;
    std::optional<QRectF> cameraBubble() const;
    // The selected zoom when it stays on one spot, which a press anywhere on the canvas aims.
    // Points into the project as it is now.
    const ZoomEvent* aimedZoom() const;

    // What a drag snaps to: the canvas, the screen frame, the overlays shown but the dragged one and,
    // for an overlay, the camera bubble as drawn.
    std::vector<QRectF> smartGuideTargets(const std::optional<Uuid>& draggedOverlay) const;
    bool dragUnderWay(QPointF at);
    void moveOverlay(QPointF at);
    void resizeOverlay(QPointF at);
    void moveCamera(QPointF at);
    void drawZoomLine(QPointF at, bool shift);
    void finishZoomLine();
    void aimZoom(QPointF at);
    void writeOverlayFrame(const Uuid& id, const QRectF& frame, bool keepSize);
    void showMediaError(QString error);

    void paintChrome(QPainter& painter);
    // The warning and the reason over the black card of a recording that can't be shown.
    void paintLoadError(QPainter& painter) const;
    void paintZoomLine(QPainter& painter, const ZoomEvent& zoom, const QRectF& frame, const CropRegion& crop,
                       bool drawing) const;
    // Where the screen card lies on the canvas, in canvas points.
    QRectF screenFrame() const;

    EditorContext& m_context;
    Role m_role;
    PreviewViewportController* m_viewport = nullptr;
    PreviewViewportInput* m_viewportInput = nullptr;
    // The view's scale that frames are rendered at; it follows the viewport once a zoom rests.
    double m_renderScale = 1;
    std::unique_ptr<ScheduledTask> m_settle;
    std::unique_ptr<StageRenderWorker> m_worker;
    StagePacer* m_pacer = nullptr;
    StageFrame m_frame;
    std::uint64_t m_framesShown = 0;
    std::shared_ptr<CompositionPlayer> m_screenPlayer;
    std::shared_ptr<CompositionPlayer> m_cameraPlayer;
    std::optional<std::uint64_t> m_screenConsumer;
    std::optional<std::uint64_t> m_cameraConsumer;
    QSize m_consumerSize;
    QSize m_screenConsumerSize;
    Drag m_drag;
    // Keeps the document's undo step open from press to release, so a drag that rests is one step.
    std::unique_ptr<ProjectGestureHold> m_dragHold;
    std::vector<SmartGuideEngine::Guide> m_guides;
    std::vector<QPointF> m_zoomLineDraft;
    // A Shift-drawn straight piece of the zoom line: where it starts, the draft point that follows
    // the pointer along its axis, and the axis once the pointer has moved far enough to choose.
    struct StraightSegment {
        QPointF anchor;
        std::optional<std::size_t> end;
        std::optional<int> axis; // a ZoomLinePath::Axis
    };
    std::optional<StraightSegment> m_segment;
    bool m_shiftHeld = false;
    bool m_dropTargeted = false;
    QString m_mediaError;
    QTimer* m_mediaErrorTimer = nullptr;
};

// The factory the editor screen calls for its stage.
QWidget* makePreviewStage(EditorContext& context);

} // namespace pal
