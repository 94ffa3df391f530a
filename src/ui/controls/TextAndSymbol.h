#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace pal {

// A plain-text label in the given font and colour, as the kit's rows show titles and captions.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// How one line of text shows in `width`: first shrunk down to `minimumScale` of its size, then
// cut with an ellipsis where `elideMode` says. `text` is what to draw at `scale`.
struct FittedText {
    QString text;
    qreal scale = 1.0;
};
FittedText fitText(const QString& text, const QFont& font, qreal width, qreal minimumScale, Qt::TextElideMode elideMode);

// One line of text that never wraps: it first shrinks down to `minimumScale` of its font size,
// then cuts the rest with an ellipsis where `elideMode` says.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color,
                Qt::TextElideMode elideMode = Qt::ElideRight, qreal minimumScale = 1.0, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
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

// A system symbol drawn in one colour at `size`, centred in a frame `frameWidth` wide.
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
