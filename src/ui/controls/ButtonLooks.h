#pragma once

namespace pal {

// How a button style reacts to being disabled and pressed.
struct ButtonStateLook {
    double disabledOpacity = 1.0;
    double pressedOpacity = 1.0;
    double pressedScale = 1.0;
};

// Disabled at half opacity: the white label keeps 3:1 on its dimmed tint.
inline constexpr ButtonStateLook primaryButtonLook{0.5, 0.85, 0.97};
inline constexpr ButtonStateLook secondaryButtonLook{0.4, 0.65, 1.0};
inline constexpr ButtonStateLook ghostIconButtonLook{0.35, 1.0, 1.0};
inline constexpr ButtonStateLook glassIconButtonLook{0.3, 0.6, 1.0};

// What a button shows for a state; `pressAmount` runs from 0 (released) to 1 (pressed) while
// the press animates, and may overshoot a little with a spring.
struct ButtonAppearance {
    double opacity = 1.0;
    double scale = 1.0;
};

ButtonAppearance buttonAppearance(const ButtonStateLook& look, bool enabled, double pressAmount);

// The primary button's tinted glow: its opacity is 0 when the button is disabled.
double primaryGlowOpacity(bool enabled);

}  // namespace pal
