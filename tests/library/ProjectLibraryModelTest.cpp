#include "library/ProjectLibraryModel.h"

#include "library/LibraryFixtures.h"
#include "support/ChildProcess.h"
#include "support/LogLines.h"

#include "appstate/RecentProjectStore.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;
using testing::LibraryFolder;
using testing::namesOf;
using Kind = ProjectLibraryModel::LibraryError::Kind;

const ProjectSummary* find(const std::vector<ProjectSummary>& projects, const QString& name)
{
    for (const ProjectSummary& project : projects)
        if (project.name == name)
            return &project;
    return nullptr;
}

TEST(ProjectLibraryScan, ListsEveryPackageFolderAndOnlyThose)
{
    LibraryFolder library;
    RecordingProject ready = LibraryFolder::readyProject();
    ready.recoveryInfo = ProjectRecoveryInfo{sys_days{2026y / March / 15}, "Interrupted recording"};
    library.addPackage("Ready.pallastrome", ready);
    library.addPackage("Shouting.PALLASTROME");
    library.addPackage(".Hidden.pallastrome");
    library.addPackage("Plain folder");
    LibraryFolder::writeFile(library.folder() / "file.pallastrome", "not a folder");
    fs::create_directory_symlink(library.folder() / "Ready.pallastrome", library.folder() / "Link.pallastrome");

    // Damage of every kind is listed, never dropped.
    fs::create_directories(library.folder() / "Empty.pallastrome");
    fs::create_directories(library.folder() / "Interrupted.pallastrome");
    LibraryFolder::writeFile(library.folder() / "Interrupted.pallastrome" / "recovery.json", "{}");
    RecordingProject old = LibraryFolder::readyProject();
    old.schemaVersion = 2;
    library.addPackage("Old.pallastrome", old);
    LibraryFolder::writeFile(library.folder() / "Garbled.pallastrome" / "project.json", "{\"schemaVersion\": 3,");
    const auto pipe = library.folder() / "Pipe.pallastrome";
    fs::create_directories(pipe);
    ASSERT_EQ(::mkfifo((pipe / "project.json").c_str(), 0600), 0);
    const auto noScreen = library.addPackage("NoScreen.pallastrome");
    fs::remove(noScreen / "screen.mov");
    RecordingProject backwards = LibraryFolder::readyProject();
    backwards.trimRange = {12, 4};
    library.addPackage("Backwards.pallastrome", backwards);
    RecordingProject escaping = LibraryFolder::readyProject();
    escaping.media.screen = "../Ready.pallastrome/screen.mov";
    escaping.media.thumbnail = "/etc/hostname";
    library.addPackage("Escaping.pallastrome", escaping);
    // project.json as a link: to a project outside the package it reads as no project at all; to
    // one inside the package it reads as that project.
    const auto outside = library.root() / "Elsewhere.pallastrome";
    fs::create_directories(outside);
    ASSERT_TRUE(ProjectStore::save(ready, outside));
    const auto linkedOut = library.addPackage("LinkedOut.pallastrome");
    fs::remove(linkedOut / "project.json");
    fs::create_symlink(outside / "project.json", linkedOut / "project.json");
    const auto linkedIn = library.addPackage("LinkedIn.pallastrome", ready);
    fs::rename(linkedIn / "project.json", linkedIn / "saved.json");
    fs::create_symlink("saved.json", linkedIn / "project.json");

    const auto scanned = ProjectLibraryModel::scan(library.folder());
    ASSERT_TRUE(scanned.has_value());
    auto names = namesOf(*scanned);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"Backwards", "Empty", "Escaping", "Garbled", "Interrupted", "LinkedIn",
                                           "LinkedOut", "NoScreen", "Old", "Pipe", "Ready", "Shouting"}));

    const ProjectSummary& r = *find(*scanned, "Ready");
    EXPECT_EQ(r.id, library.folder() / "Ready.pallastrome");
    EXPECT_EQ(r.packageURL, r.id);
    EXPECT_EQ(r.availability, ProjectAvailability::ready);
    EXPECT_EQ(r.createdAt, ready.createdAt);
    EXPECT_EQ(r.duration, 20.0);
    EXPECT_EQ(r.width, 1920);
    EXPECT_EQ(r.height, 1080);
    EXPECT_EQ(r.fps, 60);
    EXPECT_EQ(r.screenURL, r.packageURL / "screen.mov");
    EXPECT_EQ(r.thumbnailURL, r.packageURL / "thumbnail.png");
    EXPECT_EQ(r.thumbnailTime, 0.0);
    EXPECT_EQ(r.recoveryInfo, ready.recoveryInfo);
    EXPECT_FALSE(r.hasRecoveryManifest);
    EXPECT_EQ(find(*scanned, "Shouting")->availability, ProjectAvailability::ready);
    EXPECT_EQ(find(*scanned, "LinkedIn")->duration, 20.0);

    struct Unreadable {
        QString name;
        bool hasRecoveryManifest;
    };
    for (const Unreadable& u : {Unreadable{"Empty", false}, Unreadable{"Interrupted", true}, Unreadable{"Old", false},
                                Unreadable{"Garbled", false}, Unreadable{"Pipe", false}, Unreadable{"LinkedOut", false}}) {
        const ProjectSummary& s = *find(*scanned, u.name);
        EXPECT_EQ(s.availability, ProjectAvailability::unavailable) << u.name.toStdString();
        EXPECT_EQ(s.hasRecoveryManifest, u.hasRecoveryManifest) << u.name.toStdString();
        EXPECT_FALSE(s.duration || s.width || s.height || s.fps || s.screenURL || s.thumbnailURL || s.recoveryInfo)
            << u.name.toStdString();
        EXPECT_EQ(s.thumbnailTime, 0.0);
        EXPECT_NE(s.createdAt, ready.createdAt);
    }

    const ProjectSummary& n = *find(*scanned, "NoScreen");
    EXPECT_EQ(n.availability, ProjectAvailability::unavailable);
    EXPECT_EQ(n.duration, 20.0);
    EXPECT_EQ(n.width, 1920);
    EXPECT_TRUE(n.thumbnailURL.has_value());
    EXPECT_EQ(find(*scanned, "Backwards")->duration, 0.0);
    EXPECT_EQ(find(*scanned, "Backwards")->thumbnailTime, 12.0);

    // Names that lead out of the package count as missing files.
    const ProjectSummary& e = *find(*scanned, "Escaping");
    EXPECT_EQ(e.availability, ProjectAvailability::unavailable);
    EXPECT_FALSE(e.screenURL.has_value());
    EXPECT_FALSE(e.thumbnailURL.has_value());
}

