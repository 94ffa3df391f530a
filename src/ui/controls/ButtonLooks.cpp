#include "ui/controls/ButtonLooks.h"

namespace pal {

ButtonAppearance buttonAppearance(const ButtonStateLook& look, bool enabled, double pressAmount)
{
    ButtonAppearance appearance;
    appearance.opacity = enabled ? 1.0 + (look.pressedOpacity - 1.0) * pressAmount : look.disabledOpacity;
    // The scale follows the press alone, enabled or not.
    appearance.scale = 1.0 + (look.pressedScale - 1.0) * pressAmount;
    return appearance;
}

double primaryGlowOpacity(bool enabled)
{
    return enabled ? 0.45 : 0.0;
}

}  // namespace pal
