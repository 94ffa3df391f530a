#include "library/ScreenFixture.h"

#include "appstate/AppState.h"
#include "library/ProjectsHeader.h"
#include "library/ProjectsStateViews.h"
#include "library/RenameProjectSheet.h"
#include "ui/tokens/Theme.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;
using testing::LibraryFolder;
using testing::ScreenFixture;

// Waits until the condition holds, running the event loop; false on timeout.
template <class Condition>
bool eventually(Condition condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void click(QWidget* widget, QPointF at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.toPoint());
}

void clickCard(ProjectsView& view, const QString& name)
{
    for (const ProjectSummary& project : view.filteredProjects())
        if (project.name == name) {
            ProjectCard* card = view.grid()->cardFor(project.id);
            ASSERT_NE(card, nullptr) << name.toStdString();
            click(card, card->cardRect().center());
            return;
        }
    FAIL() << "no card " << name.toStdString();
}

std::vector<QString> shownNames(const ProjectsView& view)
{
    std::vector<QString> names;
    for (const ProjectSummary& project : view.filteredProjects())
        names.push_back(project.name);
    return names;
}

QAbstractButton* alertButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

class ProjectsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dataHome = qgetenv("XDG_DATA_HOME");
        fs::create_directories(f.library.root() / "data");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((f.library.root() / "data").string()));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_dataHome); }

    ProjectsView& show(ProjectsViewServices services = {})
    {
        view = f.makeView(std::move(services));
        view->resize(1200, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(ScreenFixture::settle(*view));
        return *view;
    }
    ProjectSummary summary(const QString& name) const
    {
        for (const ProjectSummary& project : view->library().projects())
            if (project.name == name)
                return project;
        ADD_FAILURE() << "no project " << name.toStdString();
        return {};
    }

    ScreenFixture f;
    std::unique_ptr<ProjectsView> view;

private:
    QByteArray m_dataHome;
};

TEST_F(ProjectsViewTest, AnEmptyFolderInvitesARecording)
{
    ProjectsView& v = show();
    EXPECT_EQ(v.content(), ProjectsContent::empty);
    EXPECT_EQ(v.stateCard()->title(), "Your recordings will live here");
    EXPECT_EQ(v.header()->summaryText(), "0 recordings, ready to edit");
    v.stateCard()->actionButton()->click();
    EXPECT_EQ(f.appState.screen(), AppScreen(RecorderScreen{}));
}

TEST_F(ProjectsViewTest, SearchFiltersTheGridAndClearSearchBringsItBack)
{
    f.addProject("Team demo", 1, hours(1));
    f.addProject("demo", 2, hours(2));
    f.addProject("Bug report", 3, hours(3));
    ProjectsView& v = show();
    ASSERT_EQ(v.content(), ProjectsContent::grid);
    EXPECT_EQ(v.header()->summaryText(), "3 recordings, ready to edit");

    QTest::keyClicks(v.header()->searchField(), " demo");
    EXPECT_EQ(shownNames(v), std::vector<QString>{"Team demo"});
    EXPECT_TRUE(v.header()->clearSearchButton()->isVisibleTo(&v));

    v.header()->searchField()->clear();
    QTest::keyClicks(v.header()->searchField(), "   ");
    EXPECT_EQ(v.content(), ProjectsContent::grid);
    EXPECT_EQ(shownNames(v).size(), 3u);
    EXPECT_TRUE(v.header()->clearSearchButton()->isVisibleTo(&v)) << "blanks still count as a query";

    QTest::keyClicks(v.header()->searchField(), "zebra");
    EXPECT_EQ(v.content(), ProjectsContent::noMatch);
    EXPECT_EQ(v.stateCard()->title(), "No matching projects");
    v.stateCard()->actionButton()->click();
    EXPECT_EQ(v.query(), "");
    EXPECT_EQ(v.header()->searchField()->text(), "");
    EXPECT_EQ(v.content(), ProjectsContent::grid);
}

