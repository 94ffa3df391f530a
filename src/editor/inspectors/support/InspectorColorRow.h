#pragma once
// The colour row of the inspectors: a label and, at the trailing end, a colour well that allows
// opacity, bound to a stored colour. The well opens the colour picker; every colour the picker
// shows is written at once, and Cancel writes back the colour the well had when it opened.

#include "editor/inspectors/support/DocumentBinding.h"
#include "project/ColorComponents.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QColorDialog>

namespace pal {

// Whether the picker of a well offers an opacity channel. A colour without one ("Background" of a
// text box, whose opacity has a slider of its own) is picked opaque.
enum class ColorWellOpacity { shown, hidden };

// A swatch of the colour over a checkerboard, so that its opacity shows. A click opens the picker
// (with an opacity channel); `colorEdited` reports each colour the user picks. `setColor` shows
// the caller's colour without a report.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The picker while it is open; null otherwise.
    QColorDialog* picker() const { return m_picker; }
    void openPicker();
    void setOpacityChoice(ColorWellOpacity choice) { m_opacity = choice; }
    ColorWellOpacity opacityChoice() const { return m_opacity; }

    QSize sizeHint() const override;

signals:
    void colorEdited(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(const QColor& color);

    QColor m_color;
    QPointer<QColorDialog> m_picker;
    ColorWellOpacity m_opacity = ColorWellOpacity::shown;
};

// A row titled `title` whose well shows and writes `binding`.
QWidget* inspectorColorRow(const QString& title, DocumentBinding<ColorComponents> binding, QWidget* parent = nullptr,
                           ColorWellOpacity opacity = ColorWellOpacity::shown);

} // namespace pal