TEST(ProjectLibraryScan, NewestModificationFirstAndEqualTimesKeepTheListingOrder)
{
    LibraryFolder library;
    const auto base = sys_days{2026y / April / 2} + 10h;
    struct Entry {
        std::string file;
        sys_seconds modified;
    };
    const Entry entries[] = {{"A.pallastrome", base + 1h}, {"B.pallastrome", base}, {"C.pallastrome", base + 2h},
                             {"D.pallastrome", base}, {"E.pallastrome", base}};
    for (const Entry& entry : entries)
        LibraryFolder::setModified(library.addPackage(entry.file), entry.modified);
    // A package without project.json takes its folder's time.
    fs::create_directories(library.folder() / "F.pallastrome");
    LibraryFolder::setModified(library.folder() / "F.pallastrome", base + 90min);

    std::vector<QString> listed;
    for (const auto& item : fs::directory_iterator(library.folder()))
        if (const QString name = QString::fromStdString(item.path().stem().string()); name == "B" || name == "D" || name == "E")
            listed.push_back(name);

    const auto scanned = ProjectLibraryModel::scan(library.folder());
    ASSERT_TRUE(scanned.has_value());
    std::vector<QString> expected = {"C", "F", "A"};
    expected.insert(expected.end(), listed.begin(), listed.end());
    EXPECT_EQ(namesOf(*scanned), expected);
    EXPECT_EQ(find(*scanned, "C")->modifiedAt, base + 2h);
}

