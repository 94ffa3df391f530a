#include "editor/preview/StageView.h"

#include "appstate/PreviewPerformanceSettings.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "editor/preview/PreviewViewportController.h"
#include "editor/inspectors/support/PastedMedia.h"
#include "editor/preview/PreviewViewportInput.h"
#include "editor/preview/StageMediaImport.h"
#include "editor/preview/StagePacer.h"
#include "editor/preview/StageRenderWorker.h"
#include "export/ExportSettingsStore.h"
#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"
#include "features/zoomcursor/zoom/ZoomLinePath.h"
#include "project/CanvasSettings.h"
#include "project/CanvasShape.h"
#include "project/ProjectDocument.h"
#include "project/Scheduler.h"
#include "render/FrameTimeLookups.h"
#include "ui/guides/SmartGuideOverlay.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// Room around the canvas inside the widget, in widget points; a watching stage has none.
constexpr double editingStageMargin = 12;
// A zoom rests once no step came for this long; then the frame is rendered at the new size.
constexpr auto zoomRestsAfter = std::chrono::milliseconds(180);
// A zoomed frame is rendered at most this large (a 4K picture); beyond it the frame is scaled.
constexpr double largestRenderPixels = 3840.0 * 2160.0;
// A move starts past this distance; a resize at once.
constexpr double moveStartDistance = 2;
constexpr double minimumOverlayFraction = 0.05;
constexpr double resizeHandleRadius = 7;
constexpr auto mediaErrorShownFor = std::chrono::milliseconds(6000);
// The screen player's pictures are asked for at up to this many times the canvas's pixels, so a
// zoom of 2 stays sharp.
constexpr int pictureOversampling = 2;

QRectF overlayRectInCanvas(const NormalizedRect& frame, QSizeF canvas)
{
    return {frame.x * canvas.width(), frame.y * canvas.height(), frame.width * canvas.width(),
            frame.height * canvas.height()};
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF clampedTo(QPointF p, QSizeF size)
{
    return {std::clamp(p.x(), 0.0, size.width()), std::clamp(p.y(), 0.0, size.height())};
}

// Where a zoom's stored line point lies on the canvas: canvas fractions as they are; source
// fractions through the crop onto the screen frame, held to its edges.
QPointF linePointOnCanvas(const ZoomEvent& zoom, QPointF point, QSizeF canvas, const QRectF& screenFrame,
                          const CropRegion& crop)
{
    if (zoom.effectiveCenterSpace() == ZoomCenterSpace::canvas)
        return {point.x() * canvas.width(), point.y() * canvas.height()};
    const CropRegion c = crop.clamped(1e-6, 1e-6);
    const double u = std::clamp((point.x() - c.x) / c.width, 0.0, 1.0);
    const double v = std::clamp((point.y() - c.y) / c.height, 0.0, 1.0);
    return {screenFrame.x() + screenFrame.width() * u, screenFrame.y() + screenFrame.height() * v};
}

// A round mark of `diameter` points whose border lies inside its edge.
void drawZoomLineMark(QPainter& painter, QPointF centre, double diameter, const QColor& fill, const QPen& border)
{
    const double r = (diameter - border.widthF()) / 2;
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawEllipse(centre, r, r);
}

} // namespace

