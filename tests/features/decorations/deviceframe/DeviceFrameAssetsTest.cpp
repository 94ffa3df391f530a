#include "DeviceFrameFixtures.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace testing;
using enum DeviceOrientationMode;

DeviceFrameAsset asset(const std::string& directory)
{
    return {directory, {0.1, 0.2, 0.3, 0.5}, {100, 200}};
}

QRect pixelRect(const NormalizedRect& r, QSize size)
{
    return QRect(int(std::lround(r.x * size.width())), int(std::lround(r.y * size.height())),
                 int(std::lround(r.width * size.width())), int(std::lround(r.height * size.height())));
}

TEST(DeviceFrameAssetChoice, OwnPictureElseATurnedOne)
{
    const auto p = asset("up"), p2 = asset("both/p"), l2 = asset("both/l"), l3 = asset("side");
    // The first colour has no pictures of its own.
    const auto definition = definitionWith({colorWith("none", {}), colorWith("up", {{portrait, p}}),
                                            colorWith("both", {{portrait, p2}, {landscapeLeft, l2}}),
                                            colorWith("side", {{landscapeLeft, l3}})});
    struct Case {
        const char* color;
        DeviceOrientationMode orientation;
        DeviceFrameAsset expected;
        int turns;
    };
    const Case cases[] = {
        {"up", portrait, p, 0},          {"up", landscapeLeft, p, 1},     {"up", landscapeRight, p, -1},
        {"both", landscapeLeft, l2, 0},  {"both", landscapeRight, l2, 2}, {"both", portrait, p2, 0},
        {"side", portrait, l3, 0},       {"side", landscapeRight, l3, 2}, {"none", landscapeLeft, p, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvedAsset(definition, std::string(c.color), c.orientation), (ResolvedAsset{c.expected, c.turns}))
            << c.color << " " << int(c.orientation);

    const auto fallback = DeviceFrameCatalog::fallbackAsset();
    EXPECT_EQ(resolvedAsset(definitionWith({colorWith("a", {})}), std::nullopt, portrait), (ResolvedAsset{fallback, 0}));
    EXPECT_EQ(resolvedAsset(definitionWith({}), std::nullopt, landscapeLeft), (ResolvedAsset{fallback, 1}));
}

TEST(DeviceFrameAssetChoice, ScreenRectGrowsBySixPicturePixels)
{
    const auto& generic = DeviceFrameCatalog::genericDefinition();
    const NormalizedRect upright = screenRect(generic, std::nullopt, portrait);
    EXPECT_DOUBLE_EQ(upright.x, 194.0 / 1570);
    EXPECT_DOUBLE_EQ(upright.y, 194.0 / 2932);
    EXPECT_NEAR(upright.width, 1182.0 / 1570, 1e-15);
    EXPECT_NEAR(upright.height, 2544.0 / 2932, 1e-15);

    // Turned, the picture is 2932 wide: six pixels are 6/2932 across and 6/1570 down.
    const NormalizedRect turned = screenRect(generic, std::nullopt, landscapeLeft);
    EXPECT_NEAR(turned.x, 194.0 / 2932, 1e-15);
    EXPECT_NEAR(turned.y, 194.0 / 1570, 1e-15);
    EXPECT_NEAR(turned.width, 2544.0 / 2932, 1e-15);
    EXPECT_NEAR(turned.height, 1182.0 / 1570, 1e-15);

    // An opening at the picture's edge stays inside it.
    const DeviceFrameAsset edge{"edge", {0, 0.001, 1, 0.998}, {100, 100}};
    EXPECT_EQ(screenRect(definitionWith({colorWith("e", {{portrait, edge}})}), std::nullopt, portrait),
              (NormalizedRect{0, 0, 1, 1}));
}

TEST(DeviceFrameAssetChoice, RectanglesTurnWithTheirPicture)
{
    const NormalizedRect r{0.1, 0.2, 0.3, 0.5};
    struct Case {
        int turns;
        NormalizedRect expected;
    };
    const Case cases[] = {
        {0, r}, {4, r}, {1, {0.2, 0.6, 0.5, 0.3}}, {5, {0.2, 0.6, 0.5, 0.3}}, {2, {0.6, 0.3, 0.3, 0.5}},
        {-1, {0.3, 0.1, 0.5, 0.3}}, {3, {0.3, 0.1, 0.5, 0.3}}, {-2, {0.6, 0.3, 0.3, 0.5}},
    };
    for (const auto& c : cases) {
        const NormalizedRect t = rotatedRect(r, c.turns);
        EXPECT_NEAR(t.x, c.expected.x, 1e-15) << c.turns;
        EXPECT_NEAR(t.y, c.expected.y, 1e-15) << c.turns;
        EXPECT_NEAR(t.width, c.expected.width, 1e-15) << c.turns;
        EXPECT_NEAR(t.height, c.expected.height, 1e-15) << c.turns;
    }
}

// The turned picture's hole must be exactly where the turned rectangle says.
TEST(DeviceFrameImagesTest, TurnedPictureAndRectangleAgree)
{
    DeviceFrameFolder folder;
    const auto upright = folder.add("Phone/Off/Centre");
    const auto wide = folder.add("Phone/Off/Wide", {QSize(80, 40), QRect(50, 4, 24, 30)});
    DeviceFrameImages images(folder.root());
    const auto definition = definitionWith({colorWith("up", {{portrait, upright}}), colorWith("wide", {{landscapeLeft, wide}})});

    struct Case {
        const char* color;
        DeviceOrientationMode orientation;
        QSize size;
        const char* key;
    };
    const Case cases[] = {
        {"up", portrait, {40, 80}, "Phone/Off/Centre/frame.png#0"},
        {"up", landscapeLeft, {80, 40}, "Phone/Off/Centre/frame.png#1"},
        {"up", landscapeRight, {80, 40}, "Phone/Off/Centre/frame.png#-1"},
        {"wide", landscapeRight, {80, 40}, "Phone/Off/Wide/frame.png#2"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> color(c.color);
        const ResolvedAsset resolved = resolvedAsset(definition, color, c.orientation);
        EXPECT_EQ(DeviceFrameImages::cacheKey(resolved, DeviceFrameImageKind::frame), c.key);
        const auto frame = images.image(DeviceFrameImageKind::frame, definition, color, c.orientation);
        const auto mask = images.image(DeviceFrameImageKind::mask, definition, color, c.orientation);
        ASSERT_TRUE(frame && mask) << c.key;
        ASSERT_EQ(frame->size(), c.size) << c.key;
        ASSERT_EQ(mask->size(), c.size) << c.key;
        const QRect hole = pixelRect(rotatedRect(resolved.asset.screenRect, resolved.quarterTurns), c.size);
        int wrong = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const bool inHole = hole.contains(x, y);
                wrong += (qAlpha(frame->pixel(x, y)) == 0) != inHole;
                // The mask covers the hole and reaches four pixels beyond it, no further.
                const int dx = std::max({hole.left() - x, x - hole.right(), 0});
                const int dy = std::max({hole.top() - y, y - hole.bottom(), 0});
                const bool covered = dx * dx + dy * dy <= 16;
                wrong += (qAlpha(mask->pixel(x, y)) == 255) != covered;
            }
        }
        EXPECT_EQ(wrong, 0) << c.key;
    }
}

