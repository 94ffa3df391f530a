#include "editor/timeline/PieceMenuBuilder.h"

#include "ui/controls/MenuTitle.h"

#include <QAction>
#include <QMenu>

namespace pal::timeline {

void fillPieceMenu(QMenu& menu, const std::vector<PieceMenuEntry>& entries)
{
    for (const PieceMenuEntry& entry : entries) {
        const QString title = menuTitle(QString::fromStdString(entry.title));
        switch (entry.style) {
        case PieceMenuEntry::Style::divider:
            menu.addSeparator();
            break;
        case PieceMenuEntry::Style::submenu: {
            QMenu* sub = menu.addMenu(title);
            fillPieceMenu(*sub, entry.entries);
            break;
        }
        case PieceMenuEntry::Style::button:
        case PieceMenuEntry::Style::toggle:
        case PieceMenuEntry::Style::markable: {
            QAction* action = menu.addAction(title);
            if (entry.style != PieceMenuEntry::Style::button) {
                action->setCheckable(true);
                action->setChecked(entry.marked);
            }
            if (entry.choose)
                QObject::connect(action, &QAction::triggered, &menu, [choose = entry.choose] { choose(); });
            break;
        }
        }
    }
}

} // namespace pal::timeline
