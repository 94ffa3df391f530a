#pragma once
// What a project card shows and does, worked out from its summary: the click rule, the menu
// items, the facts line and the duration text. Pure functions, no widgets.

#include "library/ProjectSummary.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace pal {

enum class CardClickAction { toggleSelection, reveal, open };
// In selection mode a click toggles (unavailable projects too); else a broken package is shown
// in the file manager and a ready one opens.
CardClickAction cardClickAction(bool isSelectionMode, ProjectAvailability availability);

enum class CardMenuItem { open, rename, reveal, separator, moveToTrash };
// The actions menu and the context menu; "Open Project" only for a ready project, nothing at all
// in selection mode.
std::vector<CardMenuItem> cardMenuItems(bool isSelectionMode, ProjectAvailability availability);
QString cardMenuTitle(CardMenuItem item);

enum class RecoveryBadge { recovered, couldNotRecover };
std::optional<RecoveryBadge> recoveryBadge(const ProjectSummary& summary);
QString recoveryBadgeText(RecoveryBadge badge);

// The card's line of facts, each item present only when the summary has it.
struct CardFacts {
    std::optional<RecoveryBadge> badge;
    QString age;                 // "2 hours ago"
    std::optional<QString> size; // "1920×1080"
    std::optional<QString> duration;
};
CardFacts cardFacts(const ProjectSummary& summary, Timestamp now, const QLocale& locale = QLocale());

// "05:07", "1:02:03"; "00:00" for a negative or non-finite value. Whole seconds, halves away
// from zero.
QString formatDuration(double seconds);

// The pointer's tooltip over the card.
QString cardToolTip(const ProjectSummary& summary);

} // namespace pal