TEST(DeviceFrameImagesTest, MissingMaskIsLoggedEveryTimeAndLeavesTheFrame)
{
    DeviceFrameFolder folder;
    FrameFixture noMask;
    noMask.withMask = false;
    const auto a = folder.add("Apple iPhone/13/Midnight", noMask);
    DeviceFrameImages images(folder.root());
    const auto definition = definitionWith({colorWith("m", {{portrait, a}})});

    LogLines log;
    EXPECT_FALSE(images.image(DeviceFrameImageKind::mask, definition, std::nullopt, portrait));
    EXPECT_FALSE(images.image(DeviceFrameImageKind::mask, definition, std::nullopt, portrait));
    const auto first = images.image(DeviceFrameImageKind::frame, definition, std::nullopt, portrait);
    const auto second = images.image(DeviceFrameImageKind::frame, definition, std::nullopt, portrait);

    EXPECT_EQ(log.lines(), QStringList(2, "Missing device frame asset: Apple iPhone/13/Midnight/mask.png#0"));
    ASSERT_TRUE(first && second);
    // Decoded once: the second call shares the cached pixels.
    EXPECT_EQ(first->constBits(), second->constBits());
}

// The small picture of a menu: turned like the full one and within the size asked.
TEST(DeviceFrameImagesTest, SmallFramesAreTurnedAndScaledDown)
{
    DeviceFrameFolder folder;
    const auto upright = folder.add("Phone/Off/Centre");
    DeviceFrameImages images(folder.root());
    const auto definition = definitionWith({colorWith("up", {{portrait, upright}})});
    const auto small = images.smallFrame(definition, std::nullopt, portrait, 20);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(10, 20));
    const auto turned = images.smallFrame(definition, std::nullopt, landscapeLeft, 20);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), QSize(20, 10));
    const auto full = images.image(DeviceFrameImageKind::frame, definition, std::nullopt, portrait);
    ASSERT_TRUE(full);
    const QImage expected = full->scaled(10, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(qAlpha(small->pixel(5, 10)), qAlpha(expected.pixel(5, 10))) << "the hole stays a hole";
    EXPECT_EQ(qAlpha(small->pixel(0, 0)), qAlpha(expected.pixel(0, 0)));
    EXPECT_FALSE(DeviceFrameImages({}).smallFrame(definition, std::nullopt, portrait, 20));
}