StageView::StageView(EditorContext& context, QWidget* parent, Role role)
    : QWidget(parent)
    , m_context(context)
    , m_role(role)
{
    setObjectName("previewStage");
    setAccessibleName(tr("Preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (role == Role::editing) {
        setAcceptDrops(true);
        setFocusPolicy(Qt::ClickFocus);
        setMouseTracking(true);
        setMinimumSize(240, 135);
        m_viewport = new PreviewViewportController(this);
        m_viewportInput = new PreviewViewportInput(this, *m_viewport, context.settings.shortcuts, [this] {
            return PreviewViewportInput::Frames{baseCanvasRect(), viewportRect()};
        });
        connect(m_viewport, &PreviewViewportController::focusChanged, this, &StageView::viewportChanged);
        connect(m_viewport, &PreviewViewportController::scaleChanged, this, &StageView::viewportChanged);
    } else {
        // Pointer moves pass through to the view around it (which shows its controls on them).
        setMouseTracking(true);
    }

    QPointer<StageView> self(this);
    m_worker = std::make_unique<StageRenderWorker>(
        context.viewModel.renderState(), context.document.packagePath(), [self](StageFrame frame) {
            // Handed to the GUI thread; dropped when the stage is gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, frame = std::move(frame)]() mutable {
                    if (self)
                        self->takeFrame(std::move(frame));
                },
                Qt::QueuedConnection);
        });

    m_mediaErrorTimer = new QTimer(this);
    m_mediaErrorTimer->setSingleShot(true);
    connect(m_mediaErrorTimer, &QTimer::timeout, this, [this] { showMediaError({}); });

    auto& model = context.viewModel;
    connect(&context.document, &ProjectDocument::projectChanged, this, [this] {
        askForOverlayPlayers();
        requestFrame();
        update();
    });
    askForOverlayPlayers();
    m_pacer = new StagePacer([this] { requestFrame(); }, this);
    connect(&model.playbackClock(), &EditorPlaybackClock::currentTimeChanged, this, &StageView::requestUnpacedFrame);
    connect(&model, &EditorViewModel::isPlayingChanged, this, [this] {
        updatePace();
        requestFrame();
    });
    connect(&context.settings.exportSettings, &ExportSettingsStore::formatChanged, this, &StageView::updatePace);
    connect(&context.settings.exportSettings, &ExportSettingsStore::mp4FrameRateChanged, this, &StageView::updatePace);
    connect(&context.settings.exportSettings, &ExportSettingsStore::gifFrameRateChanged, this, &StageView::updatePace);
    connect(&context.settings.previewPerformance, &PreviewPerformanceSettingsStore::powerSavingChanged, this,
            &StageView::updatePace);
    connect(&model, &EditorViewModel::compositionSwapped, this, &StageView::requestFrame);
    connect(&model, &EditorViewModel::loadErrorChanged, this, [this] {
        requestFrame();
        update();
    });
    connect(&model, &EditorViewModel::cameraPlayerChanged, this, [this] {
        unwatchPlayers();
        watchPlayers();
        requestFrame();
    });
    connect(&context.selection, &EditorSelection::drawingZoomLineIDChanged, this, [this] {
        m_zoomLineDraft.clear();
        if (m_role == Role::editing)
            setCursor(m_context.selection.drawingZoomLineID() ? Qt::CrossCursor : Qt::ArrowCursor);
        requestFrame();
        update();
    });
    connect(&context.selection, &EditorSelection::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(&context.settings.previewPerformance, &PreviewPerformanceSettingsStore::modeChanged, this,
            &StageView::requestFrame);
    // A stage made while the editor plays (the full-screen preview) keeps the pace at once.
    updatePace();
}

StageView::~StageView()
{
    // No frame reaches a half-destroyed stage: the thread is gone before the players are let go.
    m_worker.reset();
    unwatchPlayers();
}

void StageView::watchPlayers()
{
    const QSize size = baseRenderSize() * pictureOversampling;
    if (size.isEmpty())
        return;
    m_consumerSize = size;
    m_screenPlayer = m_context.viewModel.sharedPlayer();
    m_screenConsumer = m_screenPlayer->addFrameConsumer(size, [this] { requestUnpacedFrame(); });
    m_cameraPlayer = m_context.viewModel.cameraPlayer();
    if (m_cameraPlayer)
        m_cameraConsumer = m_cameraPlayer->addFrameConsumer(size, [this] { requestUnpacedFrame(); });
}

void StageView::askForOverlayPlayers()
{
    // The model makes a video overlay's player the first time it is asked; from then on its
    // pictures are in every render snapshot.
    // Its pictures may come after the screen's (a seek while paused): each one asks for a frame.
    for (const MediaOverlay& overlay : m_context.document.project().mediaOverlays.items())
        if (!overlay.effect && MediaOverlayEngine::isVideoPath(overlay.mediaPath))
            if (const auto player = m_context.viewModel.overlayPlayer(overlay))
                connect(player.get(), &OverlayVideoPlayer::frameChanged, this, &StageView::requestUnpacedFrame,
                        Qt::UniqueConnection);
}

