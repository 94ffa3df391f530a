#include "appstate/NavigationRail.h"

#include "ui/surfaces/AppMark.h"
#include "ui/tokens/Theme.h"
#include "support/TextContrast.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace pal::navigation_rail_test {
namespace {

TEST(NavigationRail, MetricsFollowTheContentSize)
{
    struct Case {
        QSizeF size;
        RailMetrics expected;
    };
    const Case cases[] = {
        // width, mark, mark top, mark bottom, button, spacing, bottom
        {{1279, 900}, {76, 36, 62, 32, 60, 12, 20}},
        {{1280, 859}, {96, 44, 50, 20, 60, 8, 20}},
        {{1280, 860}, {96, 44, 62, 32, 72, 12, 20}},
        {{1600, 1000}, {96, 44, 62, 32, 72, 12, 20}},
        {{1279, 859}, {76, 36, 50, 20, 60, 8, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height());
        EXPECT_EQ(RailMetrics::forContentSize(c.size), c.expected);
        EXPECT_EQ(NavigationRail::metrics(ShellMetrics{c.size}), c.expected);
    }
    // 36 + 50 + 20 + 4 x 60 + 2 x 8 + 20
    EXPECT_EQ(RailMetrics::forContentSize({1279, 859}).neededHeight(), 382);
}

TEST(NavigationRail, ResizesItsPartsWhenTheWindowShrinks)
{
    NavigationRail rail(RailDestination::record, true);
    rail.resize(rail.sizeHint().width(), 900);
    EXPECT_EQ(rail.width(), 96);
    EXPECT_EQ(rail.button(RailDestination::record)->width(), 72);
    rail.setShellMetrics(ShellMetrics{{1100, 700}});
    rail.resize(rail.width(), 700);
    EXPECT_EQ(rail.width(), 76);
    EXPECT_EQ(rail.mark()->width(), 36);
    for (const RailDestination destination : allRailDestinations)
        EXPECT_EQ(rail.button(destination)->size(), QSize(60, 60));
    EXPECT_EQ(rail.minimumHeight(), 382);
}

TEST(NavigationRail, ChoosingADestinationReportsItAndTheEditorNeedsAProject)
{
    NavigationRail rail(RailDestination::record, false);
    rail.resize(96, 900);
    rail.show();
    QSignalSpy chosen(&rail, &NavigationRail::selected);

    RailButton* editor = rail.button(RailDestination::editor);
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(editor->toolTip(), "Open a project to use Editor");
    // Dimmed below the idle grey, yet still readable on the window (3:1 for a disabled label).
    const QColor dimmed = editor->labelColor();
    EXPECT_LT(dimmed.alphaF(), 1.0);
    const QColor onWindow = Theme::mixColors(Theme::windowBackground(), QColor(dimmed.red(), dimmed.green(), dimmed.blue()),
                                             dimmed.alphaF());
    EXPECT_GE(test::contrastRatio(onWindow, Theme::windowBackground()), 3.0);
    EXPECT_LT(test::contrastRatio(onWindow, Theme::windowBackground()),
              test::contrastRatio(rail.button(RailDestination::projects)->labelColor(), Theme::windowBackground()));
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 0);

    for (const RailDestination destination : {RailDestination::record, RailDestination::projects, RailDestination::settings}) {
        RailButton* button = rail.button(destination);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), railTitle(destination));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3)); // the square's corner counts too
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.takeFirst().at(0).value<RailDestination>(), destination);
    }
    // The rail itself never moves the active destination.
    EXPECT_TRUE(rail.button(RailDestination::record)->isActive());

    rail.setEditorAvailable(true);
    EXPECT_EQ(editor->toolTip(), "Editor");
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(NavigationRail, OnlyTheActiveButtonHasTheTileAndHoverChangesOnlyTheLabel)
{
    NavigationRail rail(RailDestination::projects, true);
    rail.resize(96, 900);
    rail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
    const auto tileCorner = [](RailButton* button) {
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return QColor::fromRgba(image.pixel(6, image.height() / 2));
    };
    RailButton* active = rail.button(RailDestination::projects);
    RailButton* other = rail.button(RailDestination::record);
    EXPECT_TRUE(active->isChecked());
    EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(active->labelColor(), Theme::accentSoft());
    EXPECT_EQ(other->labelColor(), Theme::textTertiary());
    EXPECT_GT(tileCorner(active).alpha(), 0);
    EXPECT_EQ(tileCorner(other).alpha(), 0);

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(other, &enter);
    QApplication::sendEvent(active, &enter);
    QTest::qWait(Theme::easeQuick().durationMs + 120);
    EXPECT_TRUE(other->isHovering());
    EXPECT_EQ(other->labelColor(), Theme::textSecondary());
    EXPECT_EQ(tileCorner(other).alpha(), 0);
    EXPECT_EQ(active->labelColor(), Theme::accentSoft());
}

TEST(NavigationRail, SettingsAndThumbnailSitAtTheFoot)
{
    NavigationRail rail(RailDestination::record, true);
    rail.resize(96, 900);
    rail.show();
    QApplication::processEvents();
    RailButton* settings = rail.button(RailDestination::settings);
    EXPECT_EQ(rail.height() - settings->geometry().bottom() - 1, 20);
    EXPECT_FALSE(rail.thumbnail()->isVisible());

    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    rail.setFooterThumbnail(picture);
    QApplication::processEvents();
    const QRect thumbnail = rail.thumbnail()->geometry();
    EXPECT_TRUE(rail.thumbnail()->isVisible());
    EXPECT_EQ(thumbnail.size(), QSize(38, 38));
    EXPECT_EQ(rail.height() - thumbnail.bottom() - 1, 20);
    EXPECT_EQ(thumbnail.top() - settings->geometry().bottom() - 1, 12);
    // The mark keeps its space at the top.
    EXPECT_EQ(rail.mark()->geometry().top(), 62);
}

TEST(NavigationRail, ATapOnTheEmptyRailIsReported)
{
    NavigationRail rail(RailDestination::record, true);
    rail.resize(96, 900);
    rail.show();
    QSignalSpy taps(&rail, &NavigationRail::backgroundTapped);
    QSignalSpy chosen(&rail, &NavigationRail::selected);
    QTest::mouseClick(&rail, Qt::LeftButton, {}, QPoint(48, 600));
    EXPECT_EQ(taps.count(), 1);
    QTest::mouseClick(rail.button(RailDestination::projects), Qt::LeftButton);
    EXPECT_EQ(taps.count(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

} // namespace
} // namespace pal::navigation_rail_test
