#pragma once
// Fonts of text overlays and of the shortcut badge, and the font families offered for overlays.
//
// Sizes are points of the canvas being drawn, one point per pixel: paint on a device of
// overlayTextDotsPerInch (QImage::setDotsPerMeterX/Y) and measure with overlayFontMetrics.

#include "project/OverlayEffect.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace pal {

// Stands in for the system font, so that exports look the same on every desktop.
inline constexpr const char* overlaySystemFontFamily = "Inter";
inline constexpr double overlayTextDotsPerInch = 72;
inline constexpr int overlayFontCacheLimit = 64;

// The font of a family (absent or empty: the system font), weight and size (at least 1). A family
// that is not installed is tried as the name of one face ("Inter Light", "DejaVuSans-Bold"), made
// bold for semibold and bold; when neither is found, the system font of that weight. Cached; safe
// from any thread.
QFont overlayFont(const std::optional<std::string>& family, OverlayTextWeight weight, double size);
// Whether a stored family name draws in its own font: an installed family of that name, or the full
// or PostScript-style name of an installed face. Asks the font database each time, so a family
// installed while the program runs counts at once.
bool isOverlayFontInstalled(const std::string& name);
// The cache key: family, weight and size as the shortest text that reads back the same, e.g.
// "|bold|1.0".
std::string overlayFontCacheKey(const std::optional<std::string>& family, OverlayTextWeight weight, double size);
// Metrics at overlayTextDotsPerInch, whatever the screen.
QFontMetricsF overlayFontMetrics(const QFont& font);
// A transparent image at overlayTextDotsPerInch, for painting and laying out overlay text.
QImage overlayTextImage(QSize size);
// Gives an image overlayTextDotsPerInch, so that text painted on it has one point per pixel.
void setOverlayTextResolution(QImage& image);

struct FontFamilyGroup {
    QString letter;
    QStringList families;

    bool operator==(const FontFamilyGroup&) const = default;
};

// Installed families without hidden ones (leading "."), sorted case-insensitively. The lists are
// made once and not refreshed while the program runs.
const QStringList& installedFontFamilies();
// The families of a fixed list of well-known ones that are installed, in that list's order.
const QStringList& featuredFontFamilies();
// The installed families that are not in the fixed list.
const QStringList& otherFontFamilies();
// otherFontFamilies by their upper-cased first character, groups in order of first appearance.
const std::vector<FontFamilyGroup>& fontFamilyGroups();

// The pure parts of the lists above, for any list of names.
QStringList sortedVisibleFamilies(const QStringList& families);
std::vector<FontFamilyGroup> groupFamiliesByLetter(const QStringList& sortedFamilies);

} // namespace pal
