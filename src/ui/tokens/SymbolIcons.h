#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace pal {

// Views pass icons as symbol names ("checkmark", "chevron.down"); one table maps each to a
// freedesktop icon name, looked up in the icon theme (Adwaita's symbolic icons when the
// desktop's own theme lacks one).
QString freedesktopIconName(const QString& symbol);

// Every symbol the table knows, in its order.
QStringList knownSymbols();

// The theme icon for a symbol; a null icon for a symbol the table does not know.
QIcon symbolIcon(const QString& symbol);

// The symbol drawn in one colour at `size` logical pixels, as the kit's views show icons.
// An empty pixmap when the symbol is unknown or the theme lacks it.
QPixmap tintedSymbol(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio);

}  // namespace pal
