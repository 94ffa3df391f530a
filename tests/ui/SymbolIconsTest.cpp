#include <gtest/gtest.h>

#include <QImage>
#include <QSvgRenderer>

#include "ui/tokens/SymbolIcons.h"

namespace pal {
namespace {

TEST(SymbolIcons, EverySymbolOfTheTableFindsAnIconInTheInstalledTheme)
{
    const QStringList symbols = knownSymbols();
    ASSERT_FALSE(symbols.isEmpty());
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_FALSE(symbolIcon(symbol).isNull());
        EXPECT_FALSE(tintedSymbol(symbol, 16, Qt::white, 1.0).isNull());
    }
}

TEST(SymbolIcons, AnUnknownSymbolGivesNoIcon)
{
    EXPECT_TRUE(freedesktopIconName("no.such.symbol").isEmpty());
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
    EXPECT_TRUE(tintedSymbol("no.such.symbol", 16, Qt::white, 1.0).isNull());
    EXPECT_TRUE(symbolIcon("").isNull());
}

TEST(SymbolIcons, TintedSymbolIsDrawnInTheGivenColourOnly)
{
    const QColor tint(200, 40, 90);
    const QImage image = tintedSymbol("checkmark", 32, tint, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.width(), 64);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255) {
                ++opaque;
                EXPECT_EQ(QColor(p).rgb(), tint.rgb());
            }
        }
    EXPECT_GT(opaque, 20);
}

// The symbols of the recorder, its compact bar and the navigation rail are ours, drawn for the kit.
TEST(SymbolIcons, TheRecorderAndRailSymbolsAreOurOwnDrawings)
{
    const char* const symbols[] = {
        "slider.horizontal.3", "record.circle", "square.grid.2x2", "gearshape",             // rail
        "display", "macwindow", "crop", "iphone", "square.dashed", "clock.arrow.circlepath", // sources, header
        "arrow.down.right.and.arrow.up.left", "arrow.up.left.and.arrow.down.right", "arrow.clockwise",
        "exclamationmark.triangle.fill", "waveform", "mic", "mic.fill", "keyboard", "video.fill", "camera",
        "app.badge", "pause.fill", "play.fill", "stop.fill", "flag.fill", "trash.fill", "pause.circle.fill",
        "checkmark.circle.fill", "rectangle.inset.filled",
    };
    for (const char* symbol : symbols) {
        SCOPED_TRACE(symbol);
        const QString path = ownSymbolPath(QString::fromLatin1(symbol));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QSvgRenderer(path).isValid());
        // One source per symbol: a drawing of ours is never also looked up in the theme.
        EXPECT_TRUE(freedesktopIconName(QString::fromLatin1(symbol)).isEmpty());
    }
    EXPECT_TRUE(ownSymbolPath("../symbols/display").isEmpty());
}

// Drawn from the vector at the device's pixel size: a 2x picture of 16 points is the same as a 1x
// picture of 32, not a 16-pixel picture scaled up; and the glyph has solid ink and clear ground.
TEST(SymbolIcons, OwnSymbolsAreRenderedAtTheDevicePixelSize)
{
    for (const QString& symbol : ownSymbols()) {
        SCOPED_TRACE(symbol.toStdString());
        const QImage twice = tintedSymbol(symbol, 16, Qt::white, 2.0).toImage();
        const QImage large = tintedSymbol(symbol, 32, Qt::white, 1.0).toImage();
        ASSERT_EQ(twice.size(), QSize(32, 32));
        EXPECT_EQ(twice.devicePixelRatio(), 2.0);
        EXPECT_EQ(twice.convertToFormat(QImage::Format_ARGB32), large.convertToFormat(QImage::Format_ARGB32));
        int solid = 0, clear = 0;
        for (int y = 0; y < large.height(); ++y)
            for (int x = 0; x < large.width(); ++x) {
                const int alpha = qAlpha(large.pixel(x, y));
                solid += alpha > 240;
                clear += alpha == 0;
            }
        EXPECT_GT(solid, 20);
        EXPECT_GT(clear, 32 * 32 / 4);
        EXPECT_EQ(symbolIcon(symbol).pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
    }
}

}  // namespace
}  // namespace pal
