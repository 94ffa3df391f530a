// The projects screen used with the keyboard alone: every control is a Tab stop with the focus ring
// that answers its keys, a card's menu opens from the Menu key and Shift+F10, and what opens closes
// on Escape.
#include "library/ScreenFixture.h"

#include "appstate/NavigationRail.h"
#include "library/ProjectsHeader.h"
#include "library/RenameProjectSheet.h"
#include "support/KeyboardWalk.h"
#include "ui/tokens/DarkLook.h"
#include "ui/UiTestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono;
using pal::testing::ScreenFixture;

struct ProjectsOnItsOwn {
    ScreenFixture fixture;
    std::unique_ptr<ProjectsView> view;
};

std::shared_ptr<ProjectsOnItsOwn> makeProjects()
{
    applyDarkLook(*qApp);
    auto screen = std::make_shared<ProjectsOnItsOwn>();
    screen->fixture.addProject("Product walkthrough", 3, minutes(42));
    screen->fixture.addProject("Weekly demo", 5, hours(26));
    screen->view = screen->fixture.makeView();
    screen->view->setNavigationRail(new NavigationRail(RailDestination::projects, false));
    screen->view->resize(1280, 820);
    EXPECT_TRUE(test::showActive(*screen->view));
    EXPECT_TRUE(ScreenFixture::settle(*screen->view));
    return screen;
}

ProjectCard* cardNamed(ProjectsView& view, const QString& name)
{
    for (const ProjectSummary& project : view.filteredProjects())
        if (project.name == name)
            return view.grid()->cardFor(project.id);
    return nullptr;
}

TEST(ProjectsKeyboard, TheProjectsScreenIsUsableFromTheKeyboardAlone)
{
    const test::WalkFindings found = test::walkScreen([] {
        auto screen = makeProjects();
        QWidget* window = screen->view.get();
        return test::OpenScreen{screen, window};
    });
    EXPECT_EQ(test::walkProblems(found), "");
    for (const char* name : {"Search projects", "Select", "New Recording", "Product walkthrough", "Weekly demo", "Record"})
        EXPECT_TRUE(found.stops.contains(QString::fromUtf8(name))) << name << " in " << found.stops.join(", ").toStdString();
}

// Only the cards in sight (and a few rows round them) are made, and made again as the grid scrolls:
// Tab walks down the cards in their order and Shift+Tab walks back up through the same ones.
TEST(ProjectsKeyboard, TabAndShiftTabWalkTheCardsInTheirOrderAsTheGridScrolls)
{
    applyDarkLook(*qApp);
    ScreenFixture fixture;
    for (int i = 0; i < 48; ++i)
        fixture.addProject(QStringLiteral("Take %1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), 3, minutes(i + 1));
    auto view = fixture.makeView();
    view->resize(1280, 820);
    ASSERT_TRUE(test::showActive(*view));
    ASSERT_TRUE(ScreenFixture::settle(*view));
    const std::vector<ProjectSummary> projects = view->filteredProjects();
    ASSERT_EQ(projects.size(), 48u);
    ASSERT_LT(view->grid()->builtCardCount(), 40) << "the grid makes only the cards near the view";

    ProjectCard* first = view->grid()->cardFor(projects.front().id);
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    const auto step = [&](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCoreApplication::processEvents();
        return test::controlName(QApplication::focusWidget());
    };
    QStringList down, expectedDown;
    for (int i = 1; i <= 30; ++i) {
        down << step(Qt::NoModifier);
        expectedDown << projects[std::size_t(i)].name;
    }
    EXPECT_EQ(down.join(", ").toStdString(), expectedDown.join(", ").toStdString());
    QStringList up, expectedUp;
    for (int i = 29; i >= 0; --i) {
        up << step(Qt::ShiftModifier);
        expectedUp << projects[std::size_t(i)].name;
    }
    EXPECT_EQ(up.join(", ").toStdString(), expectedUp.join(", ").toStdString());
}

TEST(ProjectsKeyboard, TheMenuKeyAndShiftF10OpenACardsMenuReadyForTheArrowKeys)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Menu key", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeProjects();
        ProjectCard* card = cardNamed(*screen->view, "Weekly demo");
        ASSERT_NE(card, nullptr);
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, c.key, c.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->openMenu() && card->openMenu()->isVisible(); }, 5000));
        QMenu* menu = card->openMenu();
        ASSERT_NE(menu->activeAction(), nullptr) << "the first item is ready for Return";
        EXPECT_EQ(menu->activeAction()->text(), "Open Project");

        // Down to Rename and Return: the rename sheet opens, and Escape closes it without renaming.
        const QString rename = QString::fromUtf8("Rename\u2026");
        for (int step = 0; step < 6 && menu->activeAction() && menu->activeAction()->text() != rename; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction()->text(), rename);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->view->renameSheet() && screen->view->renameSheet()->isVisible(); },
                                    5000));
        // The keys go to the sheet, as its window is the active one.
        QWidget* sheet = screen->view->renameSheet();
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->view->projectToRename().has_value(); }, 5000));
        EXPECT_NE(cardNamed(*screen->view, "Weekly demo"), nullptr) << "nothing was renamed";

        // Opened again, Escape closes the menu and leaves everything as it was.
        QTest::keyClick(card, c.key, c.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->openMenu() && card->openMenu()->isVisible(); }, 5000));
        QTest::keyClick(card->openMenu(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->openMenu() || !card->openMenu()->isVisible(); }, 5000));
        EXPECT_TRUE(screen->fixture.revealed.empty());
    }
}