void StageView::unwatchPlayers()
{
    if (m_screenPlayer && m_screenConsumer)
        m_screenPlayer->removeFrameConsumer(*m_screenConsumer);
    if (m_cameraPlayer && m_cameraConsumer)
        m_cameraPlayer->removeFrameConsumer(*m_cameraConsumer);
    m_screenConsumer.reset();
    m_cameraConsumer.reset();
    m_screenPlayer.reset();
    m_cameraPlayer.reset();
}

QSizeF StageView::canvasSize() const
{
    const RecordingProject& project = m_context.document.project();
    const double aspect = canvasRatio(project);
    const double margin = m_role == Role::editing ? editingStageMargin : 0;
    const QSizeF room(std::max(0.0, width() - 2 * margin), std::max(0.0, height() - 2 * margin));
    if (room.isEmpty() || !(aspect > 0))
        return {};
    QSizeF size(room.width(), room.width() / aspect);
    if (size.height() > room.height())
        size = QSizeF(room.height() * aspect, room.height());
    return QSizeF(std::floor(size.width()), std::floor(size.height()));
}

QRectF StageView::baseCanvasRect() const
{
    const QSizeF canvas = canvasSize();
    return {QPointF(std::round((width() - canvas.width()) / 2), std::round((height() - canvas.height()) / 2)), canvas};
}

QRectF StageView::viewportRect() const
{
    return QRectF(rect());
}

QTransform StageView::canvasToWidget() const
{
    const QRectF base = baseCanvasRect();
    if (!m_viewport || !m_viewport->isZoomed() || base.isEmpty())
        return QTransform::fromTranslate(base.x(), base.y());
    const QRectF shown = m_viewport->displayedContentFrame(base, viewportRect());
    const double k = shown.width() / base.width();
    return QTransform(k, 0, 0, k, shown.x(), shown.y());
}

QRectF StageView::canvasRectInWidget() const
{
    return canvasToWidget().mapRect(QRectF(QPointF(), canvasSize()));
}

QSize StageView::baseRenderSize() const
{
    const QSizeF canvas = canvasSize() * devicePixelRatioF();
    return QSize(int(std::lround(canvas.width())), int(std::lround(canvas.height())));
}

QSize StageView::renderSize() const
{
    if (m_renderScale == 1)
        return baseRenderSize();
    const QSizeF canvas = canvasSize() * (devicePixelRatioF() * m_renderScale);
    return QSize(int(std::lround(canvas.width())), int(std::lround(canvas.height())));
}

void StageView::viewportChanged()
{
    update();
    // A zoom scales the last frame until it rests; only then is one frame rendered at the new size.
    m_settle = m_context.scheduler.schedule(zoomRestsAfter, [this] { settleRenderScale(); });
}

void StageView::settleRenderScale()
{
    m_settle.reset();
    const QSize base = baseRenderSize();
    double scale = m_viewport && m_viewport->isZoomed() ? m_viewport->scale() : 1.0;
    const double pixels = double(base.width()) * base.height();
    if (pixels > 0)
        scale = std::max(1.0, std::min(scale, std::sqrt(largestRenderPixels / pixels)));
    if (scale == m_renderScale)
        return;
    m_renderScale = scale;
    requestFrame();
}

QPointF StageView::toCanvas(QPointF widgetPoint) const
{
    return canvasToWidget().inverted().map(widgetPoint);
}

StageOptions StageView::options() const
{
    StageOptions options;
    options.size = renderSize();
    options.quality = m_context.settings.previewPerformance.mode() == PreviewPerformanceMode::performance
                          ? RenderQuality::performance
                          : RenderQuality::full;
    // The zoom being drawn shows unzoomed while it is drawn, on the editing stage only.
    options.withoutZoom = m_role == Role::editing && m_context.selection.drawingZoomLineID().has_value();
    options.animatesStyleChanges = m_context.viewModel.isPlaying() && options.quality == RenderQuality::full;
    options.screenUnavailable = m_context.viewModel.loadError().has_value();
    return options;
}

