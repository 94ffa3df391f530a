#include "editor/preview/StageView.h"

#include "appstate/PreviewPerformanceSettings.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "editor/preview/PreviewViewportController.h"
#include "editor/preview/PreviewViewportInput.h"
#include "editor/preview/StagePacer.h"
#include "editor/preview/StageRenderWorker.h"
#include "editor/preview/StageViewParts.h"
#include "export/ExportSettingsStore.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "project/CanvasSettings.h"
#include "project/CanvasShape.h"
#include "project/ProjectDocument.h"
#include "project/Scheduler.h"
#include "render/FrameTimeLookups.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

using stageview::resizeHandleRadius;

// Room around the canvas inside the widget, in widget points; a watching stage has none.
constexpr double editingStageMargin = 12;
// A zoom rests once no step came for this long; then the frame is rendered at the new size.
constexpr auto zoomRestsAfter = std::chrono::milliseconds(180);
// A zoomed frame is rendered at most this large (a 4K picture); beyond it the frame is scaled.
constexpr double largestRenderPixels = 3840.0 * 2160.0;
// The screen player's pictures are asked for at up to this many times the canvas's pixels, so a
// zoom of 2 stays sharp.
constexpr int pictureOversampling = 2;

QRectF overlayRectInCanvas(const NormalizedRect& frame, QSizeF canvas)
{
    return {frame.x * canvas.width(), frame.y * canvas.height(), frame.width * canvas.width(),
            frame.height * canvas.height()};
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
        if (m_screenPlayer)
            rewatchPlayersIfSizesChanged();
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
    m_screenConsumerSize = screenPictureSize();
    m_screenPlayer = m_context.viewModel.sharedPlayer();
    m_screenConsumer = m_screenPlayer->addFrameConsumer(m_screenConsumerSize, [this] { requestUnpacedFrame(); });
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
    rewatchPlayersIfSizesChanged();
    requestFrame();
}

// A cropped recording is drawn enlarged on the card, so its picture is asked for larger by as much,
// up to the recording's own size: the stage keeps the detail the export, which draws from the whole
// picture, shows.
QSize StageView::screenPictureSize() const
{
    const QSize size = baseRenderSize() * pictureOversampling;
    const RecordingProject& project = m_context.document.project();
    double smallest = 1;
    const auto consider = [&](const CropRegion& crop) {
        const CropRegion shown = crop.clamped(0.01, 0.01);
        smallest = std::min({smallest, shown.width, shown.height});
    };
    consider(project.screenCrop);
    for (const ClipSegment& piece : project.clipSegments)
        if (piece.cropRegion)
            consider(*piece.cropRegion);
    if (smallest >= 1)
        return size;
    const auto grown = [&](int side, std::int64_t sourceSide) {
        const double wanted = std::ceil(side / smallest);
        return int(std::min(wanted, double(std::max<std::int64_t>(side, sourceSide))));
    };
    return QSize(grown(size.width(), project.source.width), grown(size.height(), project.source.height));
}

void StageView::rewatchPlayersIfSizesChanged()
{
    if (baseRenderSize() * pictureOversampling != m_consumerSize || screenPictureSize() != m_screenConsumerSize) {
        unwatchPlayers();
        watchPlayers();
    }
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
