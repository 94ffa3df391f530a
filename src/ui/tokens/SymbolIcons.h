#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace pal {

// Views pass icons as symbol names ("checkmark", "chevron.down"). The kit draws its own set
// (one SVG per symbol, compiled into the program); symbols outside that set map through one table
// to a freedesktop icon name, looked up in the icon theme (Adwaita's symbolic icons when the
// desktop's own theme lacks one).
QString freedesktopIconName(const QString& symbol);

// The resource path of our own drawing of a symbol; empty when the kit does not draw it.
QString ownSymbolPath(const QString& symbol);

// The symbols the kit draws itself, sorted.
QStringList ownSymbols();

// Every symbol known either way, sorted.
QStringList knownSymbols();

// The icon of a symbol (ours, else the theme's); a null icon for a symbol the table does not know.
QIcon symbolIcon(const QString& symbol);

// The symbol drawn in one colour at `size` logical pixels, as the kit's views show icons.
// An empty pixmap when the symbol is unknown or the theme lacks it.
QPixmap tintedSymbol(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio);

}  // namespace pal