double StageView::playhead() const
{
    return m_context.viewModel.currentTime();
}

void StageView::requestFrame()
{
    if (renderSize().isEmpty())
        return;
    // While playing, the player's clock now: the published playhead is up to a tick old.
    m_worker->request(options(), m_context.viewModel.playheadTimeNow());
}

void StageView::requestUnpacedFrame()
{
    if (!m_pacer->isRunning())
        requestFrame();
}

double StageView::paceRate() const
{
    // Offscreen and virtual screens may not know their refresh rate.
    const QScreen* display = screen();
    const double refresh = display && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
    double rate = std::min(refresh, double(m_context.settings.exportSettings.frameRate()));
    if (m_context.settings.previewPerformance.powerSaving())
        rate = std::min(rate, double(EditorViewModel::powerSavingPreviewUpdateRate));
    return std::max(rate, 1.0);
}

void StageView::updatePace()
{
    m_pacer->setRate(paceRate());
    if (m_context.viewModel.isPlaying())
        m_pacer->start();
    else
        m_pacer->stop();
}

void StageView::takeFrame(StageFrame frame)
{
    m_frame = std::move(frame);
    ++m_framesShown;
    update();
    emit frameShown();
}

void StageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize wanted = baseRenderSize() * pictureOversampling;
    if (wanted != m_consumerSize) {
        unwatchPlayers();
        watchPlayers();
    }
    requestFrame();
}

// ---- What the editors work on -------------------------------------------------------------

std::vector<StageView::ShownOverlay> StageView::shownOverlays() const
{
    const RecordingProject& project = m_context.document.project();
    const MediaOverlayEngine engine{project.mediaOverlays.items()};
    const QSizeF canvas = canvasSize();
    std::vector<ShownOverlay> shown;
    for (const MediaOverlay& overlay : engine.activeOverlays(playhead()))
        shown.push_back({overlay.id, overlayRectInCanvas(overlay.frame, canvas)});
    return shown;
}

std::optional<QRectF> StageView::selectedOverlayFrame() const
{
    const auto& selected = m_context.selection.selectedOverlayID();
    if (!selected)
        return std::nullopt;
    for (const ShownOverlay& overlay : shownOverlays())
        if (overlay.id == *selected)
            return overlay.frame;
    return std::nullopt;
}

QRectF StageView::resizeHandle(const QRectF& frame) const
{
    const double r = resizeHandleRadius + 3; // a little more to grab than to see
    return QRectF(frame.bottomRight() - QPointF(r, r), QSizeF(2 * r, 2 * r));
}

const ZoomEvent* StageView::aimedZoom() const
{
    const auto& id = m_context.selection.selectedZoomID();
    if (!id)
        return nullptr;
    for (const ZoomEvent& zoom : m_context.document.project().zoomEvents.items())
        if (zoom.id == *id && zoom.effectiveTrackingMode() == ZoomTrackingMode::region)
            return &zoom;
    return nullptr;
}

std::optional<QRectF> StageView::cameraBubble() const
{
    const RecordingProject& project = m_context.document.project();
    if (!project.camera.enabled || !m_context.viewModel.cameraSourceURL())
        return std::nullopt;
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return std::nullopt;
    const auto layers = FrameTimeLookups::cameraLayers(project, m_context.viewModel.cameraMapper().runs(), playhead(),
                                                       canvas.width() / canvas.height());
    if (layers.layers.empty() || layers.coversCanvas())
        return std::nullopt;
    const auto& rect = layers.layers.front().rect;
    const QSizeF size(rect.widthFraction * canvas.width(), rect.heightFraction * canvas.height());
    return QRectF(QPointF(rect.centerX * canvas.width() - size.width() / 2,
                          rect.centerY * canvas.height() - size.height() / 2),
                  size);
}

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

