#pragma once
// Setting a text overlay's text in its box: the font size it is shrunk to so that it fits, and
// drawing its runs wrapped and aligned in the box, the last line that fits cut with an ellipsis
// when text is left over. Exported frames and the preview lay text out through these, so both
// break lines at the same places.
//
// Lengths are pixels of the canvas being drawn (one point per pixel, overlayTextDotsPerInch);
// paint on an image made by overlayTextImage. Lines wrap at word boundaries, inside a word only
// when it is longer than the line; "\n" starts a new line; each line is as high as the font's
// line spacing, leading included. Safe to call from any thread.

#include "features/overlays/OverlayText.h"
#include "project/OverlayEffect.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

class QPainter;

namespace pal {

// Lines a text overlay's text may take when its size is fitted.
inline constexpr int overlayTextMaximumLines = 3;

struct OverlayFontChoice {
    std::optional<std::string> family;
    OverlayTextWeight weight = OverlayTextWeight::regular;

    QFont font(double size) const;
};

// Whether the text at the size wraps into at most maxLines lines of boxWidth whose height is at
// most boxHeight + 0.5.
bool textFits(std::string_view text, const OverlayFontChoice& font, double size, double boxWidth, double boxHeight,
              int maxLines);

// The size the text is drawn at when it starts at `size`: the size itself when it fits (or when
// the size, the box or the text is empty), else the largest size found by 12 halvings between
// max(size / 4, 1) and size at which it fits, else max(size / 4, 1). Results are kept in a shared
// cache by text, font, size and box.
double fittedFontSize(std::string_view text, const OverlayFontChoice& font, double size, double boxWidth,
                      double boxHeight, int maxLines = overlayTextMaximumLines);

// Height of the text laid out in lines of the width (a width of 0 or less does not wrap).
double textBlockHeight(std::string_view text, const QFont& font, double width);

// Draws the runs as one text in the rect: wrapped to its width, each line aligned within it, run
// by run in `color` with its alpha times the run's opacity (so hidden runs keep their place). Lines
// that end below the rect are left out, but the first line always shows; when text is left out,
// the last line shown ends in an ellipsis.
void drawTextRuns(QPainter& painter, const QRectF& rect, std::span<const OverlayTextSegment> runs, const QFont& font,
                  OverlayTextAlignment alignment, const QColor& color);
// The lines drawTextRuns shows in a rect of that size, as text.
std::vector<QString> shownTextLines(std::span<const OverlayTextSegment> runs, const QFont& font, QSizeF box);

} // namespace pal