TEST_F(ProjectsViewTest, ACardClickOpensRevealsOrTogglesTheSelection)
{
    const auto ready = f.addProject("Ready", 1, hours(1));
    fs::create_directories(f.library.folder() / "Broken.pallastrome");
    ProjectsView& v = show();

    clickCard(v, "Broken");
    EXPECT_EQ(f.revealed, std::vector<fs::path>{f.library.folder() / "Broken.pallastrome"});
    EXPECT_EQ(f.appState.screen(), AppScreen(RecorderScreen{}));

    clickCard(v, "Ready");
    EXPECT_EQ(f.appState.screen(), AppScreen(EditorScreen{ready, std::nullopt}));
    EXPECT_EQ(f.appState.openEditorPackageURL(), ready);
    EXPECT_EQ(f.recents.packageURLs(), std::vector<fs::path>{ready});

    v.enterSelectionMode();
    clickCard(v, "Broken");
    clickCard(v, "Ready");
    EXPECT_EQ(v.selectedProjectIDs(), (ProjectIDs{ready, f.library.folder() / "Broken.pallastrome"}));
    clickCard(v, "Ready");
    EXPECT_EQ(v.selectedProjectIDs(), ProjectIDs{f.library.folder() / "Broken.pallastrome"});
    EXPECT_EQ(f.revealed.size(), 1u);
    EXPECT_EQ(f.appState.screen(), AppScreen(EditorScreen{ready, std::nullopt}));
}

TEST_F(ProjectsViewTest, CardMenusHoverAndTheOpenHintFollowTheProject)
{
    f.addProject("Ready", 1, hours(1));
    fs::create_directories(f.library.folder() / "Broken.pallastrome");
    ProjectsView& v = show();
    ProjectCard* ready = v.grid()->cardFor(summary("Ready").id);
    ProjectCard* broken = v.grid()->cardFor(summary("Broken").id);
    ASSERT_TRUE(ready && broken);

    const auto titles = [](ProjectCard* card) {
        QStringList shown;
        if (auto menu = card->makeActionsMenu())
            for (QAction* action : menu->actions())
                shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    };
    EXPECT_EQ(titles(ready), (QStringList{"Open Project", "Rename\u2026", "Show in File Manager", "-", "Move to Trash"}));
    EXPECT_EQ(titles(broken), (QStringList{"Rename\u2026", "Show in File Manager", "-", "Move to Trash"}));

    const auto hover = [](ProjectCard* card) {
        const QPointF at = card->cardRect().center();
        QMouseEvent move(QEvent::MouseMove, at, card->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &move);
        QTest::qWait(Theme::easeQuick().durationMs + 150);
    };
    hover(ready);
    hover(broken);
    EXPECT_TRUE(ready->showsOpenHint());
    EXPECT_DOUBLE_EQ(ready->scale(), ProjectCard::hoverScale);
    EXPECT_FALSE(broken->showsOpenHint());
    EXPECT_DOUBLE_EQ(broken->scale(), 1.0) << "a broken project never lifts";

    v.enterSelectionMode();
    EXPECT_FALSE(ready->showsOpenHint()) << "no hint in selection mode";
    EXPECT_DOUBLE_EQ(ready->scale(), ProjectCard::hoverScale);
    EXPECT_TRUE(titles(ready).isEmpty());

    // The menu item reaches the screen: a confirmation for this project.
    v.exitSelectionMode();
    ready->makeActionsMenu()->actions().last()->trigger();
    ASSERT_TRUE(v.dialog() && std::holds_alternative<ConfirmDelete>(*v.dialog()));
    ASSERT_NE(v.alert(), nullptr);
    EXPECT_EQ(v.alert()->text(), "Move Project to Trash?");
    EXPECT_EQ(v.alert()->informativeText(),
              "\u201CReady\u201D and all of its recordings and edits will be moved to Trash.");
}