void StageView::moveOverlay(QPointF at)
{
    const QSizeF canvas = canvasSize();
    if (canvas.isEmpty())
        return;
    const QPointF t = at - m_drag.start;
    if (!m_drag.started) {
        if (distance(at, m_drag.start) < moveStartDistance)
            return;
        m_drag.started = true;
        setCursor(Qt::ClosedHandCursor);
    }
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
    if (!m_drag.started) {
        if (distance(at, m_drag.start) < moveStartDistance)
            return;
        m_drag.started = true;
        setCursor(Qt::ClosedHandCursor);
    }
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

// ---- Files dropped or pasted --------------------------------------------------------------

namespace {

std::vector<std::filesystem::path> localFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

void StageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || localFiles(event->mimeData()->urls()).empty())
        return;
    event->acceptProposedAction();
    m_dropTargeted = true;
    update();
}

void StageView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTargeted = false;
    update();
}

void StageView::dropEvent(QDropEvent* event)
{
    m_dropTargeted = false;
    update();
    const auto files = localFiles(event->mimeData()->urls());
    if (files.empty())
        return;
    event->acceptProposedAction();
    addMediaFiles(files);
}

void StageView::addMediaFiles(const std::vector<std::filesystem::path>& files)
{
    auto& model = m_context.viewModel;
    const auto result = addOverlayMedia(m_context.document, files, playhead(), model.screenMapper().timelineDuration());
    if (!result.added.empty()) {
        m_context.selection.setSelected(EditorSelection::Slot::overlay, result.added.back());
        m_context.screen.showInspectorTab(InspectorTab::overlays);
    }
    showMediaError(result.error);
}

void StageView::paste()
{
    const PastedFiles pasted = pastedFiles(QApplication::clipboard()->mimeData(), true);
    if (pasted.files.empty()) {
        showMediaError(pasted.error.isEmpty() ? nothingToPasteNotice() : pasted.error);
        return;
    }
    addMediaFiles(pasted.files);
}

// Ctrl+V pastes onto the stage while the pointer is over it, wherever the keyboard focus is.
void StageView::enterEvent(QEnterEvent* event)
{
    if (m_role == Role::editing)
        qApp->installEventFilter(this);
    QWidget::enterEvent(event);
}

void StageView::leaveEvent(QEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::leaveEvent(event);
}

bool StageView::eventFilter(QObject* watched, QEvent* event)
{
    if (isVisible() && isPasteForPlaceUnderPointer(event)) {
        paste();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StageView::showMediaError(QString error)
{
    m_mediaError = std::move(error);
    if (!m_mediaError.isEmpty())
        m_mediaErrorTimer->start(mediaErrorShownFor);
    update();
}

// ---- Painting ---------------------------------------------------------------------------------

void StageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_role == Role::editing ? Theme::backdrop() : QColor(Qt::black));
    const QRectF canvas = canvasRectInWidget();
    if (!m_frame.image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              m_frame.image.size() != renderSize());
        painter.drawImage(canvas, m_frame.image);
    } else {
        painter.fillRect(canvas, Theme::surface());
    }
    paintLoadError(painter);
    if (m_role == Role::watching)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setTransform(canvasToWidget());
    paintChrome(painter);
    painter.restore();

    // What is said over the canvas stays on the part of it that is in view.
    const QRectF visible = canvas.intersected(rect());
    if (m_dropTargeted) {
        QPainterPath zone;
        zone.addRoundedRect(visible.adjusted(1, 1, -1, -1), Theme::radiusM, Theme::radiusM);
        painter.fillPath(zone, Theme::withOpacity(Theme::accent(), 0.18));
        QPen pen(Theme::withOpacity(Theme::accent(), 0.85), 1.6, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(zone);
        painter.setPen(Theme::textPrimary());
        painter.setFont(Theme::font(13, QFont::DemiBold, Theme::FontDesign::rounded));
        painter.drawText(visible, Qt::AlignCenter, tr("Release to add as an overlay"));
    }
    if (!m_mediaError.isEmpty()) {
        painter.setFont(Theme::font(11.5, QFont::Medium));
        const QFontMetricsF metrics(painter.font());
        const QRectF text = metrics.boundingRect(QRectF(0, 0, visible.width() - 40, 1000),
                                                 Qt::AlignCenter | Qt::TextWordWrap, m_mediaError);
        QRectF pill(QPointF(), text.size() + QSizeF(24, 12));
        pill.moveCenter(QPointF(visible.center().x(), visible.bottom() - pill.height() / 2 - 10));
        QPainterPath path;
        path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.fillPath(path, Theme::withOpacity(Theme::surfaceRaised(), 0.94));
        painter.setPen(Theme::danger());
        painter.drawText(pill, Qt::AlignCenter | Qt::TextWordWrap, m_mediaError);
    }
}

