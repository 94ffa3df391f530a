#pragma once
// What a menu shows of its titles. Qt takes "&x" in an action's text as a mnemonic (the "&" is not
// shown) and "&&" as one "&", so a title shows as written only when its text was escaped.

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

namespace pal::testing {

inline QString shownTitle(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" shows one "&"; "&x" shows "x"
        shown += text[i];
    }
    return shown;
}

inline QString shownTitle(const QAction& action) { return shownTitle(action.text()); }

// The titles as shown, depth first through the submenus; "---" for a divider.
inline QStringList shownTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? QStringLiteral("---") : shownTitle(*action));
        if (const QMenu* sub = action->menu())
            titles << shownTitles(*sub);
    }
    return titles;
}

} // namespace pal::testing
