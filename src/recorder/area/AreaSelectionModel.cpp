#include "recorder/area/AreaSelectionModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pal {
namespace {

using Handle = AreaSelectionModel::Handle;

bool movesLeft(Handle h) { return h == Handle::topLeft || h == Handle::left || h == Handle::bottomLeft; }
bool movesRight(Handle h) { return h == Handle::topRight || h == Handle::right || h == Handle::bottomRight; }
bool movesTop(Handle h) { return h == Handle::topLeft || h == Handle::top || h == Handle::topRight; }
bool movesBottom(Handle h) { return h == Handle::bottomLeft || h == Handle::bottom || h == Handle::bottomRight; }

// A point on the maximum edges is outside, as for the platform's rectangles.
bool containsPoint(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// An optional sign and ASCII digits, within 64 bits.
std::optional<long long> parseDecimal(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    long long value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    return value;
}

} // namespace

AreaSelectionModel::AreaSelectionModel(QSizeF screenSize, double backingScaleFactor)
    : m_screenSize(screenSize), m_scale(backingScaleFactor)
{
}

QPointF AreaSelectionModel::handlePoint(Handle handle, const QRectF& r)
{
    const double midX = r.center().x(), midY = r.center().y();
    switch (handle) {
    case Handle::topLeft: return {r.left(), r.top()};
    case Handle::top: return {midX, r.top()};
    case Handle::topRight: return {r.right(), r.top()};
    case Handle::right: return {r.right(), midY};
    case Handle::bottomRight: return {r.right(), r.bottom()};
    case Handle::bottom: return {midX, r.bottom()};
    case Handle::bottomLeft: return {r.left(), r.bottom()};
    case Handle::left: return {r.left(), midY};
    }
    return {};
}

QRectF AreaSelectionModel::resizedRect(Handle handle, const QRectF& anchor, QPointF translation) const
{
    double minX = anchor.left(), minY = anchor.top(), maxX = anchor.right(), maxY = anchor.bottom();
    if (movesLeft(handle))
        minX = std::min(anchor.left() + translation.x(), anchor.right() - minimumSelectionSize);
    if (movesRight(handle))
        maxX = std::max(anchor.right() + translation.x(), anchor.left() + minimumSelectionSize);
    if (movesTop(handle))
        minY = std::min(anchor.top() + translation.y(), anchor.bottom() - minimumSelectionSize);
    if (movesBottom(handle))
        maxY = std::max(anchor.bottom() + translation.y(), anchor.top() + minimumSelectionSize);
    minX = std::max(minX, 0.0);
    minY = std::max(minY, 0.0);
    return QRectF(minX, minY, std::min(maxX, m_screenSize.width()) - minX, std::min(maxY, m_screenSize.height()) - minY);
}

QPointF AreaSelectionModel::panelPosition() const
{
    const QPointF centre = m_rect ? m_rect->center() : QPointF();
    return {std::min(std::max(centre.x(), 190.0), m_screenSize.width() - 190.0),
            std::min(std::max(centre.y(), 110.0), m_screenSize.height() - 110.0)};
}

void AreaSelectionModel::beginDrag(QPointF start)
{
    if (m_rect) {
        for (Handle handle : allHandles) {
            const QPointF offset = handlePoint(handle, *m_rect) - start;
            if (std::hypot(offset.x(), offset.y()) <= handleHitRadius) {
                m_dragMode = DragMode{DragMode::Kind::resizing, handle};
                m_dragAnchor = m_rect;
                return;
            }
        }
        if (containsPoint(*m_rect, start)) {
            m_dragMode = DragMode{DragMode::Kind::moving};
            m_dragAnchor = m_rect;
            return;
        }
    }
    m_dragMode = DragMode{DragMode::Kind::drawingNew};
    m_dragAnchor.reset();
}

void AreaSelectionModel::dragChanged(QPointF start, QPointF current)
{
    if (!m_dragMode)
        beginDrag(start);
    switch (m_dragMode->kind) {
    case DragMode::Kind::moving: {
        if (!m_dragAnchor)
            return;
        const QRectF& anchor = *m_dragAnchor;
        double x = anchor.x() + (current.x() - start.x());
        double y = anchor.y() + (current.y() - start.y());
        x = std::min(std::max(x, 0.0), m_screenSize.width() - anchor.width());
        y = std::min(std::max(y, 0.0), m_screenSize.height() - anchor.height());
        setSelection(QRectF(x, y, anchor.width(), anchor.height()));
        break;
    }
    case DragMode::Kind::drawingNew: {
        const QRectF drawn(std::min(start.x(), current.x()), std::min(start.y(), current.y()),
                           std::abs(start.x() - current.x()), std::abs(start.y() - current.y()));
        setSelection(drawn.intersected(QRectF(QPointF(0, 0), m_screenSize)));
        break;
    }
    case DragMode::Kind::resizing:
        if (m_dragAnchor)
            setSelection(resizedRect(m_dragMode->handle, *m_dragAnchor, current - start));
        break;
    }
}

void AreaSelectionModel::dragEnded()
{
    if (m_dragMode && m_dragMode->kind == DragMode::Kind::drawingNew && m_rect &&
        (m_rect->width() < minimumSelectionSize || m_rect->height() < minimumSelectionSize))
        setSelection(std::nullopt);
    m_dragMode.reset();
    m_dragAnchor.reset();
}

void AreaSelectionModel::setSelection(std::optional<QRectF> rect)
{
    m_rect = rect;
    syncFieldTexts();
}

long long AreaSelectionModel::pixels(double points) const
{
    return std::llround(points * m_scale);
}

void AreaSelectionModel::syncFieldTexts()
{
    if (!m_rect || !(m_scale > 0))
        return;
    const std::array<double, 4> values{m_rect->width(), m_rect->height(), m_rect->x(), m_rect->y()};
    for (std::size_t index = 0; index < values.size(); ++index)
        if (m_focused != Field(index))
            m_texts[index] = QString::number(pixels(values[index]));
}

void AreaSelectionModel::setText(Field field, const QString& text)
{
    QString numeric;
    for (const QChar character : text)
        if (character.isNumber())
            numeric.append(character);
    m_texts[std::size_t(field)] = numeric;
}

void AreaSelectionModel::setFocusedField(std::optional<Field> field)
{
    if (field == m_focused)
        return;
    m_focused = field;
    applyFieldTexts();
}

void AreaSelectionModel::applyFieldTexts()
{
    if (const auto width = parseDecimal(text(Field::width)); width && *width >= 1)
        setWidthPixels(*width);
    if (const auto height = parseDecimal(text(Field::height)); height && *height >= 1)
        setHeightPixels(*height);
    if (const auto x = parseDecimal(text(Field::x)))
        setXPixels(*x);
    if (const auto y = parseDecimal(text(Field::y)))
        setYPixels(*y);
    syncFieldTexts();
}

void AreaSelectionModel::setWidthPixels(long long value)
{
    if (!m_rect || !(m_scale > 0))
        return;
    const double width = std::min(std::max(double(value) / m_scale, minimumSelectionSize), m_screenSize.width() - m_rect->x());
    m_rect->setWidth(width);
}

void AreaSelectionModel::setHeightPixels(long long value)
{
    if (!m_rect || !(m_scale > 0))
        return;
    const double height = std::min(std::max(double(value) / m_scale, minimumSelectionSize), m_screenSize.height() - m_rect->y());
    m_rect->setHeight(height);
}

void AreaSelectionModel::setXPixels(long long value)
{
    if (!m_rect || !(m_scale > 0))
        return;
    const double x = std::min(std::max(double(value) / m_scale, 0.0), m_screenSize.width() - m_rect->width());
    m_rect->moveLeft(x);
}

void AreaSelectionModel::setYPixels(long long value)
{
    if (!m_rect || !(m_scale > 0))
        return;
    const double y = std::min(std::max(double(value) / m_scale, 0.0), m_screenSize.height() - m_rect->height());
    m_rect->moveTop(y);
}

} // namespace pal