TEST_F(ProjectsViewTest, SelectAllActsOnTheShownProjectsAndTrashOffersEverySelectedOne)
{
    for (const char* name : {"alpha", "beta", "alps", "gamma"})
        f.addProject(name, 1, hours(1));
    ProjectsView& v = show();
    v.header()->selectButton()->click();
    EXPECT_TRUE(v.isSelecting());
    EXPECT_EQ(v.header()->summaryText(), "0 projects selected");
    EXPECT_FALSE(v.header()->trashButton()->isEnabled());

    v.toggleSelection(summary("gamma"));
    v.setQuery("al");
    EXPECT_EQ(v.header()->selectAllButton()->text(), "Select All");
    v.header()->selectAllButton()->click();
    EXPECT_EQ(v.header()->summaryText(), "3 projects selected");
    EXPECT_EQ(v.header()->selectAllButton()->text(), "Deselect All");

    v.header()->trashButton()->click();
    ASSERT_TRUE(v.dialog());
    const auto* many = std::get_if<ConfirmDeleteMany>(&*v.dialog());
    ASSERT_NE(many, nullptr);
    std::vector<QString> offered;
    for (const auto& project : many->projects)
        offered.push_back(project.name);
    std::vector<QString> libraryOrder;
    for (const auto& project : v.library().projects())
        if (project.name != "beta")
            libraryOrder.push_back(project.name);
    EXPECT_EQ(offered, libraryOrder) << "hidden selected projects are offered too, in library order";
    EXPECT_EQ(v.alert()->text(), "Move 3 Projects to Trash?");

    alertButton(v.alert(), "Cancel")->click();
    EXPECT_FALSE(v.dialog());
    v.header()->selectAllButton()->click();
    EXPECT_EQ(v.selectedProjectIDs(), ProjectIDs{summary("gamma").id}) << "Deselect All leaves hidden ones";
    v.header()->cancelButton()->click();
    EXPECT_FALSE(v.isSelecting());
    EXPECT_TRUE(v.selectedProjectIDs().empty());
}

TEST_F(ProjectsViewTest, MovingToTheTrashFromTheAlertsKeepsWhatStayedSelected)
{
    for (const char* name : {"One", "Two", "Three", "Four"})
        f.addProject(name, 1, hours(1));
    ProjectsView& v = show();
    v.enterSelectionMode();
    for (const char* name : {"One", "Two", "Three"})
        v.toggleSelection(summary(name));
    v.requestTrashSelection();
    fs::remove_all(f.library.folder() / "Two.pallastrome"); // gone behind the library's back
    // The selection changes after the alert was raised: the alert's own projects go.
    v.toggleSelection(summary("One"));
    alertButton(v.alert(), "Move to Trash")->click();

    ASSERT_TRUE(eventually([&] { return v.dialog().has_value(); }));
    EXPECT_EQ(v.alert()->text(), "Couldn't Update Project");
    EXPECT_EQ(v.alert()->informativeText(), "2 projects were moved to Trash, but 1 couldn't be moved. Check the "
                                            "remaining projects and try again.");
    EXPECT_TRUE(v.isSelecting());
    EXPECT_TRUE(v.selectedProjectIDs().empty()) << "what moved left the selection";
    EXPECT_EQ(shownNames(v), std::vector<QString>{"Four"});
    alertButton(v.alert(), "OK")->click();
    EXPECT_FALSE(v.dialog());

    // Trashing the last project ends selection mode.
    v.toggleSelection(summary("Four"));
    v.requestDelete(summary("Four"));
    alertButton(v.alert(), "Move to Trash")->click();
    ASSERT_TRUE(eventually([&] { return v.library().projects().empty() && !v.library().isLoading(); }));
    EXPECT_FALSE(v.isSelecting());
    EXPECT_EQ(v.content(), ProjectsContent::empty);
}