void StageView::paintLoadError(QPainter& painter) const
{
    const auto& error = m_context.viewModel.loadError();
    if (!error || m_frame.image.isNull() || !m_frame.options.screenUnavailable)
        return;
    // The warning and the reason, centred on the black card the frame drew.
    const QRectF card = canvasToWidget().mapRect(screenFrame()).intersected(QRectF(rect()));
    if (card.isEmpty())
        return;
    constexpr double symbolSize = 28;
    constexpr double spacing = 8;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Theme::font(12.5, QFont::Normal));
    const QString message = QString::fromStdString(*error);
    const QRectF text = QFontMetricsF(painter.font())
                            .boundingRect(QRectF(0, 0, std::max(40.0, card.width() - 32), 1000),
                                          Qt::AlignHCenter | Qt::TextWordWrap, message);
    const double height = symbolSize + spacing + text.height();
    const double top = card.center().y() - height / 2;
    const QPixmap symbol = tintedSymbol(QStringLiteral("exclamationmark.triangle"), symbolSize, Theme::textSecondary(),
                                        devicePixelRatioF());
    painter.drawPixmap(QPointF(card.center().x() - symbolSize / 2, top), symbol);
    painter.setPen(Theme::textSecondary());
    painter.drawText(QRectF(card.center().x() - text.width() / 2, top + symbolSize + spacing, text.width(), text.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, message);
    painter.restore();
}

void StageView::paintChrome(QPainter& painter)
{
    const QSizeF canvas = canvasSize();
    const RecordingProject& project = m_context.document.project();
    const CropRegion crop =
        FrameTimeLookups::effectiveCrop(project, m_context.viewModel.screenMapper().runs(), playhead());
    const QRectF card = screenFrame();
    // The selected overlay: its frame and the resize handle at its bottom-right corner.
    if (const auto frame = selectedOverlayFrame()) {
        painter.setPen(QPen(Theme::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*frame);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(Theme::accent(), 2));
        painter.drawEllipse(frame->bottomRight(), resizeHandleRadius, resizeHandleRadius);
    }
    for (const auto& guide : m_guides) {
        painter.setPen(QPen(Theme::accentHighlight(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(smartGuidePath(guide, canvas));
    }
    // The zoom line: the stored one of the zoom being drawn (dimmed) and the stroke under way.
    painter.setBrush(Qt::NoBrush);
    if (const auto id = m_context.selection.drawingZoomLineID()) {
        painter.fillRect(QRectF(QPointF(), canvas), QColor(0, 0, 0, 40));
        for (const ZoomEvent& zoom : project.zoomEvents.items())
            if (zoom.id == *id)
                paintZoomLine(painter, zoom, card, crop, true);
        if (!m_zoomLineDraft.empty()) {
            QPainterPath draft;
            draft.moveTo(m_zoomLineDraft.front());
            for (const QPointF& p : m_zoomLineDraft)
                draft.lineTo(p);
            QPen pen(Theme::accentHighlight(), 2.5, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setDashPattern({6 / 2.5, 4 / 2.5});
            painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(draft);
            painter.setPen(pen);
            painter.drawPath(draft);
        }
        painter.setPen(Theme::textPrimary());
        painter.setFont(Theme::font(12, QFont::DemiBold, Theme::FontDesign::rounded));
        painter.drawText(QRectF(0, 8, canvas.width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                         tr("Draw the path the zoom follows · Esc to stop"));
        return;
    }
    // The selected zoom that stays on one spot: a ring the size of the zoomed view around its centre.
    if (const ZoomEvent* zoom = aimedZoom()) {
        const QPointF centre =
            linePointOnCanvas(*zoom, QPointF(zoom->centerX, zoom->centerY), canvas, card, crop);
        const double diameter = std::min(canvas.width(), canvas.height()) / std::max(zoom->scale, 1.0001);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withOpacity(Theme::accentStroke(), 0.5), 1.5));
        painter.drawEllipse(centre, diameter / 2 - 0.75, diameter / 2 - 0.75);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 3));
        painter.drawEllipse(centre, 9, 9);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Theme::accentStroke());
        painter.drawEllipse(centre, 8, 8);
        painter.setBrush(Qt::NoBrush);
    }
    // The selected follow-line zoom's stored line with its start and end marks.
    if (const auto& zoomID = m_context.selection.selectedZoomID())
        for (const ZoomEvent& zoom : project.zoomEvents.items())
            if (zoom.id == *zoomID && zoom.effectiveTrackingMode() == ZoomTrackingMode::followLine)
                paintZoomLine(painter, zoom, card, crop, false);
}

