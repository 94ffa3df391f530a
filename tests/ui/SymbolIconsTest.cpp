#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace pal
