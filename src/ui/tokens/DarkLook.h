#pragma once

#include <QPalette>

class QApplication;

namespace pal {

// The application's one dark look for the stock widgets (menus, labels, text fields, scroll
// areas, dialogs), built from the design tokens so they sit with the kit's own controls instead
// of following the desktop's light palette.
QPalette darkPalette();

// Applies the dark look to the whole application: the Fusion style (which draws from the
// palette on every desktop), darkPalette() and the kit's text font. Called once at start,
// before the first window is shown.
void applyDarkLook(QApplication& application);

}  // namespace pal
