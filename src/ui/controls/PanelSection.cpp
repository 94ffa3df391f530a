#include "ui/controls/PanelSection.h"

#include "ui/controls/MicroLabel.h"
#include "ui/controls/OptionPickers.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>

namespace pal {
namespace {
constexpr qreal headingSize = 10;

// The heading names the choice it heads ("Frame Rate") for screen readers, where the choice has
// no name of its own: its options alone ("30 fps", "60 fps") don't say what is being chosen.
void nameChoices(QWidget& content, const QString& title)
{
    QList<QWidget*> widgets = content.findChildren<QWidget*>();
    widgets.prepend(&content);
    for (QWidget* widget : widgets)
        if ((qobject_cast<SegmentedGlass*>(widget) || qobject_cast<OptionTileGrid*>(widget))
            && widget->accessibleName().isEmpty())
            widget->setAccessibleName(title);
}

}  // namespace

PanelSection::PanelSection(const QString& title, QWidget* content, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Theme::spaceM));

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(static_cast<int>(Theme::spaceS));
    heading->addWidget(new MicroLabel(title, headingSize, Theme::textTertiary(), this));
    heading->addStretch(1);
    if (accessory)
        heading->addWidget(accessory);
    column->addLayout(heading);
    if (content) {
        nameChoices(*content, title);
        column->addWidget(content);
    }
}

}  // namespace pal
