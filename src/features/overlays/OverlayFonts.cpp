#include "features/overlays/OverlayFonts.h"

#include "project/EnumRawValue.h"
#include "project/Graphemes.h"

#include <QCollator>
#include <QFontDatabase>
#include <QImage>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace pal {
namespace {

QFont::Weight qtWeight(OverlayTextWeight weight)
{
    switch (weight) {
    case OverlayTextWeight::regular: return QFont::Normal;
    case OverlayTextWeight::medium: return QFont::Medium;
    case OverlayTextWeight::semibold: return QFont::DemiBold;
    case OverlayTextWeight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

bool isBoldWeight(OverlayTextWeight weight)
{
    return weight == OverlayTextWeight::semibold || weight == OverlayTextWeight::bold;
}

QFont familyFont(const QString& family, QFont::Weight weight, double size)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

// An installed family of that name, letter case aside. Checked against the list itself: fontconfig
// would otherwise substitute some other family for any name.
std::optional<QString> installedFamily(const QString& name)
{
    for (const QString& family : QFontDatabase::families())
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    return std::nullopt;
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// A face named by its full name ("DejaVu Sans Bold") or its PostScript-style name ("DejaVuSans-Bold").
std::optional<QFont> namedFace(const QString& name, double size)
{
    for (const QString& family : QFontDatabase::families()) {
        for (const QString& style : QFontDatabase::styles(family)) {
            const bool fullName = name.compare(family + QLatin1Char(' ') + style, Qt::CaseInsensitive) == 0;
            const bool postScriptName =
                name.compare(withoutSpaces(family) + QLatin1Char('-') + withoutSpaces(style), Qt::CaseInsensitive) == 0;
            if (!fullName && !postScriptName)
                continue;
            QFont font(family);
            font.setStyleName(style);
            font.setWeight(QFont::Weight(QFontDatabase::weight(family, style)));
            font.setPointSizeF(size);
            return font;
        }
    }
    return std::nullopt;
}

QFont resolveFont(const std::optional<std::string>& family, OverlayTextWeight weight, double size)
{
    if (family && !family->empty()) {
        const QString name = QString::fromStdString(*family);
        // Qt picks the family's face nearest to the weight and emboldens one that has no bold face.
        if (const auto installed = installedFamily(name))
            return familyFont(*installed, qtWeight(weight), size);
        if (auto face = namedFace(name, size)) {
            if (isBoldWeight(weight)) {
                const bool italic = QFontDatabase::italic(face->family(), face->styleName());
                face->setStyleName(QString());
                face->setItalic(italic);
                face->setWeight(QFont::Bold);
            }
            return *face;
        }
    }
    return familyFont(QString::fromLatin1(overlaySystemFontFamily), qtWeight(weight), size);
}

} // namespace

bool isOverlayFontInstalled(const std::string& name)
{
    if (name.empty())
        return false;
    const QString family = QString::fromStdString(name);
    return installedFamily(family) || namedFace(family, 12);
}

namespace {

struct FontCache {
    std::mutex mutex;
    std::unordered_map<std::string, QFont> fonts;
};

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

constexpr std::array featuredFamilyNames{
    "SF Pro",  "SF Pro Rounded",  "SF Mono",     "New York", "Helvetica Neue", "Avenir Next",
    "Futura",  "Optima",          "Georgia",     "Times New Roman", "Baskerville", "Palatino",
    "Menlo",   "Courier New",     "Impact",      "Chalkboard SE",   "Marker Felt",
};

bool isFeaturedName(const QString& family)
{
    return std::any_of(featuredFamilyNames.begin(), featuredFamilyNames.end(),
                       [&](const char* name) { return family == QLatin1String(name); });
}

} // namespace

std::string overlayFontCacheKey(const std::optional<std::string>& family, OverlayTextWeight weight, double size)
{
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), size);
    std::string sizeText(buffer.data(), written.ptr);
    if (sizeText.find_first_of(".en") == std::string::npos)
        sizeText += ".0";
    return family.value_or(std::string()) + "|" + std::string(rawValue(weight)) + "|" + sizeText;
}

QFont overlayFont(const std::optional<std::string>& family, OverlayTextWeight weight, double size)
{
    // A size that is not a finite number cannot be drawn; it gets the smallest size.
    const double points = std::isfinite(size) ? std::max(size, 1.0) : 1.0;
    const std::string key = overlayFontCacheKey(family, weight, points);
    FontCache& cache = fontCache();
    {
        const std::lock_guard lock(cache.mutex);
        if (const auto found = cache.fonts.find(key); found != cache.fonts.end())
            return found->second;
    }
    const QFont font = resolveFont(family, weight, points);
    const std::lock_guard lock(cache.mutex);
    if (cache.fonts.size() >= std::size_t(overlayFontCacheLimit))
        cache.fonts.erase(cache.fonts.begin());
    return cache.fonts.try_emplace(key, font).first->second;
}

void setOverlayTextResolution(QImage& image)
{
    const int dotsPerMeter = int(std::lround(overlayTextDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
}

QImage overlayTextImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    setOverlayTextResolution(image);
    return image;
}

QFontMetricsF overlayFontMetrics(const QFont& font)
{
    static const QImage device = overlayTextImage(QSize(1, 1));
    return QFontMetricsF(font, &device);
}

QStringList sortedVisibleFamilies(const QStringList& families)
{
    QStringList visible;
    for (const QString& family : families)
        if (!family.startsWith(QLatin1Char('.')))
            visible.append(family);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(visible.begin(), visible.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return visible;
}

std::vector<FontFamilyGroup> groupFamiliesByLetter(const QStringList& sortedFamilies)
{
    std::vector<FontFamilyGroup> groups;
    for (const QString& family : sortedFamilies) {
        const QString letter = QString::fromStdString(firstGrapheme(family.toStdString())).toUpper();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const FontFamilyGroup& g) { return g.letter == letter; });
        if (group == groups.end())
            groups.push_back({letter, {family}});
        else
            group->families.append(family);
    }
    return groups;
}

const QStringList& installedFontFamilies()
{
    static const QStringList families = sortedVisibleFamilies(QFontDatabase::families());
    return families;
}

const QStringList& featuredFontFamilies()
{
    static const QStringList families = [] {
        QStringList featured;
        for (const char* name : featuredFamilyNames)
            if (installedFontFamilies().contains(QLatin1String(name)))
                featured.append(QLatin1String(name));
        return featured;
    }();
    return families;
}

const QStringList& otherFontFamilies()
{
    static const QStringList families = [] {
        QStringList others;
        for (const QString& family : installedFontFamilies())
            if (!isFeaturedName(family))
                others.append(family);
        return others;
    }();
    return families;
}

const std::vector<FontFamilyGroup>& fontFamilyGroups()
{
    static const std::vector<FontFamilyGroup> groups = groupFamiliesByLetter(otherFontFamilies());
    return groups;
}

} // namespace pal