TEST(ProjectLibraryRename, TypedNamesFollowTheNameRules)
{
    const fs::path package = "/videos/Recordings/Demo.pallastrome";
    struct Case {
        QString typed;
        std::optional<std::string> file; // none: refused as an invalid name
    };
    const Case cases[] = {
        {" Demo ", "Demo.pallastrome"},
        {"Demo.pallastrome", "Demo.pallastrome"},
        {" Trip.PALLASTROME \n", "Trip.pallastrome"},
        {"elsewhere/Trip.pallastrome", "Trip.pallastrome"},
        {"Trip .pallastrome", "Trip.pallastrome"},
        {"Café ✓ 2", "Café ✓ 2.pallastrome"},
        {"a.b", "a.b.pallastrome"},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/b", std::nullopt},
        {"/", std::nullopt},
        {"..pallastrome", std::nullopt},
        {".hidden", std::nullopt},
        {"tab\tinside", std::nullopt},
        {QStringLiteral("nul") + QChar(0) + "inside", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto destination = ProjectLibraryModel::destinationURL(package, c.typed);
        if (c.file) {
            ASSERT_TRUE(destination.has_value()) << c.typed.toStdString();
            EXPECT_EQ(*destination, package.parent_path() / *c.file) << c.typed.toStdString();
        } else {
            ASSERT_FALSE(destination.has_value()) << c.typed.toStdString();
            EXPECT_EQ(destination.error().kind, Kind::invalidName);
            EXPECT_EQ(destination.error().description(), "Enter a name that doesn't contain a slash.");
        }
    }
}

TEST(ProjectLibraryRename, NeverReplacesWhatIsAtTheNewName)
{
    LibraryFolder library;
    const auto demo = library.addPackage("Demo.pallastrome");
    library.addPackage("Taken.pallastrome");
    fs::create_directories(library.folder() / "Empty.pallastrome");
    LibraryFolder::writeFile(library.folder() / "File.pallastrome", "x");
    fs::create_symlink(library.folder() / "nowhere", library.folder() / "Dangling.pallastrome");

    for (const QString taken : {"Taken", "Empty", "File", "Dangling"}) {
        const auto renamed = ProjectLibraryModel::renamePackageNow(demo, taken);
        ASSERT_FALSE(renamed.has_value()) << taken.toStdString();
        EXPECT_EQ(renamed.error().kind, Kind::nameAlreadyExists);
        EXPECT_EQ(renamed.error().description(), "A project with that name already exists.");
        EXPECT_TRUE(fs::exists(demo / "project.json"));
    }
    EXPECT_TRUE(fs::is_empty(library.folder() / "Empty.pallastrome"));

    // A name too long for a file name is the user's to shorten; a folder the user may not change is a
    // failed rename, with the file system's words kept.
    const auto tooLong = ProjectLibraryModel::renamePackageNow(demo, QString(300, QChar('x')));
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error().kind, Kind::nameTooLong);
    EXPECT_EQ(tooLong.error().description(), "That name is too long for a file name. Choose a shorter name.");
    EXPECT_TRUE(test::passesAsUnprivilegedUser([&] {
        const auto refused = ProjectLibraryModel::renamePackageNow(demo, "Elsewhere");
        const bool right = !refused && refused.error().kind == Kind::renameFailed && !refused.error().underlying.empty()
                           && refused.error().description()
                                  == "The project couldn't be renamed. Check the folder permissions and try again.";
        if (!right)
            std::fprintf(stderr, "the refused rename gave: %s\n",
                         refused ? "success" : refused.error().description().toStdString().c_str());
        return right;
    }));

    EXPECT_EQ(ProjectLibraryModel::renamePackageNow(demo, " Demo "), demo);
    const auto moved = ProjectLibraryModel::renamePackageNow(demo, "Holiday");
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, library.folder() / "Holiday.pallastrome");
    EXPECT_TRUE(fs::exists(*moved / "project.json"));
    EXPECT_FALSE(fs::exists(demo));
}

