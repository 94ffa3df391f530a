// The contrast check the galleries run over their pictures: it reads text as drawn by the kit, finds
// the boxes of painted and stock texts, and fails exactly below the limits.
#include "support/TextContrast.h"

#include "UiTestSupport.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pal {
namespace {

QImage textOn(const QColor& ground, const QColor& ink, int pixelSize, const QString& text = "Yesterday · 1920×1080")
{
    QImage picture(240, 40, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Theme::font(pixelSize, QFont::Normal));
    painter.setPen(ink);
    drawTextLine(painter, QRectF(8, 0, 224, 40), text, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight);
    return picture;
}

TEST(TextContrast, ReadsTheInkAndGroundOfKitTextAndAppliesTheLimitsBySizeAndState)
{
    struct Case {
        const char* name;
        QColor ground;
        int grey;
        int pixelSize;
        bool disabled;
        bool passes;
    };
    const QColor window = Theme::windowBackground();
    const QColor card = Theme::controlFill();
    const Case cases[] = {
        {"the old caption grey on the window (3.8:1)", window, 107, 11, false, false},
        {"the caption grey on the window", window, 128, 11, false, true},
        {"the caption grey on a card (3.4:1)", card, 128, 11, false, false},
        {"the secondary grey on a card", card, 158, 11, false, true},
        {"large text at 3.4:1", card, 128, 20, false, true},
        {"a disabled label at 3.4:1", card, 128, 11, true, true},
        {"a disabled label at 2.5:1", card, 107, 11, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = textOn(c.ground, QColor(c.grey, c.grey, c.grey), c.pixelSize);
        const test::ContrastReading reading = test::measureContrast(picture, picture.rect());
        EXPECT_NEAR(reading.ratio, test::contrastRatio(QColor(c.grey, c.grey, c.grey), c.ground), 0.15)
            << "the strokes reach the ink's colour";
        const test::TextBox box{"caption", picture.rect(), qreal(c.pixelSize), c.disabled};
        EXPECT_EQ(test::contrastFailures(picture, {box}).isEmpty(), c.passes);
    }
    EXPECT_NEAR(test::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST(TextContrast, FindsPaintedAndStockTextsWhereThePictureShowsThem)
{
    test::TextBoxCollector collector;
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Theme::windowBackground());
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 30, 20, 30);
    auto* painted = new ElidedLabel("Ready when you are", Theme::font(11, QFont::Normal), QColor(107, 107, 107));
    column->addWidget(painted);
    column->addWidget(makePlainLabel("Pick something to record", Theme::font(11, QFont::Normal), Theme::textSecondary(),
                                     nullptr));
    auto* off = makePlainLabel("Editor", Theme::font(11, QFont::Normal), Theme::textSecondary(), nullptr);
    off->setEnabled(false);
    column->addWidget(off);
    window.resize(300, 160);
    ASSERT_TRUE(test::showActive(window));

    const test::TextBoxCollector::Shot shot = collector.shoot(window);
    std::map<QString, test::TextBox> byName;
    for (const test::TextBox& box : shot.boxes)
        byName[box.name] = box;
    ASSERT_TRUE(byName.contains("Ready when you are"));
    ASSERT_TRUE(byName.contains("Pick something to record"));
    ASSERT_TRUE(byName.contains("Editor"));
    EXPECT_TRUE(byName["Editor"].disabled);
    EXPECT_EQ(byName["Ready when you are"].pixelSize, 11);
    const QRect placed = byName["Ready when you are"].pixels;
    EXPECT_TRUE(QRect(painted->mapTo(&window, QPoint(0, 0)), painted->size()).contains(placed)) << "inside its widget";

    const QStringList failures = test::contrastFailures(shot.picture, shot.boxes);
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures[0].startsWith("\"Ready when you are\"")) << failures[0].toStdString();
}

} // namespace
} // namespace pal
