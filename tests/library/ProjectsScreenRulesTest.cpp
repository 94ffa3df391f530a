#include "library/ProjectCardRules.h"
#include "library/ProjectsScreenRules.h"
#include "library/RelativeAge.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {
using namespace std::chrono;

ProjectSummary project(const QString& name, ProjectAvailability availability = ProjectAvailability::ready)
{
    ProjectSummary summary;
    summary.id = "/videos/" + name.toStdString() + ".pallastrome";
    summary.packageURL = summary.id;
    summary.name = name;
    summary.availability = availability;
    return summary;
}

TEST(ProjectsScreenRules, SearchMatchesTheNameAsTypedIgnoringCase)
{
    const std::vector<ProjectSummary> library = {project("Team demo"), project("demo"), project("Bug report"),
                                                 project("Straße x")};
    struct Case {
        QString query;
        std::vector<QString> shown;
    };
    const Case cases[] = {
        {"", {"Team demo", "demo", "Bug report", "Straße x"}},
        {"   ", {"Team demo", "demo", "Bug report", "Straße x"}},
        {"DEMO", {"Team demo", "demo"}},
        {" demo", {"Team demo"}},
        {"e x", {"Straße x"}},
        {"STRASSE", {}},
        {"report ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::namesOf(filteredProjects(library, c.query)), c.shown) << c.query.toStdString();
}

TEST(ProjectsScreenRules, SummaryLineCountsTheLibraryOrTheSelection)
{
    const auto broken = ProjectAvailability::unavailable;
    struct Case {
        std::vector<ProjectSummary> projects;
        bool selecting;
        std::size_t selected;
        QString text;
    };
    const Case cases[] = {
        {{}, false, 0, "0 recordings, ready to edit"},
        {{project("a")}, false, 0, "1 recording, ready to edit"},
        {{project("a"), project("b"), project("c", broken)}, false, 0, "3 recordings \u00B7 1 need attention"},
        {{project("a", broken)}, false, 0, "1 recording \u00B7 1 need attention"},
        {{project("a"), project("b")}, true, 0, "0 projects selected"},
        {{project("a"), project("b")}, true, 1, "1 project selected"},
        {{project("a"), project("b")}, true, 12, "12 projects selected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projectsSummaryText(c.projects, c.selecting, c.selected), c.text) << c.text.toStdString();
}

TEST(ProjectsScreenRules, SelectAllActsOnTheShownProjectsAndTrashOffersEverySelectedOne)
{
    const std::vector<ProjectSummary> library = {project("alpha"), project("beta"), project("alps"), project("gamma")};
    const auto shown = filteredProjects(library, "al");
    const ProjectIDs hiddenSelected = {library[1].id, "/videos/gone.pallastrome"};

    EXPECT_FALSE(allFilteredSelected(shown, hiddenSelected));
    const ProjectIDs all = toggledSelectAll(shown, hiddenSelected);
    EXPECT_EQ(all, (ProjectIDs{library[0].id, library[1].id, library[2].id, "/videos/gone.pallastrome"}));
    EXPECT_TRUE(allFilteredSelected(shown, all));
    EXPECT_EQ(toggledSelectAll(shown, all), hiddenSelected);

    // Nothing shown: nothing changes, and it never counts as all selected.
    EXPECT_FALSE(allFilteredSelected({}, all));
    EXPECT_EQ(toggledSelectAll({}, all), all);

    // In the library's order, hidden ones included, vanished ones left out.
    EXPECT_EQ(testing::namesOf(selectedProjects(library, all)), (std::vector<QString>{"alpha", "beta", "alps"}));
    EXPECT_EQ(toggledSelection(all, library[0].id), (ProjectIDs{library[1].id, library[2].id, "/videos/gone.pallastrome"}));
    EXPECT_EQ(toggledSelection({}, library[3].id), ProjectIDs{library[3].id});
}

TEST(ProjectsScreenRules, PruningKeepsListedIdsAndEndsSelectionModeOnlyWithAnEmptyLibrary)
{
    const std::vector<ProjectSummary> remaining = {project("a"), project("b")};
    const ProjectIDs selected = {remaining[0].id, "/videos/renamed.pallastrome"};
    struct Case {
        std::vector<ProjectSummary> projects;
        ProjectIDs selected;
        bool selecting;
        ProjectIDs kept;
        bool stillSelecting;
    };
    const Case cases[] = {
        {remaining, selected, true, {remaining[0].id}, true},
        {remaining, {"/videos/renamed.pallastrome"}, true, {}, true},
        {{}, selected, true, {}, false},
        {{}, {}, false, {}, false},
    };
    for (const Case& c : cases) {
        const auto pruned = prunedSelection(c.selected, c.selecting, c.projects);
        EXPECT_EQ(pruned.selected, c.kept);
        EXPECT_EQ(pruned.isSelecting, c.stillSelecting);
    }
}

TEST(ProjectsScreenRules, ColumnsAndCardWidthFollowTheWidth)
{
    struct Case {
        double width;
        int columns;
        double card;
    };
    const Case cases[] = {
        {300, 1, 270}, {623, 1, 360}, {624, 2, 270}, {913, 2, 360}, {914, 3, 270}, {1203, 3, 360}, {1204, 4, 270}, {1493, 4, 342.25},
        {1494, 5, 270}, {0, 1, 270}, {-50, 1, 270}, {std::numeric_limits<double>::quiet_NaN(), 1, 270},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(projectColumnCount(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(projectCardWidth(c.width), c.card) << c.width;
    }
    EXPECT_DOUBLE_EQ(projectCardWidth(1000), (1000 - 64 - 40) / 3.0);
}

TEST(ProjectsScreenRules, RowsCutTheShownListByColumns)
{
    EXPECT_EQ(projectRows(7, 3), (std::vector<ProjectRow>{{0, 3}, {3, 6}, {6, 7}}));
    EXPECT_EQ(projectRows(4, 4), (std::vector<ProjectRow>{{0, 4}}));
    EXPECT_EQ(projectRows(2, 1), (std::vector<ProjectRow>{{0, 1}, {1, 2}}));
    EXPECT_TRUE(projectRows(0, 3).empty());
}

TEST(ProjectsScreenRules, ContentStateFollowsTheFirstThatApplies)
{
    using C = ProjectsContent;
    struct Case {
        bool loading;
        bool error;
        std::size_t projects;
        std::size_t shown;
        C content;
    };
    const Case cases[] = {
        {true, false, 0, 0, C::loading},  {true, true, 0, 0, C::loading},  {false, true, 0, 0, C::loadError},
        {false, false, 0, 0, C::empty},   {true, false, 3, 3, C::grid},    {false, true, 3, 1, C::grid},
        {false, false, 3, 0, C::noMatch}, {true, true, 3, 0, C::noMatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projectsContent(c.loading, c.error, c.projects, c.shown), c.content)
            << c.loading << c.error << c.projects << c.shown;
}

TEST(ProjectsScreenRules, DialogIdentities)
{
    const auto a = project("a");
    const auto b = project("b");
    EXPECT_EQ(dialogID(ConfirmDelete{a}), "delete-/videos/a.pallastrome");
    EXPECT_EQ(dialogID(ConfirmDeleteMany{{a, b}}), "delete-many-/videos/a.pallastrome|/videos/b.pallastrome");
    EXPECT_EQ(dialogID(ErrorAlert{"Boom."}), "error-Boom.");
}

TEST(ProjectCardRules, ClickRuleAndMenus)
{
    const auto ready = ProjectAvailability::ready;
    const auto broken = ProjectAvailability::unavailable;
    EXPECT_EQ(cardClickAction(true, ready), CardClickAction::toggleSelection);
    EXPECT_EQ(cardClickAction(true, broken), CardClickAction::toggleSelection);
    EXPECT_EQ(cardClickAction(false, broken), CardClickAction::reveal);
    EXPECT_EQ(cardClickAction(false, ready), CardClickAction::open);

    using Item = CardMenuItem;
    EXPECT_EQ(cardMenuItems(false, ready),
              (std::vector<Item>{Item::open, Item::rename, Item::reveal, Item::separator, Item::moveToTrash}));
    EXPECT_EQ(cardMenuItems(false, broken),
              (std::vector<Item>{Item::rename, Item::reveal, Item::separator, Item::moveToTrash}));
    EXPECT_TRUE(cardMenuItems(true, ready).empty());
}

TEST(ProjectCardRules, FactsLine)
{
    const Timestamp now = sys_days{2026y / May / 20} + 15h;
    ProjectSummary full = project("full");
    full.modifiedAt = now - 2h - 10min;
    full.width = 1920;
    full.height = 1080;
    full.duration = 307;

    ProjectSummary both = full;
    both.recoveryInfo = ProjectRecoveryInfo{now, "Interrupted recording"};
    both.hasRecoveryManifest = true;
    ProjectSummary manifest = project("broken", ProjectAvailability::unavailable);
    manifest.modifiedAt = now - 3 * days{1};
    manifest.hasRecoveryManifest = true;
    ProjectSummary noHeight = full;
    noHeight.height.reset();
    noHeight.duration.reset();

    struct Case {
        ProjectSummary summary;
        std::optional<RecoveryBadge> badge;
        QString age;
        std::optional<QString> size;
        std::optional<QString> duration;
    };
    const Case cases[] = {
        {full, std::nullopt, "2 hours ago", "1920\u00D71080", "05:07"},
        {both, RecoveryBadge::recovered, "2 hours ago", "1920\u00D71080", "05:07"},
        {manifest, RecoveryBadge::couldNotRecover, "3 days ago", std::nullopt, std::nullopt},
        {noHeight, std::nullopt, "2 hours ago", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const CardFacts facts = cardFacts(c.summary, now, QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(facts.badge, c.badge) << c.summary.name.toStdString();
        EXPECT_EQ(facts.age, c.age);
        EXPECT_EQ(facts.size, c.size);
        EXPECT_EQ(facts.duration, c.duration);
    }
    EXPECT_EQ(recoveryBadgeText(RecoveryBadge::couldNotRecover), "Couldn't Recover");
    EXPECT_EQ(cardToolTip(full), "Open full");
    EXPECT_EQ(cardToolTip(manifest), "This project is missing project.json or screen media");
}

TEST(ProjectCardRules, RelativeAgeNamesTheLargestUnit)
{
    const Timestamp now = sys_days{2026y / March / 31} + 12h;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        Timestamp moment;
        QString text;
    };
    const Case cases[] = {
        {now, "0 seconds ago"},
        {now - 59s, "59 seconds ago"},
        {now - 61s, "1 minute ago"},
        {now - 23h - 59min, "23 hours ago"},
        {now - days{6}, "6 days ago"},
        {now - days{20}, "2 weeks ago"},
        {sys_days{2026y / February / 28} + 12h, "1 month ago"},
        {sys_days{2026y / March / 1} + 13h, "4 weeks ago"},
        {sys_days{2024y / March / 31} + 12h, "2 years ago"},
        {now + 2h + 5min, "in 2 hours"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relativeAgeText(c.moment, now, english), c.text) << c.text.toStdString();
    EXPECT_EQ(relativeAgeText(now - 2h, now, QLocale(QLocale::German, QLocale::Germany)), "vor 2 Stunden");
    // LANG=C.UTF-8, as minimal systems have: English words with English plurals.
    EXPECT_EQ(relativeAgeText(now - 1h, now, QLocale::c()), "1 hour ago");
    EXPECT_EQ(relativeAgeText(now - 2h, now, QLocale::c()), "2 hours ago");
}

TEST(ProjectCardRules, FormatDuration)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00"},
        {-0.0, "00:00"},
        {0.49, "00:00"},
        {0.5, "00:01"},
        {59.5, "01:00"},
        {307, "05:07"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {3723, "1:02:03"},
        {36000, "10:00:00"},
        {-1, "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
    EXPECT_FALSE(formatDuration(1e300).isEmpty());
}

} // namespace
} // namespace pal
