#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

#include "UiTestSupport.h"
#include "support/TextContrast.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

// Applies the dark look for one test and puts the application's look back afterwards.
class DarkLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        palette_ = QApplication::palette();
        font_ = QApplication::font();
        styleName_ = QApplication::style()->name();
        applyDarkLook(*qApp);
    }
    void TearDown() override
    {
        QApplication::setStyle(styleName_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

private:
    QPalette palette_;
    QFont font_;
    QString styleName_;
};

struct Lightness {
    double mean = 0;
    int brightest = 0;
};

Lightness lightnessOf(const QImage& image)
{
    Lightness result;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            sum += l;
            result.brightest = std::max(result.brightest, l);
        }
    result.mean = sum / (double(image.width()) * image.height());
    return result;
}

TEST_F(DarkLookTest, StockWidgetsAreDarkWithLightTextLikeTheKit)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        bool hasText;
    };
    const Case cases[] = {
        {"menu",
         [] {
             auto* menu = new QMenu;
             menu->addAction("High");
             menu->addAction("Medium");
             menu->addAction("Low")->setEnabled(false);
             return menu;
         },
         true},
        {"dialog with a label and a text field",
         [] {
             auto* dialog = new QDialog;
             auto* column = new QVBoxLayout(dialog);
             column->addWidget(new QLabel("Name of the recording"));
             column->addWidget(new QLineEdit("Recording 12"));
             return dialog;
         },
         true},
        {"scroll area", [] { return new QScrollArea; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(widget->sizeHint().expandedTo(QSize(160, 60)));
        const Lightness seen = lightnessOf(widget->grab().toImage());
        EXPECT_LT(seen.mean, 60) << "dark, as the kit's surfaces are";
        if (c.hasText) {
            EXPECT_GT(seen.brightest, 200) << "with light text";
        }
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::windowBackground());
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accent()) << "selection is the accent";
}

TEST_F(DarkLookTest, TooltipsAreDarkWithLightText)
{
    QWidget owner;
    owner.resize(240, 120);
    ASSERT_TRUE(test::showActive(owner));
    QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), "Open Compact Recorder", &owner);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->inherits("QTipLabel") && window->isVisible())
                    tip = window;
            return tip != nullptr;
        },
        5000));
    const QImage picture = tip->grab().toImage();
    const test::ContrastReading seen = test::measureContrast(picture, picture.rect());
    EXPECT_LT(seen.ground.lightness(), 70) << "a dark box, as the application around it";
    EXPECT_GT(seen.ink.lightness(), 200) << "with light text";
    EXPECT_GE(seen.ratio, 4.5);
    QToolTip::hideText();
}

}  // namespace
}  // namespace pal
