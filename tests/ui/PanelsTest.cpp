#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>

#include "ui/controls/GlassMenu.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/PanelSection.h"

namespace pal {
namespace {

TEST(PanelSection, HeadingSitsAboveTheContentWithTheAccessoryAtTheTrailingEnd)
{
    for (const bool withAccessory : {false, true}) {
        SCOPED_TRACE(withAccessory);
        auto* content = new QLabel("content");
        auto* accessory = withAccessory ? new QLabel("Reset all") : nullptr;
        PanelSection section("Cursor", content, accessory);
        section.resize(300, section.sizeHint().height());
        section.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
        auto* heading = section.findChild<MicroLabel*>();
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), "Cursor");
        EXPECT_EQ(heading->x(), 0);
        EXPECT_GE(content->y(), heading->geometry().bottom() + 1 + 12);
        if (accessory) {
            EXPECT_EQ(accessory->geometry().right(), 299);
        }
    }
}

// A menu pill whose items count how often they were built.
struct MenuScene {
    int builds = 0;
    GlassMenu menu;

    MenuScene(const QString& title, std::optional<QString> icon, int width)
        : menu(title, std::move(icon), [this](QMenu& items) {
            ++builds;
            items.addAction("First");
            items.addAction("Second");
        })
    {
        menu.resize(width, menu.sizeHint().height());
        menu.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
};

TEST(GlassMenu, AClickAnywhereOnThePillOpensItsMenu)
{
    MenuScene scene("Quality", QString("gearshape"), 200);
    const int w = scene.menu.width();
    const int h = scene.menu.height();
    const QPoint places[] = {{2, 2}, {w / 2, h / 2}, {w - 2, h - 2}, {w - 16, h / 2}};
    for (const QPoint place : places) {
        SCOPED_TRACE(testing::Message() << place.x() << "," << place.y());
        const int before = scene.builds;
        QTest::mouseClick(&scene.menu, Qt::LeftButton, {}, place);
        EXPECT_TRUE(scene.menu.menu()->isVisible());
        EXPECT_EQ(scene.builds, before + 1) << "items are built afresh for each opening";
        EXPECT_EQ(scene.menu.menu()->actions().size(), 2);
        scene.menu.menu()->close();
        EXPECT_FALSE(scene.menu.isDown());
    }
}

TEST(GlassMenu, ChevronStaysAtTheTrailingEndAndALongTitleIsCut)
{
    MenuScene shortTitle("HD", std::nullopt, 220);
    GlassMenu::Parts parts = shortTitle.menu.parts();
    EXPECT_FALSE(parts.symbol.has_value());
    EXPECT_EQ(parts.title.left(), 12) << "starts with the title without a symbol";
    EXPECT_EQ(parts.chevron.right(), 220 - 12);
    EXPECT_EQ(shortTitle.menu.shownTitle(), "HD");

    MenuScene longTitle("An exceedingly long preset name for this menu", QString("film"), 160);
    parts = longTitle.menu.parts();
    ASSERT_TRUE(parts.symbol.has_value());
    EXPECT_EQ(parts.symbol->left(), 12);
    EXPECT_EQ(parts.chevron.right(), 160 - 12);
    EXPECT_LE(parts.title.right() + 4, parts.chevron.left());
    EXPECT_TRUE(longTitle.menu.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_FALSE(longTitle.menu.shownTitle().contains('\n'));
}

}  // namespace
}  // namespace pal