void StageView::paintZoomLine(QPainter& painter, const ZoomEvent& zoom, const QRectF& frame, const CropRegion& crop,
                              bool drawing) const
{
    const QSizeF canvas = canvasSize();
    if (!zoom.linePoints || zoom.linePoints->size() < 2)
        return;
    const auto place = [&](QPointF p) { return linePointOnCanvas(zoom, p, canvas, frame, crop); };
    const QPointF first(zoom.linePoints->front().x, zoom.linePoints->front().y);
    const QPointF last(zoom.linePoints->back().x, zoom.linePoints->back().y);
    QPainterPath stored;
    stored.moveTo(place(first));
    for (const auto& point : *zoom.linePoints)
        stored.lineTo(place({point.x, point.y}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::withOpacity(Theme::accent(), drawing ? 0.28 : 0.8), 2, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(stored);
    drawZoomLineMark(painter, place(first), 9, Theme::accentHighlight(), QPen(QColor(255, 255, 255, 230), 1.5));
    drawZoomLineMark(painter, place(last), 13, Theme::accent(), QPen(Qt::white, 2));
    // Where the zoom is on its line at the moment shown, while it plays or stands within the zoom.
    const auto sourceTime = m_frame.clocks.screenSourceTime;
    if (drawing || !sourceTime || *sourceTime < zoom.start || *sourceTime > zoom.end)
        return;
    const QPointF now = place(ZoomEngine::followLineCenter(zoom, *sourceTime));
    painter.setPen(Qt::NoPen);
    for (const double spread : {3.0, 2.0, 1.0}) {
        painter.setBrush(QColor(0, 0, 0, int(0.45 * 255 / 3)));
        painter.drawEllipse(now, 8 + spread, 8 + spread);
    }
    drawZoomLineMark(painter, now, 16, Qt::white, QPen(Theme::accent(), 2));
}

QRectF StageView::screenFrame() const
{
    const QSizeF canvas = canvasSize();
    // The frame shown says where its card went, edge snap and all.
    if (!m_frame.image.isNull() && !m_frame.screenFrame.isEmpty()) {
        const double sx = canvas.width() / m_frame.image.width();
        const double sy = canvas.height() / m_frame.image.height();
        const QRectF f = m_frame.screenFrame;
        return {f.x() * sx, f.y() * sy, f.width() * sx, f.height() * sy};
    }
    const RecordingProject& project = m_context.document.project();
    const CropRegion crop = FrameTimeLookups::effectiveCrop(project, m_context.viewModel.screenMapper().runs(),
                                                            playhead())
                                .clamped(1e-6, 1e-6);
    return CanvasSettings::contentRect(canvas, project.canvas.padding * canvas.height() / referenceCanvasHeight,
                                       crop.shownAspectRatio(project.source.width, project.source.height));
}

QWidget* makePreviewStage(EditorContext& context)
{
    return new StageView(context);
}

} // namespace pal
