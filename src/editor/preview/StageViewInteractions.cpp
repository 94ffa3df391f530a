// The stage's interactions: presses and drags on the selected overlay, its resize handle, the camera
// bubble and the zoom being aimed or drawn, with the smart guides they snap to, and its keys.
#include "editor/preview/StageView.h"

#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"
#include "features/zoomcursor/zoom/ZoomLinePath.h"
#include "project/ProjectDocument.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// A move starts past this distance; a resize at once.
constexpr double moveStartDistance = 2;
constexpr double minimumOverlayFraction = 0.05;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF clampedTo(QPointF p, QSizeF size)
{
    return {std::clamp(p.x(), 0.0, size.width()), std::clamp(p.y(), 0.0, size.height())};
}

} // namespace

// ---- Pointer ----------------------------------------------------------------------------------

void StageView::mousePressEvent(QMouseEvent* event)
{
    if (m_role == Role::watching) {
        event->ignore();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = toCanvas(event->position());
    const QSizeF canvas = canvasSize();
    m_drag = {};
    m_drag.start = at;
    m_dragHold = std::make_unique<ProjectGestureHold>(m_context.document);
    if (m_context.selection.drawingZoomLineID()) {
        m_drag.gesture = Gesture::zoomLine;
        m_drag.id = *m_context.selection.drawingZoomLineID();
        m_zoomLineDraft.clear();
        m_segment.reset();
        drawZoomLine(at, event->modifiers().testFlag(Qt::ShiftModifier));
        update();
        return;
    }
    // A selected zoom that stays on one spot is aimed with a click or drag anywhere on the canvas.
    if (const ZoomEvent* zoom = aimedZoom()) {
        m_drag.gesture = Gesture::zoomRegion;
        m_drag.id = zoom->id;
        m_drag.started = true;
        setCursor(Qt::ClosedHandCursor);
        aimZoom(at);
        return;
    }
    // The selected overlay's handle lies above everything else.
    if (const auto frame = selectedOverlayFrame(); frame && resizeHandle(*frame).contains(at)) {
        m_drag.gesture = Gesture::overlayResize;
        m_drag.id = *m_context.selection.selectedOverlayID();
        m_drag.startFrame = *frame;
        setCursor(Qt::SizeFDiagCursor);
        return;
    }
    // Then the camera bubble, which the compositor draws above the overlays.
    if (const auto bubble = cameraBubble(); bubble && bubble->contains(at)) {
        m_drag.gesture = Gesture::camera;
        m_drag.startFrame = *bubble;
        return;
    }
    const auto overlays = shownOverlays();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if (!it->frame.contains(at))
            continue;
        m_context.selection.setSelected(EditorSelection::Slot::overlay, it->id);
        m_context.screen.showInspectorTab(InspectorTab::overlays);
        m_drag.gesture = Gesture::overlayMove;
        m_drag.id = it->id;
        m_drag.startFrame = it->frame;
        return;
    }
    // The empty canvas: nothing is selected any more and the canvas's own settings show.
    if (QRectF(QPointF(), canvas).contains(at)) {
        m_context.selection.clearSelections();
        m_context.screen.showInspectorTab(InspectorTab::canvas);
    }
}

