#pragma once
// The state of one screen's area selection: the rectangle being drawn, moved or resized by its eight
// handles, and the four pixel fields typed beside it. Points, origin at the screen's top-left corner,
// y downward. Pure: the overlay widget feeds it pointer and field events and paints what it holds.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace pal {

class AreaSelectionModel {
public:
    enum class Handle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
    static constexpr std::array<Handle, 8> allHandles{Handle::topLeft,    Handle::top,    Handle::topRight,
                                                      Handle::right,      Handle::bottomRight, Handle::bottom,
                                                      Handle::bottomLeft, Handle::left};
    enum class Field { width, height, x, y };
    struct DragMode {
        enum class Kind { resizing, drawingNew, moving };
        Kind kind = Kind::drawingNew;
        Handle handle = Handle::topLeft; // resizing only
        bool operator==(const DragMode&) const = default;
    };

    static constexpr double minimumSelectionSize = 20;
    static constexpr double handleHitRadius = 10;
    static constexpr double minimumDragDistance = 2;

    AreaSelectionModel(QSizeF screenSize, double backingScaleFactor);

    QSizeF screenSize() const { return m_screenSize; }
    double backingScaleFactor() const { return m_scale; }
    const std::optional<QRectF>& selection() const { return m_rect; }
    const std::optional<DragMode>& dragMode() const { return m_dragMode; }
    const QString& text(Field field) const { return m_texts[std::size_t(field)]; }
    std::optional<Field> focusedField() const { return m_focused; }

    static QPointF handlePoint(Handle handle, const QRectF& rect);
    // The selection a resize by `handle` makes of `anchor` moved by `translation`: edges stop 20 points
    // apart and the rectangle stays on the screen.
    QRectF resizedRect(Handle handle, const QRectF& anchor, QPointF translation) const;
    // Where the info panel's centre goes: near the selection's centre, 190 / 110 points from the edges.
    QPointF panelPosition() const;

    // A drag from `start` now at `current`; a drag shorter than 2 points has not begun.
    void dragChanged(QPointF start, QPointF current);
    void dragEnded();

    // Typing: non-numeric characters never stay in a field.
    void setText(Field field, const QString& text);
    // Focus moving into, between or out of the fields applies all four texts.
    void setFocusedField(std::optional<Field> field);

    void setWidthPixels(long long pixels);
    void setHeightPixels(long long pixels);
    void setXPixels(long long pixels);
    void setYPixels(long long pixels);

    // Pixels of a length in points: rounded half away from zero.
    long long pixels(double points) const;

private:
    void beginDrag(QPointF start);
    void setSelection(std::optional<QRectF> rect);
    void syncFieldTexts();
    void applyFieldTexts();

    QSizeF m_screenSize;
    double m_scale;
    std::optional<QRectF> m_rect;
    std::optional<DragMode> m_dragMode;
    std::optional<QRectF> m_dragAnchor;
    std::array<QString, 4> m_texts;
    std::optional<Field> m_focused;
};

} // namespace pal
