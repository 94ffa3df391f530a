#include "ui/controls/PanelSection.h"

#include "ui/controls/MicroLabel.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>

namespace pal {
namespace {
constexpr qreal headingSize = 10;
}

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
    if (content)
        column->addWidget(content);
}

}  // namespace pal
