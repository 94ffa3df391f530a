#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

using test::renderAlone;

void setHovering(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

// A row laid out at a fixed width, as a pick list shows it.
struct RowScene {
    QLabel* trailing = new QLabel("1080p");
    SelectableRow row;

    explicit RowScene(bool selected, const QString& title = "Built-in Display")
        : row("display", title, QString("2560 × 1600"), selected, trailing)
    {
        row.resize(360, row.sizeHint().height());
        row.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&row));
    }
};

TEST(SelectableRow, SelectionWinsOverHover)
{
    RowScene selected(true);
    setHovering(selected.row, false);
    const QImage resting = renderAlone(selected.row);
    setHovering(selected.row, true);
    ASSERT_TRUE(selected.row.isHovering());
    EXPECT_EQ(renderAlone(selected.row), resting) << "hover changes nothing on a selected row";

    // Inside the background, clear of the border and the content.
    const QPoint inside(selected.row.width() / 2, 3);
    const QRgb wash = resting.pixel(inside);
    EXPECT_NEAR(qAlpha(wash), qRound(255 * 0.18), 2);
    EXPECT_GT(qBlue(wash), qRed(wash));

    RowScene hovered(false);
    setHovering(hovered.row, true);
    EXPECT_EQ(renderAlone(hovered.row).pixel(inside), Theme::controlFill().rgba());
    setHovering(hovered.row, false);
    EXPECT_EQ(qAlpha(renderAlone(hovered.row).pixel(inside)), 0);
}

TEST(SelectableRow, ClickRunsTheActionOnceAndLeavesTheSelectionToTheCaller)
{
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        RowScene scene(selected);
        QSignalSpy clicked(&scene.row, &QAbstractButton::clicked);
        // The empty space between the title and the trailing content counts.
        const QPoint gap(scene.trailing->geometry().left() - 4, scene.row.height() / 2);
        QTest::mouseClick(&scene.row, Qt::LeftButton, {}, gap);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(scene.row.isSelected(), selected);
        EXPECT_EQ(scene.row.isChecked(), selected);
        EXPECT_EQ(scene.row.badgeSlot()->isVisible(), selected);
    }
}

TEST(SelectableRow, BadgeFollowsTheTrailingContentAndTakesNoRoomWhenUnselected)
{
    RowScene selected(true);
    const QRect badge = selected.row.badgeSlot()->geometry();
    EXPECT_EQ(badge.width(), 17);
    EXPECT_GT(badge.left(), selected.trailing->geometry().right());
    EXPECT_EQ(badge.right(), selected.row.width() - 1 - 12);

    RowScene unselected(false);
    EXPECT_EQ(unselected.trailing->geometry().right(), unselected.row.width() - 1 - 12);
    EXPECT_EQ(selected.row.height(), unselected.row.height());
}

TEST(SelectableRow, LongTitleIsCutInTheMiddleAndLongSubtitleAtItsEnd)
{
    const QString title = "A display with a remarkably long name that cannot fit";
    SelectableRow row("display", title, QString("A subtitle that is also far too long for a row this narrow"), false);
    row.resize(220, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    const QString shownTitle = row.titleLabel()->shownText();
    ASSERT_TRUE(shownTitle.contains(QChar(0x2026)));
    EXPECT_TRUE(shownTitle.startsWith("A dis"));
    EXPECT_TRUE(shownTitle.endsWith("fit"));
    const QString shownSubtitle = row.subtitleLabel()->shownText();
    EXPECT_TRUE(shownSubtitle.endsWith(QChar(0x2026)));
    EXPECT_TRUE(shownSubtitle.startsWith("A subtitle"));
}

TEST(SettingToggle, CaptionStartsUnderTheTitleWithOrWithoutASymbol)
{
    for (const bool withIcon : {false, true}) {
        SCOPED_TRACE(withIcon);
        SettingToggle toggle("Show clicks", false, withIcon ? std::optional<QString>("star.fill") : std::nullopt,
                             QString("Draws a ring where you click."));
        toggle.resize(320, toggle.sizeHint().height());
        toggle.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
        ElidedLabel* title = toggle.titleLabel();
        ASSERT_EQ(title->text(), "Show clicks");
        QLabel* caption = toggle.captionLabel();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(title->x(), withIcon ? 26 : 0);
        EXPECT_EQ(caption->contentsRect().left() + caption->x(), title->x());
    }
}

TEST(SettingToggle, FlippingTheSwitchWritesTheValueAndRecoloursOnlyTheSymbol)
{
    SettingToggle toggle("Show clicks", false, QString("star.fill"), std::nullopt);
    QSignalSpy edited(&toggle, &SettingToggle::isOnEdited);
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    EXPECT_EQ(toggle.symbol()->color(), Theme::textTertiary());
    const QColor titleColour = toggle.titleLabel()->color();

    QTest::mouseClick(toggle.toggleSwitch(), Qt::LeftButton);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited.at(0).at(0).toBool());
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.symbol()->color(), Theme::accentHighlight());
    EXPECT_EQ(toggle.titleLabel()->color(), titleColour);

    toggle.setOn(false);
    EXPECT_EQ(toggle.symbol()->color(), Theme::textTertiary());
    EXPECT_EQ(edited.count(), 1) << "the caller's own change is not reported back";
    EXPECT_EQ(toggle.captionLabel(), nullptr);
}

TEST(SettingToggle, LongCaptionWrapsInsteadOfBeingCut)
{
    const QString caption = "When this is on, every click you make while recording leaves a soft ring that fades.";
    SettingToggle toggle("Show clicks", true, std::nullopt, caption);
    toggle.resize(180, 200);
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    QLabel* label = toggle.captionLabel();
    EXPECT_EQ(label->text(), caption);
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
}

}  // namespace
}  // namespace pal
