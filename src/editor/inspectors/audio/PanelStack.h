#pragma once
// The vertical stacks the Audio and Keyboard tabs are laid out in.

#include <QVBoxLayout>
#include <QWidget>

namespace pal {

// A column without margins, `spacing` points between its children.
inline QWidget* panelStack(int spacing, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

inline void addToStack(QWidget* stack, QWidget* child) { stack->layout()->addWidget(child); }

} // namespace pal