// A model over a temporary recordings folder, with a recent-projects list of its own and the
// trash in the temporary folder too.
class ProjectLibraryModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
            m_dataHome = qgetenv("XDG_DATA_HOME");
        fs::create_directories(library.root() / "data");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((library.root() / "data").string()));
    }
    // An unset variable is unset again: an empty one would point the data folder at the working folder.
    void TearDown() override
    {
        if (m_dataHome)
            qputenv("XDG_DATA_HOME", *m_dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    ProjectLibraryModel::Services services()
    {
        ProjectLibraryModel::Services s;
        s.recentProjects.emplace(settings, notifications);
        s.isOpenInEditor = [this](const fs::path& package) { return openInEditor && package == *openInEditor; };
        return s;
    }
    std::vector<std::string> recents() const
    {
        return settings.stringArray(RecentProjectStore::listKey).value_or(std::vector<std::string>{});
    }
    fs::path trashFiles() const { return library.root() / "data" / "Trash" / "files"; }

    LibraryFolder library;
    SettingsStore settings{library.root() / "settings.json"};
    NotificationCenter notifications;
    std::optional<fs::path> openInEditor;

private:
    std::optional<QByteArray> m_dataHome;
};

TEST_F(ProjectLibraryModelTest, ReloadRunsTheRecoveryPassFirstAndDropsAReloadAskedForMeanwhile)
{
    const auto interrupted = library.folder() / "Interrupted.pallastrome";
    fs::create_directories(interrupted);
    int passes = 0;
    auto s = services();
    s.recoverInterruptedRecordings = [&](fs::path folder) -> QCoro::Task<void> {
        ++passes;
        EXPECT_EQ(folder, library.folder());
        QTimer wait;
        wait.start(50);
        co_await wait;
        ProjectStore::save(LibraryFolder::readyProject(), interrupted);
        LibraryFolder::writeFile(interrupted / "screen.mov", "movie");
    };
    ProjectLibraryModel model(library.folder(), std::move(s));
    EXPECT_FALSE(model.isLoading());
    QSignalSpy loading(&model, &ProjectLibraryModel::isLoadingChanged);

    auto first = model.reload();
    EXPECT_TRUE(model.isLoading());
    QCoro::waitFor(model.reload());
    EXPECT_TRUE(model.isLoading());
    QCoro::waitFor(std::move(first));

    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(loading.count(), 2);
    ASSERT_EQ(model.projects().size(), 1u);
    EXPECT_EQ(model.projects().front().availability, ProjectAvailability::ready);
}

TEST_F(ProjectLibraryModelTest, AFolderThatCantBeReadKeepsTheListAndSaysSo)
{
    const auto missing = library.folder() / "Not yet" / "made";
    ProjectLibraryModel model(missing, services());
    QCoro::waitFor(model.reload());
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_TRUE(model.projects().empty());
    EXPECT_FALSE(model.errorMessage());

    library.addPackage("Kept.pallastrome");
    model.updateDirectory(library.folder());
    QCoro::waitFor(model.reload());
    ASSERT_EQ(model.projects().size(), 1u);

    // The folder turns into a file: the refresh fails, the list stays, the error is logged.
    fs::rename(library.folder(), library.root() / "moved away");
    LibraryFolder::writeFile(library.folder(), "a file now");
    testing::LogLines log;
    QCoro::waitFor(model.reload());
    EXPECT_EQ(model.errorMessage(), "Projects couldn't be read from the recordings folder.");
    EXPECT_EQ(model.projects().size(), 1u);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith("Failed to scan projects: ")) << log.lines().front().toStdString();

    // Another spelling of the same folder changes nothing; another folder empties the list and the error.
    model.updateDirectory(library.folder().parent_path() / "." / "x" / ".." / "Recordings");
    EXPECT_EQ(model.projects().size(), 1u);
    EXPECT_TRUE(model.errorMessage().has_value());
    model.updateDirectory(missing);
    EXPECT_TRUE(model.projects().empty());
    EXPECT_FALSE(model.errorMessage().has_value());
}

