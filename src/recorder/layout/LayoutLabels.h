#pragma once
// Plain text of the recorder's layouts: a label in one of the kit's fonts and colours.

#include <QColor>
#include <QFont>
#include <QLabel>

namespace pal {

inline void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

inline QLabel* layoutLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

} // namespace pal
