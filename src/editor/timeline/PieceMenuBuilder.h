#pragma once
// The context menu of a timeline block as a platform menu: buttons, switches, check-marked choices,
// submenus and dividers, built afresh each time it opens. Choosing a check-marked choice that is
// already marked does nothing.

#include "editor/timeline/model/TimelinePieceMenu.h"

#include <vector>

class QMenu;

namespace pal::timeline {

void fillPieceMenu(QMenu& menu, const std::vector<PieceMenuEntry>& entries);

} // namespace pal::timeline
