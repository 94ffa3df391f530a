#pragma once
// Titles of menus and actions made from text (names, edits, categories): Qt reads a single "&" in
// them as the mark of a mnemonic, so "Cuts & Trims" would show as "Cuts _Trims". Every such title
// goes through here.

#include <QString>

namespace pal {

inline QString menuTitle(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace pal
