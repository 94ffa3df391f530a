#include "editor/preview/StageView.h"

#include "editor/context/EditorContext.h"
#include "editor/model/EditorViewModel.h"
#include "editor/preview/StageViewParts.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"
#include "project/ProjectDocument.h"
#include "render/FrameTimeLookups.h"
#include "ui/guides/SmartGuideOverlay.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pal {
namespace {

using stageview::resizeHandleRadius;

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

} // namespace pal
