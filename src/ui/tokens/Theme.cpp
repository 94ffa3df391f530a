#include "ui/tokens/Theme.h"

#include <algorithm>

namespace pal::Theme {
namespace {

QColor rgb(float red, float green, float blue)
{
    return QColor::fromRgbF(red, green, blue, 1.0f);
}

QColor white(float level, float opacity = 1.0f)
{
    return QColor::fromRgbF(level, level, level, opacity);
}

}  // namespace

// clang-format off
const QColor& accent()           { static const QColor c = rgb(0.388f, 0.216f, 0.976f); return c; }
const QColor& accentWash()       { static const QColor c = withOpacity(accent(), 0.18); return c; }
const QColor& accentSoft()       { static const QColor c = rgb(0.702f, 0.616f, 0.988f); return c; }
const QColor& accentHighlight()  { static const QColor c = accentSoft(); return c; }
const QColor& backdrop()         { static const QColor c = rgb(0.0f, 0.008f, 0.012f); return c; }
const QColor& surface()          { static const QColor c = rgb(0.059f, 0.063f, 0.075f); return c; }
const QColor& surfaceRaised()    { static const QColor c = rgb(0.18f, 0.188f, 0.204f); return c; }
const QColor& controlFill()      { static const QColor c = rgb(0.18f, 0.188f, 0.204f); return c; }
const QColor& hairline()         { static const QColor c = white(1.0f, 0.08f); return c; }
const QColor& hairlineStrong()   { static const QColor c = white(1.0f, 0.14f); return c; }
const QColor& textPrimary()      { static const QColor c = white(0.96f); return c; }
const QColor& textSecondary()    { static const QColor c = white(0.62f); return c; }
// 0.5 rather than a fainter grey: captions stay at 4.5:1 or more on the window and the glass panels.
const QColor& textTertiary()     { static const QColor c = white(0.5f); return c; }
const QColor& windowBackground() { static const QColor c = rgb(0.02f, 0.02f, 0.031f); return c; }
const QColor& success()          { static const QColor c = rgb(0.31f, 0.85f, 0.55f); return c; }
const QColor& danger()           { static const QColor c = rgb(1.0f, 0.36f, 0.42f); return c; }
const QColor& destructiveFill()  { static const QColor c = rgb(0.8f, 0.16f, 0.24f); return c; }
const QColor& trackClip()        { static const QColor c = rgb(0.384f, 0.216f, 0.969f); return c; }
const QColor& trackKeySound()    { static const QColor c = rgb(0.788f, 0.635f, 0.42f); return c; }
const QColor& trackCamera()      { static const QColor c = rgb(0.0f, 0.839f, 0.561f); return c; }
const QColor& trackZoom()        { static const QColor c = rgb(1.0f, 0.49f, 0.325f); return c; }
const QColor& trackOverlay()     { static const QColor c = rgb(1.0f, 0.102f, 0.506f); return c; }
const QColor& trackAudio()       { static const QColor c = rgb(0.0f, 0.545f, 1.0f); return c; }
const QColor& trackTyping()      { static const QColor c = rgb(0.945f, 0.635f, 0.16f); return c; }
const QColor& accentStroke()     { static const QColor c = accent(); return c; }
// clang-format on

QLinearGradient accentGradient(const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, accentHighlight());
    gradient.setColorAt(1.0, accent());
    return gradient;
}

QColor withOpacity(const QColor& color, qreal opacity)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return result;
}

QColor mixColors(const QColor& from, const QColor& to, qreal amount)
{
    const float t = static_cast<float>(std::clamp(amount, 0.0, 1.0));
    const auto lerp = [t](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QFont font(qreal size, QFont::Weight weight, FontDesign design)
{
    QFont result(design == FontDesign::monospaced ? QStringLiteral("DejaVu Sans Mono")
                                                  : QStringLiteral("Inter"));
    if (design == FontDesign::monospaced)
        result.setStyleHint(QFont::Monospace);
    // Sizes are logical pixels, like every other length of the kit.
    result.setPixelSize(qMax(1, qRound(size)));
    result.setWeight(weight);
    return result;
}

}  // namespace pal::Theme