TEST(ProjectsKeyboard, SpaceTogglesACardInSelectionModeAndNoMenuOpensThere)
{
    auto screen = makeProjects();
    screen->view->enterSelectionMode();
    ProjectCard* card = cardNamed(*screen->view, "Product walkthrough");
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Space);
    EXPECT_EQ(screen->view->selectedProjectIDs().size(), 1u);
    QTest::keyClick(card, Qt::Key_Menu);
    QCoreApplication::processEvents();
    EXPECT_EQ(card->openMenu(), nullptr);
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_TRUE(screen->view->selectedProjectIDs().empty());
}

// Select and Cancel swap the header's controls: the keys go to the first control that comes instead
// of leaving the header, and Escape leaves selection mode as Cancel does, from a card or the header.
TEST(ProjectsKeyboard, SelectionModeComesAndGoesFromTheKeyboardWithTheKeysKeptInTheHeader)
{
    auto screen = makeProjects();
    ProjectsHeader& header = *screen->view->header();
    header.selectButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header.selectButton(), Qt::Key_Space);
    ASSERT_TRUE(screen->view->isSelecting());
    EXPECT_EQ(QApplication::focusWidget(), header.selectAllButton());

    ProjectCard* card = cardNamed(*screen->view, "Weekly demo");
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Space);
    ASSERT_EQ(screen->view->selectedProjectIDs().size(), 1u);
    QTest::keyClick(card, Qt::Key_Escape);
    EXPECT_FALSE(screen->view->isSelecting()) << "Escape on a card";
    EXPECT_TRUE(screen->view->selectedProjectIDs().empty());

    header.selectButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header.selectButton(), Qt::Key_Space);
    ASSERT_TRUE(screen->view->isSelecting());
    ASSERT_EQ(QApplication::focusWidget(), header.selectAllButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(screen->view->isSelecting()) << "Escape on the header";
    EXPECT_EQ(QApplication::focusWidget(), header.selectButton());
}

TEST(ProjectsScreenReader, ACardIsHeardAsAButtonNamedAfterItsProject)
{
    auto screen = makeProjects();
    ProjectCard* card = cardNamed(*screen->view, "Weekly demo");
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(card);
    EXPECT_EQ(heard->role(), QAccessible::Button);
    EXPECT_EQ(heard->text(QAccessible::Name), "Weekly demo");
}

} // namespace
} // namespace pal
