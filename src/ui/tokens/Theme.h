#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QLinearGradient>

// The application's one dark look: colours, the accent gradient, the two length ladders,
// the standard animations and the kit's fonts. Views name the token of their role, not the
// one that happens to hold the same value.
namespace pal::Theme {

// Colour tokens: fixed sRGB values, built once on first use (thread-safe statics).
const QColor& accent();
const QColor& accentWash();
const QColor& accentSoft();
const QColor& accentHighlight();
const QColor& backdrop();
const QColor& surface();
const QColor& surfaceRaised();
const QColor& controlFill();
const QColor& hairline();
const QColor& hairlineStrong();
const QColor& textPrimary();
const QColor& textSecondary();
const QColor& textTertiary();
const QColor& windowBackground();
const QColor& success();
const QColor& danger();
// The danger red deepened for the fill of a destructive button, under white text.
const QColor& destructiveFill();
const QColor& trackClip();
const QColor& trackKeySound();
const QColor& trackCamera();
const QColor& trackZoom();
const QColor& trackOverlay();
const QColor& trackAudio();
const QColor& trackTyping();
const QColor& accentStroke();

// The accent gradient laid over `rect`, from its top-left to its bottom-right corner.
QLinearGradient accentGradient(const QRectF& rect);

// A colour token at another opacity (the token's own alpha is multiplied).
QColor withOpacity(const QColor& color, qreal opacity);

// The colour `amount` of the way from `from` to `to` (components and opacity alike), for
// animated changes between two tokens; the amount is held to 0...1.
QColor mixColors(const QColor& from, const QColor& to, qreal amount);

// Spacing ladder (logical pixels). There is no 16: the ladder goes 12, 20.
inline constexpr qreal spaceXS = 4;
inline constexpr qreal spaceS = 8;
inline constexpr qreal spaceM = 12;
inline constexpr qreal spaceL = 20;
inline constexpr qreal spaceXL = 32;

// Radius ladder; radiusPanel comes last and is not in order.
inline constexpr qreal radiusS = 10;
inline constexpr qreal radiusM = 14;
inline constexpr qreal radiusL = 20;
inline constexpr qreal radiusXL = 28;
inline constexpr qreal radiusXXL = 32;
inline constexpr qreal radiusPanel = 18;

struct MotionToken {
    int durationMs = 0;
    QEasingCurve easing;
};

// Press feedback and control changes: a spring of response 0.28 s, damping fraction 0.82.
const MotionToken& springSnappy();
// Hover and small state changes: ease in-out over 0.18 s.
const MotionToken& easeQuick();

// Inter stands in for the system font; it has no rounded cut, so `rounded` uses the same family.
enum class FontDesign { standard, rounded, monospaced };
QFont font(qreal size, QFont::Weight weight, FontDesign design = FontDesign::standard);

}  // namespace pal::Theme