void StageView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_role == Role::watching) {
        event->ignore();
        return;
    }
    const QPointF at = toCanvas(event->position());
    switch (m_drag.gesture) {
    case Gesture::overlayMove:
        moveOverlay(at);
        return;
    case Gesture::overlayResize:
        resizeOverlay(at);
        return;
    case Gesture::camera:
        moveCamera(at);
        return;
    case Gesture::zoomLine:
        drawZoomLine(at, event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    case Gesture::zoomRegion:
        aimZoom(at);
        return;
    default:
        break;
    }
    // Hover: what a press would start.
    if (m_context.selection.drawingZoomLineID()) {
        setCursor(Qt::CrossCursor);
        return;
    }
    if (aimedZoom()) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (const auto frame = selectedOverlayFrame(); frame && resizeHandle(*frame).contains(at)) {
        setCursor(Qt::SizeFDiagCursor);
        return;
    }
    const auto overlays = shownOverlays();
    const bool overOverlay =
        std::ranges::any_of(overlays, [&](const ShownOverlay& overlay) { return overlay.frame.contains(at); });
    const auto bubble = cameraBubble();
    setCursor(overOverlay || (bubble && bubble->contains(at)) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void StageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_role == Role::watching || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Drag drag = m_drag;
    m_drag = {};
    if (drag.gesture == Gesture::zoomLine) {
        m_drag = drag;
        const QPointF at = toCanvas(event->position());
        const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
        drawZoomLine(at, shift);
        // Free hand, the stroke ends where the pointer was let go.
        if (!shift && !m_zoomLineDraft.empty() && m_zoomLineDraft.back() != clampedTo(at, canvasSize()))
            m_zoomLineDraft.push_back(clampedTo(at, canvasSize()));
        m_drag = {};
        m_segment.reset();
        finishZoomLine();
        m_dragHold.reset();
        return;
    }
    if (drag.started) {
        m_guides.clear();
        m_context.document.commitCheckpoint();
        update();
    }
    m_dragHold.reset();
    const bool hand =
        drag.gesture == Gesture::overlayMove || drag.gesture == Gesture::camera || drag.gesture == Gesture::zoomRegion;
    setCursor(hand ? Qt::OpenHandCursor : Qt::ArrowCursor);
}


std::vector<QRectF> StageView::smartGuideTargets(const std::optional<Uuid>& draggedOverlay) const
{
    const QSizeF canvas = canvasSize();
    std::vector<QRectF> others;
    for (const ShownOverlay& overlay : shownOverlays())
        if (overlay.id != draggedOverlay)
            others.push_back(overlay.frame);
    // An overlay snaps to the bubble's outline as it was drawn; the bubble never to itself.
    if (draggedOverlay && !m_frame.image.isNull()) {
        const double sx = canvas.width() / m_frame.image.width();
        const double sy = canvas.height() / m_frame.image.height();
        for (const QRectF& f : m_frame.cameraFrames)
            others.emplace_back(f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy);
    }
    return SmartGuideEngine::snapTargets(QRectF(QPointF(), canvas), screenFrame(), others);
}

// A press turns into a move once the pointer has gone a little way from it; the hand closes then.
bool StageView::dragUnderWay(QPointF at)
{
    if (!m_drag.started) {
        if (distance(at, m_drag.start) < moveStartDistance)
            return false;
        m_drag.started = true;
        setCursor(Qt::ClosedHandCursor);
    }
    return true;
}

void StageView::moveOverlay(QPointF at)
{
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return;
    if (!dragUnderWay(at))
        return;
    const QPointF t = at - m_drag.start;
    const QRectF start = m_drag.startFrame;
    double x = std::max(0.0, start.x() + t.x());
    x = std::min(x, canvas.width() - start.width());
    double y = std::max(0.0, start.y() + t.y());
    y = std::min(y, canvas.height() - start.height());
    const QRectF bounds(QPointF(), canvas);
    const auto snapped = SmartGuideEngine::snapMove(QRectF(x, y, start.width(), start.height()),
                                                    smartGuideTargets(m_drag.id), bounds, SmartGuideEngine::threshold);
    writeOverlayFrame(m_drag.id, snapped.frame, true);
    m_guides = snapped.guides;
    update();
}

void StageView::resizeOverlay(QPointF at)
{
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return;
    m_drag.started = true;
    const QPointF t = at - m_drag.start;
    const QRectF start = m_drag.startFrame;
    const double minW = minimumOverlayFraction * canvas.width();
    const double minH = minimumOverlayFraction * canvas.height();
    // The room to the canvas edge wins over the minimum.
    const double w = std::min(std::max(start.width() + t.x(), minW), canvas.width() - start.x());
    const double h = std::min(std::max(start.height() + t.y(), minH), canvas.height() - start.y());
    const QRectF bounds(QPointF(), canvas);
    const auto snapped = SmartGuideEngine::snapResize(QRectF(start.x(), start.y(), w, h), smartGuideTargets(m_drag.id),
                                                      bounds, QSizeF(minW, minH), SmartGuideEngine::threshold);
    writeOverlayFrame(m_drag.id, snapped.frame, false);
    m_guides = snapped.guides;
    update();
}

void StageView::writeOverlayFrame(const Uuid& id, const QRectF& frame, bool keepSize)
{
    const QSizeF canvas = canvasSize();
    m_context.document.modify([&](RecordingProject& project) {
        std::vector<MediaOverlay> overlays = project.mediaOverlays.items();
        for (MediaOverlay& overlay : overlays) {
            if (overlay.id != id)
                continue;
            // A move never changes the stored size, nor a resize the stored corner, not even by rounding.
            if (keepSize) {
                overlay.frame.x = frame.x() / canvas.width();
                overlay.frame.y = frame.y() / canvas.height();
            } else {
                overlay.frame.width = frame.width() / canvas.width();
                overlay.frame.height = frame.height() / canvas.height();
            }
        }
        project.mediaOverlays = std::move(overlays);
    });
}

void StageView::moveCamera(QPointF at)
{
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return;
    if (!dragUnderWay(at))
        return;
    // The bubble stays on the canvas and snaps to the canvas, the screen frame and the overlays shown.
    const QRectF start = m_drag.startFrame;
    QRectF moved = start.translated(at - m_drag.start);
    moved.moveLeft(std::clamp(moved.left(), 0.0, std::max(0.0, canvas.width() - start.width())));
    moved.moveTop(std::clamp(moved.top(), 0.0, std::max(0.0, canvas.height() - start.height())));
    const QRectF bounds(QPointF(), canvas);
    const auto snapped = SmartGuideEngine::snapMove(moved, smartGuideTargets(std::nullopt), bounds,
                                                    SmartGuideEngine::threshold);
    m_guides = snapped.guides;
    const double centerX = snapped.frame.center().x() / canvas.width();
    const double centerY = snapped.frame.center().y() / canvas.height();

    // The piece under the playhead gets a style of its own: the look it showed, at the new place.
    auto& model = m_context.viewModel;
    const TimelineMapper& mapper = model.cameraMapper();
    const auto index = mapper.runIndexAtTimeline(playhead());
    if (!index)
        return;
    const TimelineMapper::Run run = mapper.runs()[*index];
    if (run.isGap)
        return;
    const auto pieceID = CameraStyleInterpolator::resolveCameraPieceID(run, m_context.document);
    if (!pieceID)
        return;
    m_context.document.modify([&](RecordingProject& project) {
        const bool detached = project.camera.isDetached && !project.cameraSegments.items().empty();
        std::vector<ClipSegment> pieces = detached ? project.cameraSegments.items() : project.clipSegments.items();
        for (ClipSegment& piece : pieces) {
            if (piece.id != *pieceID)
                continue;
            CameraStyle style = CameraStyleInterpolator::style(&piece, project.camera);
            style.centerX = centerX;
            style.centerY = centerY;
            piece.cameraStyle = style;
            piece.cameraStyleIsAutomatic.reset();
        }
        if (detached)
            project.cameraSegments = std::move(pieces);
        else
            project.clipSegments = std::move(pieces);
    });
}

void StageView::drawZoomLine(QPointF at, bool shift)
{
    const QSizeF canvas = canvasSize();
    const QPointF loc = clampedTo(at, canvas);
    auto& draft = m_zoomLineDraft;
    const auto beginSegment = [&](QPointF anchor) {
        m_segment = StraightSegment{anchor, std::nullopt, std::nullopt};
    };
    if (draft.empty()) {
        draft.push_back(clampedTo(m_drag.start, canvas));
        m_shiftHeld = shift;
        if (shift)
            beginSegment(draft.back());
    } else if (shift != m_shiftHeld) {
        // Shift pressed: a straight segment from the last point; released: free hand from there.
        m_shiftHeld = shift;
        if (shift)
            beginSegment(draft.back());
        else
            m_segment.reset();
    }
    if (m_shiftHeld) {
        if (!m_segment)
            beginSegment(draft.back());
        const QPointF anchor = m_segment->anchor;
        if (!m_segment->axis && distance(loc, anchor) >= ZoomLinePath::minimumStrokeLength)
            m_segment->axis = int(std::abs(loc.y() - anchor.y()) > std::abs(loc.x() - anchor.x())
                                      ? ZoomLinePath::Axis::vertical
                                      : ZoomLinePath::Axis::horizontal);
        if (!m_segment->axis) {
            update();
            return;
        }
        const QPointF point = clampedTo(*m_segment->axis == int(ZoomLinePath::Axis::vertical) ? QPointF(anchor.x(), loc.y())
                                                                                         : QPointF(loc.x(), anchor.y()),
                                        canvas);
        if (m_segment->end && *m_segment->end < draft.size()) {
            draft[*m_segment->end] = point;
        } else if (point != anchor) {
            draft.push_back(point);
            m_segment->end = draft.size() - 1;
        }
    } else if (distance(draft.back(), loc) >= ZoomLinePath::minimumPointDistance) {
        draft.push_back(loc);
    }
    update();
}

void StageView::finishZoomLine()
{
    const QSizeF canvas = canvasSize();
    const auto id = m_context.selection.drawingZoomLineID();
    if (!id || canvas.isEmpty()) {
        m_zoomLineDraft.clear();
        return;
    }
    const auto line = ZoomLinePath::linePoints(m_zoomLineDraft, [&](QPointF p) {
        return QPointF(p.x() / canvas.width(), p.y() / canvas.height());
    });
    m_zoomLineDraft.clear();
    update();
    // Too short: drawing stays on for another try.
    if (!line)
        return;
    const auto& zooms = m_context.document.project().zoomEvents.items();
    if (std::ranges::none_of(zooms, [&](const ZoomEvent& zoom) { return zoom.id == *id; }))
        return;
    m_context.document.modify([&](RecordingProject& project) {
        std::vector<ZoomEvent> all = project.zoomEvents.items();
        for (ZoomEvent& zoom : all) {
            if (zoom.id != *id)
                continue;
            zoom.linePoints = *line;
            zoom.centerX = line->front().x;
            zoom.centerY = line->front().y;
            zoom.centerSpace = ZoomCenterSpace::canvas;
        }
        project.zoomEvents = std::move(all);
    });
    m_context.document.commitCheckpoint();
    m_context.selection.setDrawingZoomLineID(std::nullopt);
}

void StageView::aimZoom(QPointF at)
{
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return;
    const auto& zooms = m_context.document.project().zoomEvents.items();
    if (std::ranges::none_of(zooms, [&](const ZoomEvent& zoom) { return zoom.id == m_drag.id; }))
        return; // deleted meanwhile: nothing to aim
    m_context.document.modify([&](RecordingProject& project) {
        std::vector<ZoomEvent> all = project.zoomEvents.items();
        for (ZoomEvent& zoom : all) {
            if (zoom.id != m_drag.id)
                continue;
            zoom.centerX = std::clamp(at.x() / canvas.width(), 0.0, 1.0);
            zoom.centerY = std::clamp(at.y() / canvas.height(), 0.0, 1.0);
            zoom.centerSpace = ZoomCenterSpace::canvas;
        }
        project.zoomEvents = std::move(all);
    });
    update();
}

void StageView::keyPressEvent(QKeyEvent* event)
{
    if (m_role == Role::watching) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_context.selection.drawingZoomLineID()) {
        m_zoomLineDraft.clear();
        m_drag = {};
        m_context.selection.setDrawingZoomLineID(std::nullopt);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace pal