TEST(DeviceFrameImagesTest, NamesOutsideTheFolderFindNothing)
{
    DeviceFrameFolder folder;
    folder.add("inside");
    DeviceFrameImages images(folder.root() / "inside");
    const DeviceFrameAsset escaping{"../inside", {0, 0, 1, 1}, {40, 80}};
    const auto definition = definitionWith({colorWith("x", {{portrait, escaping}})});
    EXPECT_FALSE(images.image(DeviceFrameImageKind::frame, definition, std::nullopt, portrait));
    EXPECT_FALSE(DeviceFrameImages({}).image(DeviceFrameImageKind::frame, definition, std::nullopt, portrait));
}

// The shipped fallback picture turned for a landscape device: its hole lies over the turned opening.
TEST(ShippedDeviceFrames, FallbackPictureTurnsWithItsOpening)
{
    const auto& generic = DeviceFrameCatalog::genericDefinition();
    const auto frame = DeviceFrameImages::shared().image(DeviceFrameImageKind::frame, generic, std::nullopt, landscapeLeft);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), QSize(2932, 1570));
    const ResolvedAsset resolved = resolvedAsset(generic, std::nullopt, landscapeLeft);
    const QRect hole = pixelRect(rotatedRect(resolved.asset.screenRect, resolved.quarterTurns), frame->size());
    EXPECT_EQ(hole, QRect(200, 200, 2532, 1170));
    const auto alphaAt = [&](int x, int y) { return qAlpha(frame->pixel(x, y)); };
    EXPECT_EQ(alphaAt(hole.center().x(), hole.center().y()), 0);
    // Along each edge, a quarter and three quarters of the way: open just inside, glass just outside.
    for (const double along : {0.25, 0.75}) {
        const int x = hole.left() + int(along * hole.width());
        const int y = hole.top() + int(along * hole.height());
        EXPECT_EQ(alphaAt(x, hole.top() + 2), 0) << along;
        EXPECT_EQ(alphaAt(x, hole.top() - 3), 255) << along;
        EXPECT_EQ(alphaAt(x, hole.bottom() - 2), 0) << along;
        EXPECT_EQ(alphaAt(x, hole.bottom() + 3), 255) << along;
        EXPECT_EQ(alphaAt(hole.left() + 2, y), 0) << along;
        EXPECT_EQ(alphaAt(hole.left() - 3, y), 255) << along;
        EXPECT_EQ(alphaAt(hole.right() - 2, y), 0) << along;
        EXPECT_EQ(alphaAt(hole.right() + 3, y), 255) << along;
    }
}

} // namespace
} // namespace pal