TEST_F(ProjectsViewTest, RenameSheetShowsRefusalsInPlaceAndClosesOnSuccess)
{
    f.addProject("Demo", 1, hours(1));
    f.addProject("Taken", 2, hours(2));
    ProjectsView& v = show();
    v.enterSelectionMode();
    v.toggleSelection(summary("Demo"));
    v.requestRename(summary("Demo"));
    RenameProjectSheet* sheet = v.renameSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), "Demo");

    struct Case {
        QString typed;
        bool renameEnabled;
        std::optional<QString> error;
    };
    const Case refused[] = {
        {"", false, std::nullopt},
        {" \n ", false, std::nullopt},
        {"a/b", false, std::nullopt},
        {"Taken", true, "A project with that name already exists."},
        {".", true, "Enter a name that doesn't contain a slash."},
        {".hidden", true, "Enter a name that doesn't contain a slash."},
        // 130 letters and 70 two-byte ones: 270 bytes, more than a file name may hold.
        {QString(130, QLatin1Char('A')) + QString(70, QChar(0xE9)), true,
         "That name is too long for a file name. Choose a shorter name."},
    };
    for (const Case& c : refused) {
        sheet->nameField()->setText(c.typed);
        EXPECT_EQ(sheet->renameButton()->isEnabled(), c.renameEnabled) << c.typed.toStdString();
        if (!c.renameEnabled)
            continue;
        sheet->renameButton()->click();
        ASSERT_TRUE(eventually([&] { return !sheet->isWorking(); }));
        EXPECT_EQ(sheet->errorMessage(), c.error) << c.typed.toStdString();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->nameField()->isEnabled());
        EXPECT_EQ(sheet->nameField()->text(), c.typed);
    }
    EXPECT_TRUE(fs::exists(f.library.folder() / "Demo.pallastrome"));

    sheet->nameField()->setText("Holiday");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !v.renameSheet(); }));
    EXPECT_FALSE(v.projectToRename());
    EXPECT_EQ(shownNames(v), (std::vector<QString>{"Holiday", "Taken"}));
    EXPECT_TRUE(v.selectedProjectIDs().empty()) << "the old package's id is pruned";
    EXPECT_TRUE(v.isSelecting());
}

TEST_F(ProjectsViewTest, RailAndHeaderNavigation)
{
    ProjectsView& v = show();
    v.handleRailSelection(RailDestination::editor);
    EXPECT_EQ(f.appState.screen(), AppScreen(RecorderScreen{})) << "no editor to go back to";

    const fs::path opened = f.library.folder() / "Opened.pallastrome";
    f.appState.setOpenEditorPackageURL(opened);
    v.handleRailSelection(RailDestination::editor);
    EXPECT_EQ(f.appState.screen(), AppScreen(EditorScreen{opened, std::nullopt}));

    f.appState.setPendingSettingsCategory(SettingsCategory::general);
    v.handleRailSelection(RailDestination::settings);
    EXPECT_EQ(f.appState.screen(), AppScreen(SettingsScreen{}));
    EXPECT_FALSE(f.appState.pendingSettingsCategory());

    v.handleRailSelection(RailDestination::projects);
    EXPECT_EQ(f.appState.screen(), AppScreen(SettingsScreen{}));
    v.header()->newRecordingButton()->click();
    EXPECT_EQ(f.appState.screen(), AppScreen(RecorderScreen{}));
}

TEST_F(ProjectsViewTest, ShowingTheScreenReadsTheFolderOfTheSettingsAndActivationReloads)
{
    ProjectsView& v = show();
    EXPECT_EQ(v.library().directory(), f.library.folder());

    const fs::path other = f.library.root() / "Elsewhere";
    fs::create_directories(other);
    ASSERT_TRUE(f.appSettings.setRecordingDirectory(other));
    f.library.addPackage("Later.pallastrome");
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(eventually([&] { return v.library().projects().size() == 1; }));
    EXPECT_EQ(v.library().directory(), f.library.folder()) << "the folder is read only when the screen shows";

    v.hide();
    v.show();
    ASSERT_TRUE(eventually([&] { return v.library().projects().empty() && !v.library().isLoading(); }));
    EXPECT_EQ(v.library().directory(), other);
}

TEST_F(ProjectsViewTest, AFailedLoadShowsTheErrorOnlyWhileNothingIsListed)
{
    f.addProject("Kept", 1, hours(1));
    ProjectsView& v = show();
    fs::rename(f.library.folder(), f.library.root() / "moved");
    LibraryFolder::writeFile(f.library.folder(), "a file now");
    v.reloadLibrary();
    ASSERT_TRUE(eventually([&] { return v.library().errorMessage().has_value(); }));
    EXPECT_EQ(v.content(), ProjectsContent::grid);

    const fs::path unreadable = f.library.root() / "file" / "inside";
    LibraryFolder::writeFile(f.library.root() / "file", "x");
    ASSERT_TRUE(f.appSettings.setRecordingDirectory(f.library.root()));
    v.library().updateDirectory(unreadable);
    v.reloadLibrary();
    ASSERT_TRUE(eventually([&] { return !v.library().isLoading(); }));
    EXPECT_EQ(v.content(), ProjectsContent::loadError);
    EXPECT_EQ(v.stateCard()->title(), "Projects couldn't be loaded");
    EXPECT_EQ(v.stateCard()->message(), "Projects couldn't be read from the recordings folder.");
    EXPECT_EQ(v.stateCard()->actionButton()->text(), "Try Again");
}

