#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;

namespace pal {

// A plain-text label in the given font and colour, as the kit's rows show wrapped captions.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// Makes a word-wrapped label at least as tall as its lines at its present width, where a layout
// would give it one line and cut the rest; an empty label (no height for a width) needs none.
void keepWrappedLinesTall(QLabel& label);

// The direction a piece of text reads in by its own letters: right to left when its first
// strong letter is, left to right otherwise. Text without letters (a resolution "2560 × 1600",
// "45%") keeps its left-to-right order in a right-to-left window, as stock labels do.
Qt::LayoutDirection textDirection(const QString& text);

// One line of `text` in `rect`, in the painter's font and pen, read in its own direction
// (textDirection) and placed by `alignment` in the widget's `direction`: leading is the right
// edge in a right-to-left window. Every text the kit and the screens paint themselves goes
// through here.
void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                  Qt::LayoutDirection direction);

// A text as drawTextLine painted it: where its glyphs went, in the painting device's logical
// coordinates (a widget's own, or those of the picture a widget paints and then shows), its size
// in logical pixels after the painter's scaling, and the painter's opacity.
struct DrawnText {
    QString text;
    QRectF box;
    const QPaintDevice* device = nullptr;
    qreal pixelSize = 0;
    qreal opacity = 1;
};
// Hears every text drawTextLine paints from now on (none stops it). For programs that check what
// a person sees, such as the galleries' contrast checks; the application sets none.
void setDrawnTextObserver(std::function<void(const DrawnText&)> observer);

// How one line of text shows in `width`: first shrunk down to `minimumScale` of its size, then
// cut with an ellipsis where `elideMode` says. `text` is what to draw at `scale`.
struct FittedText {
    QString text;
    qreal scale = 1.0;
};
FittedText fitText(const QString& text, const QFont& font, qreal width, qreal minimumScale, Qt::TextElideMode elideMode);

// One line of text that never wraps: it first shrinks down to `minimumScale` of its font size,
// then cuts the rest with an ellipsis where `elideMode` says. It starts at the leading edge and
// reads in its own direction (drawTextLine); disabled, it is dimmed.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color,
                Qt::TextElideMode elideMode = Qt::ElideRight, qreal minimumScale = 1.0, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    // The text as it shows at the current width.
    QString shownText() const;
    // The font scale used at the current width (1 when the text fits).
    qreal shownScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    Qt::TextElideMode elideMode_;
    qreal minimumScale_;
};

// A system symbol drawn in one colour at `size`, centred in a frame `frameWidth` wide; dimmed
// while disabled.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, qreal size, const QColor& color, int frameWidth, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
    int frameWidth_;
};

}  // namespace pal
