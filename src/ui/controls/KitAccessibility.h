#pragma once

namespace pal {

// Teaches assistive technology (screen readers) the kit's own painted controls: the slider as a
// slider with its range and value, the segmented control as a group of choices whose chosen one
// is checked, the glass menu as a menu button and the painted labels as text. Installed once;
// the controls call it when they are made, before anything they do reports to assistive
// technology (the first report fixes which interface a control keeps).
void installKitAccessibility();

}  // namespace pal