TEST_F(ProjectsViewTest, HundredsOfProjectsBuildOnlyTheCardsInView)
{
    RecordingProject project = LibraryFolder::readyProject();
    project.media.thumbnail.reset();
    for (int i = 0; i < 300; ++i)
        f.library.addPackage("P" + std::to_string(1000 + i) + ".pallastrome", project);
    ProjectsView& v = show();
    ASSERT_EQ(v.filteredProjects().size(), 300u);
    const int columns = v.grid()->columnCount();
    EXPECT_GE(columns, 3);
    EXPECT_LE(v.grid()->builtCardCount(), columns * 6);

    QScrollBar* bar = v.grid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const auto shown = v.filteredProjects();
    EXPECT_NE(v.grid()->cardFor(shown.back().id), nullptr);
    EXPECT_EQ(v.grid()->cardFor(shown.front().id), nullptr);
    EXPECT_LE(v.grid()->builtCardCount(), columns * 6);

    // The last row stays at the leading edge.
    const int last = int(shown.size()) - 1;
    EXPECT_EQ(v.grid()->cardGeometry(last - last % columns).x(), v.grid()->cardGeometry(0).x());
}

TEST_F(ProjectsViewTest, ASavedProjectKeepsItsOldPictureUntilTheNewOneIsReady)
{
    const auto package = f.addProject("Demo", 1, hours(1));
    ProjectsView& v = show();
    ProjectCard* card = v.grid()->cardFor(package);
    ASSERT_NE(card, nullptr);
    const QImage first = card->image();
    ASSERT_FALSE(first.isNull());

    QImage blue(320, 180, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((package / "thumbnail.png").string())));
    LibraryFolder::setModified(package, floor<seconds>(ScreenFixture::now - minutes(5)));
    v.reloadLibrary();
    ASSERT_TRUE(eventually([&] { return card->isLoadingImage() || card->image() != first; }));
    EXPECT_TRUE(card->image() == first || card->image().pixelColor(10, 10) == QColor(Qt::blue));
    ASSERT_TRUE(eventually([&] { return !card->isLoadingImage(); }));
    EXPECT_EQ(card->image().pixelColor(10, 10), QColor(Qt::blue));

    // Saved again, but the picture can't be made any more: the last one stays.
    fs::remove(package / "thumbnail.png");
    fs::remove(package / "screen.mov");
    LibraryFolder::setModified(package, floor<seconds>(ScreenFixture::now - minutes(1)));
    v.reloadLibrary();
    ASSERT_TRUE(eventually([&] { return card->summary().availability == ProjectAvailability::unavailable; }));
    ASSERT_TRUE(eventually([&] { return !card->isLoadingImage(); }));
    EXPECT_EQ(card->image().pixelColor(10, 10), QColor(Qt::blue));
}

TEST(RenameProjectSheet, ReturnPressedRepeatedlyStartsTheActionOnce)
{
    int calls = 0;
    RenameProjectSheet sheet("Demo", [&](QString name) -> QCoro::Task<std::expected<void, QString>> {
        ++calls;
        EXPECT_EQ(name, " Trip ");
        QTimer wait;
        wait.start(100);
        co_await wait;
        co_return std::unexpected(QStringLiteral("Nope."));
    });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.nameField()->setText(" Trip ");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    sheet.renameButton()->click();
    EXPECT_TRUE(sheet.isWorking());
    EXPECT_FALSE(sheet.nameField()->isEnabled());
    EXPECT_FALSE(sheet.renameButton()->isEnabled());
    ASSERT_TRUE(eventually([&] { return !sheet.isWorking(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sheet.errorMessage(), "Nope.");

    sheet.cancelButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace pal
