#include "editor/inspectors/look/LookLayout.h"

#include <QVBoxLayout>

namespace pal::looklayout {

QVBoxLayout* panelColumn(QWidget* panel)
{
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(panelSpacing);
    return column;
}

QWidget* stacked(std::initializer_list<QWidget*> children, int spacing, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* child : children)
        column->addWidget(child);
    return holder;
}

} // namespace pal::looklayout
