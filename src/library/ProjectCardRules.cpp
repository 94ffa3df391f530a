#include "library/ProjectCardRules.h"

#include "library/RelativeAge.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace pal {

CardClickAction cardClickAction(bool isSelectionMode, ProjectAvailability availability)
{
    if (isSelectionMode)
        return CardClickAction::toggleSelection;
    return availability == ProjectAvailability::unavailable ? CardClickAction::reveal : CardClickAction::open;
}

std::vector<CardMenuItem> cardMenuItems(bool isSelectionMode, ProjectAvailability availability)
{
    if (isSelectionMode)
        return {};
    std::vector<CardMenuItem> items;
    if (availability == ProjectAvailability::ready)
        items.push_back(CardMenuItem::open);
    items.insert(items.end(),
                 {CardMenuItem::rename, CardMenuItem::reveal, CardMenuItem::separator, CardMenuItem::moveToTrash});
    return items;
}

QString cardMenuTitle(CardMenuItem item)
{
    switch (item) {
    case CardMenuItem::open: return QStringLiteral("Open Project");
    case CardMenuItem::rename: return QStringLiteral("Rename\u2026");
    case CardMenuItem::reveal: return QStringLiteral("Show in File Manager");
    case CardMenuItem::separator: return {};
    case CardMenuItem::moveToTrash: return QStringLiteral("Move to Trash");
    }
    return {};
}

std::optional<RecoveryBadge> recoveryBadge(const ProjectSummary& summary)
{
    if (summary.recoveryInfo)
        return RecoveryBadge::recovered;
    if (summary.hasRecoveryManifest)
        return RecoveryBadge::couldNotRecover;
    return std::nullopt;
}

QString recoveryBadgeText(RecoveryBadge badge)
{
    return badge == RecoveryBadge::recovered ? QStringLiteral("Recovered") : QStringLiteral("Couldn't Recover");
}

CardFacts cardFacts(const ProjectSummary& summary, Timestamp now, const QLocale& locale)
{
    CardFacts facts;
    facts.badge = recoveryBadge(summary);
    facts.age = relativeAgeText(summary.modifiedAt, now, locale);
    if (summary.width && summary.height)
        facts.size = QStringLiteral("%1\u00D7%2").arg(*summary.width).arg(*summary.height);
    if (summary.duration)
        facts.duration = formatDuration(*summary.duration);
    return facts;
}

QString formatDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("00:00");
    // Beyond what a whole number of seconds holds, the largest one stands in.
    constexpr double largest = double(std::numeric_limits<long long>::max() / 2);
    const long long n = std::llround(std::min(seconds, largest));
    char text[48];
    if (n >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", n / 3600, (n / 60) % 60, n % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", n / 60, n % 60);
    return QString::fromLatin1(text);
}

QString cardToolTip(const ProjectSummary& summary)
{
    if (summary.availability == ProjectAvailability::unavailable)
        return QStringLiteral("This project is missing project.json or screen media");
    return QStringLiteral("Open %1").arg(summary.name);
}

} // namespace pal
