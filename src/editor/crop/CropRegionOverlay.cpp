#include "editor/crop/CropRegionOverlay.h"

#include "editor/crop/CropDraftSession.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pal {

namespace {

QSizeF handleSize(CropResizeHandle handle)
{
    if (isCornerHandle(handle))
        return {12, 12};
    if (handle == CropResizeHandle::top || handle == CropResizeHandle::bottom)
        return {12, 6};
    return {6, 12};
}

Qt::CursorShape cursorFor(const CropDragInteraction& interaction)
{
    const auto* handle = std::get_if<CropResizeHandle>(&interaction);
    if (!handle)
        return Qt::SizeAllCursor;
    switch (*handle) {
    case CropResizeHandle::topLeft:
    case CropResizeHandle::bottomRight: return Qt::SizeFDiagCursor;
    case CropResizeHandle::topRight:
    case CropResizeHandle::bottomLeft: return Qt::SizeBDiagCursor;
    case CropResizeHandle::top:
    case CropResizeHandle::bottom: return Qt::SizeVerCursor;
    case CropResizeHandle::left:
    case CropResizeHandle::right: return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

// A soft shadow drawn as a few widening translucent outlines of the shape.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, qreal radius, qreal opacity)
{
    constexpr int rings = 3;
    for (int ring = rings; ring >= 1; --ring) {
        QPen pen(QColor(0, 0, 0, int(255 * opacity / rings)), radius * ring / rings * 2);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(shape, pen);
    }
}

} // namespace

CropRegionOverlay::CropRegionOverlay(CropDraftSession& session, double edgeHitTolerance, QWidget* parent)
    : QWidget(parent), m_session(session), m_edgeHitTolerance(edgeHitTolerance)
{
    setObjectName(QStringLiteral("cropRegionOverlay"));
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&session, &CropDraftSession::draftChanged, this, qOverload<>(&QWidget::update));
}

void CropRegionOverlay::setSourceFrame(const QRectF& frame)
{
    if (frame == m_sourceFrame)
        return;
    m_sourceFrame = frame;
    update();
}

QRectF CropRegionOverlay::selectionRect() const
{
    return cropSelectionRect(m_session.cropRegion(), m_sourceFrame);
}

void CropRegionOverlay::paintEvent(QPaintEvent*)
{
    if (m_sourceFrame.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF f = m_sourceFrame;
    const QRectF s = selectionRect();
    // One shape for the four darkened sides, so no seam shows where they meet.
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(f);
    dimmed.addRect(s.intersected(f));
    painter.fillPath(dimmed, QColor(0, 0, 0, int(255 * 0.66)));

    // The border sits inside the selection's edges.
    constexpr qreal borderWidth = 1.5;
    const QRectF border = s.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath borderPath;
    borderPath.addRect(border);
    paintSoftShadow(painter, borderPath, 2, 0.4);
    QPen pen(QColor(255, 255, 255, int(255 * 0.92)), borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(borderPath, pen);

    for (CropResizeHandle handle : allCropResizeHandles) {
        const QPixmap& sprite = handleSprite(handle);
        const QSizeF spriteSize = QSizeF(sprite.size()) / sprite.devicePixelRatio();
        painter.drawPixmap(QRectF(cropHandlePosition(handle, s) - QPointF(spriteSize.width(), spriteSize.height()) / 2,
                                  spriteSize),
                           sprite, QRectF(QPointF(), QSizeF(sprite.size())));
    }
}

const QPixmap& CropRegionOverlay::handleSprite(CropResizeHandle handle)
{
    // Three shapes of handle, each drawn once with its shadow and then copied on every paint.
    const int kind = isCornerHandle(handle) ? 0 : (handle == CropResizeHandle::top || handle == CropResizeHandle::bottom) ? 1 : 2;
    const qreal ratio = devicePixelRatioF();
    QPixmap& sprite = m_handleSprites[std::size_t(kind)];
    if (!sprite.isNull() && sprite.devicePixelRatio() == ratio)
        return sprite;
    constexpr qreal shadowRoom = 4;
    const QSizeF size = handleSize(handle);
    const QSizeF whole = size + QSizeF(2 * shadowRoom, 2 * shadowRoom);
    sprite = QPixmap((whole * ratio).toSize());
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(shadowRoom, shadowRoom), size);
    QPainterPath shape;
    shape.addRoundedRect(rect, std::min(4.0, size.height() / 2), std::min(4.0, size.width() / 2));
    paintSoftShadow(painter, shape, 3, 0.5);
    painter.fillPath(shape, Qt::white);
    painter.strokePath(shape, QPen(QColor(0, 0, 0, int(255 * 0.3)), 0.5));
    return sprite;
}

void CropRegionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore(); // the middle button pans the preview underneath
        return;
    }
    m_dragStartPoint = event->position();
    m_dragStartRegion.reset();
    m_dragInteraction.reset();
    event->accept();
}

void CropRegionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragStartPoint && (event->buttons() & Qt::LeftButton)) {
        dragTo(event->position());
        return;
    }
    if (!(event->buttons() & Qt::MiddleButton))
        showHoverCursor(event->position());
    event->ignore();
}

void CropRegionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragStartPoint) {
        event->ignore();
        return;
    }
    dragTo(event->position());
    m_dragStartPoint.reset();
    m_dragStartRegion.reset();
    m_dragInteraction.reset();
    showHoverCursor(event->position());
}

void CropRegionOverlay::dragTo(QPointF point)
{
    if (!(m_sourceFrame.width() > 0) || !(m_sourceFrame.height() > 0))
        return;
    if (!m_dragStartRegion)
        m_dragStartRegion = m_session.cropRegion();
    if (!m_dragInteraction)
        m_dragInteraction = cropHitTest(*m_dragStartPoint, cropSelectionRect(*m_dragStartRegion, m_sourceFrame),
                                        m_edgeHitTolerance);
    const QPointF translation = point - *m_dragStartPoint;
    const double dx = translation.x() / m_sourceFrame.width();
    const double dy = translation.y() / m_sourceFrame.height();
    if (const auto* handle = std::get_if<CropResizeHandle>(&*m_dragInteraction))
        m_session.resize(*handle, dx, dy, *m_dragStartRegion);
    else
        m_session.move(dx, dy, *m_dragStartRegion);
}

void CropRegionOverlay::showHoverCursor(QPointF point)
{
    if (m_sourceFrame.isEmpty()) {
        unsetCursor();
        return;
    }
    setCursor(cursorFor(m_dragInteraction.value_or(cropHitTest(point, selectionRect(), m_edgeHitTolerance))));
}

} // namespace pal
