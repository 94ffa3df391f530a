#pragma once
// The small pictures an output frame draws for the pointer, its click rings and the shortcut badge.
//
// The cursor is the project's vector style when it has one (the glyph drawn twice its size across,
// its hotspot at the centre), otherwise the desktop cursor shape in the project's colours, and at
// the last a round dot; every picture has a soft black shadow. Sizes are canvas pixels.

#include "features/zoomcursor/cursor/ClickEffects.h"
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"
#include "project/ColorComponents.h"
#include "project/CursorEvent.h"
#include "project/CursorSettings.h"
#include "project/KeyboardOverlaySettings.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace pal {

struct CursorPicture {
    QImage image;    // premultiplied; null when nothing could be drawn
    QPointF hotspot; // pixels from the image's top left: the point placed on the pointer
};

class CursorPictures {
public:
    // Echo copies of a blurred cursor at or below this opacity are left out.
    static constexpr double hiddenEchoOpacity = 0.001;

    // The settings and glyphs must outlive the maker.
    CursorPictures(const CursorSettings& settings, const CursorGlyphLibrary& glyphs);

    // The pointer `size` pixels high in the settings' style. Given the canvas point the hotspot is
    // to be drawn at, a vector glyph is shifted by less than a pixel inside its picture so that the
    // picture's corner (that point minus the hotspot) falls on whole pixels and the picture is
    // copied, not resampled; its hotspot says where the shift put it.
    CursorPicture cursorImage(CursorType type, double size, std::optional<QPointF> hotspotAt = std::nullopt) const;
    // The desktop shape in the settings' colours and border, or the dot when there is none.
    CursorPicture systemCursorImage(CursorType type, double size) const;
    // A filled circle `size` across inside a ring `borderWidth` wide, hotspot at its centre.
    static CursorPicture dotCursorImage(double size, const ColorComponents& fill, const ColorComponents& border,
                                        double borderWidth);

private:
    const CursorSettings& m_settings;
    const CursorGlyphLibrary& m_glyphs;
};

// A cursor smeared along its motion, and the faint copy behind it (offset in canvas pixels, y
// down; none when its opacity is too small to count).
struct MotionBlurredCursor {
    CursorPicture blurred;
    std::optional<QPointF> echoOffset;
    double echoOpacity = 0;
};

// The picture unchanged when the effect has no radius; the blur spreads past the picture's edges.
MotionBlurredCursor applyCursorMotionBlur(const CursorPicture& cursor, const ZoomMotionBlurEffect& effect);

// One ring of a click effect, centred on the point; `scale` turns its points into pixels. Rings
// whose size is not a usable number are skipped.
void drawClickRing(QPainter& painter, QPointF centre, const ClickEffectRing& ring, double scale);

// The shortcut badge: a dark capsule with the label in white, centred horizontally, its bottom
// 28 points above the canvas's bottom edge. Nothing for an empty badge.
struct KeyboardBadge {
    QString label;
    QRectF capsule;   // canvas pixels
    double fontSize = 0;
    QPointF textOrigin; // top left of the label's line
    double outlineInset = 0;

    static std::optional<KeyboardBadge> layout(const QString& label, const KeyboardOverlaySettings& settings,
                                               double scale, QSizeF canvas);
    void draw(QPainter& painter) const;
};

} // namespace pal