TEST_F(ProjectLibraryModelTest, RenameMovesThePackageUpdatesRecentsAndReloads)
{
    const auto demo = library.addPackage("Demo.pallastrome");
    const auto other = library.addPackage("Other.pallastrome");
    RecentProjectStore(settings, notifications).record(demo);
    ProjectLibraryModel model(library.folder(), services());
    QCoro::waitFor(model.reload());
    const ProjectSummary summary = *find(model.projects(), "Demo");
    QSignalSpy published(&model, &ProjectLibraryModel::projectsChanged);

    // Unchanged: nothing moves, nothing reloads.
    EXPECT_TRUE(QCoro::waitFor(model.rename(summary, "Demo.pallastrome")).has_value());
    EXPECT_EQ(published.count(), 0);

    const auto refused = QCoro::waitFor(model.rename(summary, "Other"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::nameAlreadyExists);
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(fs::exists(demo) && fs::exists(other));

    openInEditor = demo;
    const auto busy = QCoro::waitFor(model.rename(summary, "Trip"));
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error().kind, Kind::packageInUse);
    EXPECT_TRUE(fs::exists(demo));
    openInEditor.reset();

    ASSERT_TRUE(QCoro::waitFor(model.rename(summary, "  Trip ")).has_value());
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(find(model.projects(), "Trip"));
    EXPECT_FALSE(find(model.projects(), "Demo"));
    EXPECT_EQ(recents(), std::vector<std::string>{(library.folder() / "Trip.pallastrome").string()});
}

TEST_F(ProjectLibraryModelTest, MoveToTrashReportsFailuresAfterReloading)
{
    std::vector<fs::path> packages;
    for (const char* name : {"One.pallastrome", "Two.pallastrome", "Three.pallastrome", "Four.pallastrome"})
        packages.push_back(library.addPackage(name));
    for (const auto& package : packages)
        RecentProjectStore(settings, notifications).record(package);
    ProjectLibraryModel model(library.folder(), services());
    QCoro::waitFor(model.reload());
    ASSERT_EQ(model.projects().size(), 4u);
    const auto summary = [&](const char* name) { return *find(model.projects(), name); };

    QSignalSpy published(&model, &ProjectLibraryModel::projectsChanged);
    EXPECT_TRUE(QCoro::waitFor(model.moveToTrash({})).has_value());
    EXPECT_EQ(published.count(), 0);

    // "Two" vanished behind the library's back: its move fails, the others go.
    const std::vector<ProjectSummary> three = {summary("One"), summary("Two"), summary("Three")};
    fs::remove_all(packages[1]);
    const auto batch = QCoro::waitFor(model.moveToTrash(three));
    ASSERT_FALSE(batch.has_value());
    EXPECT_EQ(batch.error().kind, Kind::batchTrashFailed);
    EXPECT_EQ(batch.error().description(), "2 projects were moved to Trash, but 1 couldn't be moved. Check the "
                                           "remaining projects and try again.");
    EXPECT_EQ(namesOf(model.projects()), std::vector<QString>{"Four"});
    EXPECT_EQ(recents(), std::vector<std::string>{packages[3].string()});
    EXPECT_TRUE(fs::exists(trashFiles() / "One.pallastrome" / "project.json"));
    EXPECT_TRUE(fs::exists(trashFiles() / "Three.pallastrome" / "project.json"));

    const auto single = QCoro::waitFor(model.moveToTrash({three[1]}));
    ASSERT_FALSE(single.has_value());
    EXPECT_EQ(single.error().kind, Kind::trashFailed);
    EXPECT_EQ(single.error().description(),
              "The project couldn't be moved to Trash. Check the folder permissions and try again.");

    openInEditor = packages[3];
    const auto busy = QCoro::waitFor(model.moveToTrash({summary("Four")}));
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error().kind, Kind::packageInUse);
    EXPECT_TRUE(fs::exists(packages[3]));
    EXPECT_EQ(recents(), std::vector<std::string>{packages[3].string()});

    openInEditor.reset();
    EXPECT_TRUE(QCoro::waitFor(model.moveToTrash({summary("Four")})).has_value());
    EXPECT_TRUE(model.projects().empty());
    EXPECT_TRUE(recents().empty());
}

} // namespace
} // namespace pal
