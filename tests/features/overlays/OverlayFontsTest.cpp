#include "features/overlays/OverlayFonts.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace pal {
namespace {

const QString systemFamily = QString::fromLatin1(overlaySystemFontFamily);

// The face that draws: family and style name as matched, not as asked.
struct Resolved {
    QString family;
    QString style;
};

Resolved resolved(const std::optional<std::string>& family, OverlayTextWeight weight, double size = 24)
{
    const QFontInfo info(overlayFont(family, weight, size));
    return {info.family(), info.styleName()};
}

TEST(OverlayFont, CacheKeyWritesTheShortestRoundTripSize)
{
    EXPECT_EQ(overlayFontCacheKey(std::nullopt, OverlayTextWeight::bold, 1), "|bold|1.0");
    EXPECT_EQ(overlayFontCacheKey(std::string("Inter"), OverlayTextWeight::regular, 40), "Inter|regular|40.0");
    EXPECT_EQ(overlayFontCacheKey(std::string(""), OverlayTextWeight::semibold, 12.5), "|semibold|12.5");
    EXPECT_EQ(overlayFontCacheKey(std::nullopt, OverlayTextWeight::medium, 0.1 + 0.2), "|medium|0.30000000000000004");
}

TEST(OverlayFont, NoFamilyIsTheSystemFontAtLeastOnePointBig)
{
    const QFont font = overlayFont(std::nullopt, OverlayTextWeight::bold, 0.5);
    EXPECT_EQ(font.pointSizeF(), 1);
    EXPECT_EQ(QFontInfo(font).family(), systemFamily);
    EXPECT_EQ(QFontInfo(font).styleName(), "Bold");
    EXPECT_EQ(overlayFont(std::nullopt, OverlayTextWeight::bold, 0.5), font);
    EXPECT_EQ(overlayFont(std::string(), OverlayTextWeight::bold, 1), font);
    EXPECT_EQ(overlayFont(std::nullopt, OverlayTextWeight::regular, std::numeric_limits<double>::quiet_NaN()).pointSizeF(), 1);
    EXPECT_EQ(overlayFont(std::nullopt, OverlayTextWeight::regular, std::numeric_limits<double>::infinity()).pointSizeF(), 1);
    EXPECT_EQ(overlayFont(std::nullopt, OverlayTextWeight::regular, 37.4).pointSizeF(), 37.4);
}

TEST(OverlayFont, FamilyFaceNameOrSystemFontByWeight)
{
    using W = OverlayTextWeight;
    struct Case {
        std::optional<std::string> family;
        OverlayTextWeight weight;
        QString expectedFamily;
        QString expectedStyle;
    };
    const Case cases[] = {
        {std::nullopt, W::regular, systemFamily, "Regular"},
        {std::nullopt, W::medium, systemFamily, "Medium"},
        {std::nullopt, W::semibold, systemFamily, "Semi Bold"},
        {"Inter Display", W::semibold, "Inter Display", "Semi Bold"},
        {"inter display", W::regular, "Inter Display", "Regular"},
        // A family with a single face draws that face for every weight but bold.
        {"Inter Display Thin", W::medium, "Inter Display Thin", "Thin"},
        // Not a family, but the name of one face: that face, made bold for semibold and bold.
        {"Inter-Light", W::regular, systemFamily, "Light"},
        {"Inter-Light", W::medium, systemFamily, "Light"},
        {"Inter-Light", W::semibold, systemFamily, "Bold"},
        {"InterDisplay-Thin", W::bold, "Inter Display", "Bold"},
        // Unknown: the system font of the asked weight, never a fontconfig substitute.
        {"No Such Family 7", W::regular, systemFamily, "Regular"},
        {"No Such Family 7", W::medium, systemFamily, "Medium"},
        {"No Such Family 7", W::semibold, systemFamily, "Semi Bold"},
        {"No Such Family 7", W::bold, systemFamily, "Bold"},
    };
    for (const auto& c : cases) {
        const Resolved r = resolved(c.family, c.weight);
        EXPECT_EQ(r.family, c.expectedFamily) << c.family.value_or("(none)") << " " << rawValue(c.weight);
        EXPECT_EQ(r.style, c.expectedStyle) << c.family.value_or("(none)") << " " << rawValue(c.weight);
    }
}

TEST(OverlayFont, MetricsArePointsPerPixel)
{
    const QFont font = overlayFont(std::nullopt, OverlayTextWeight::regular, 100);
    // At one point per pixel the em box of a 100-point font is about 100 pixels high.
    EXPECT_NEAR(overlayFontMetrics(font).ascent() + overlayFontMetrics(font).descent(), 121, 10);
}

TEST(OverlayFontFamilies, SortedWithoutHiddenAndGroupedByLetter)
{
    const QStringList sorted = sortedVisibleFamilies({"beta", ".Hidden", "Alpha", "alpha2", "Gamma", "apple"});
    EXPECT_EQ(sorted, (QStringList{"Alpha", "alpha2", "apple", "beta", "Gamma"}));

    const std::vector<FontFamilyGroup> groups = groupFamiliesByLetter({"apple", "Banana", "avocado", "\u00E9clair"});
    const std::vector<FontFamilyGroup> expected{
        {"A", {"apple", "avocado"}}, {"B", {"Banana"}}, {"\u00C9", {"\u00E9clair"}}};
    EXPECT_EQ(groups, expected);
}

TEST(OverlayFontFamilies, InstalledListsSplitIntoFeaturedAndOthers)
{
    const QStringList& installed = installedFontFamilies();
    EXPECT_TRUE(installed.contains(systemFamily));
    EXPECT_EQ(installed, sortedVisibleFamilies(installed));
    for (const QString& family : featuredFontFamilies())
        EXPECT_FALSE(otherFontFamilies().contains(family)) << family.toStdString();
    EXPECT_EQ(featuredFontFamilies().size() + otherFontFamilies().size(), installed.size());
    QStringList grouped;
    for (const auto& group : fontFamilyGroups())
        grouped += group.families;
    QStringList others = otherFontFamilies();
    std::sort(grouped.begin(), grouped.end());
    std::sort(others.begin(), others.end());
    EXPECT_EQ(grouped, others);
}

} // namespace
} // namespace pal
