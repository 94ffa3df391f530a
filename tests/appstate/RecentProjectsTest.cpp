#include "appstate/AppNotifications.h"
#include "appstate/RecentProjectStore.h"
#include "appstate/RecentProjectsModel.h"
#include "platform/system/NotificationCenter.h"

#include "SettingsFixture.h"

#include <QCoreApplication>

namespace pal {
namespace {

namespace fs = std::filesystem;

class RecentProjectsTest : public SettingsFixture {
protected:
    RecentProjectsTest()
    {
        m_center.observe(AppNotifications::recentProjectsDidChange, &m_context,
                         [this](const QVariantMap&) { ++m_changes; });
    }

    RecentProjectStore recents() { return RecentProjectStore(store(), m_center); }


    std::vector<std::string> storedList() { return store().stringArray(RecentProjectStore::listKey).value_or(std::vector<std::string>{}); }

    NotificationCenter m_center;
    QObject m_context;
    int m_changes = 0;
};

TEST_F(RecentProjectsTest, RecordingKeepsTheTenNewestFirstWithoutDuplicatesAndPostsEachChange)
{
    std::vector<fs::path> packages;
    for (int i = 0; i < 11; ++i)
        packages.push_back(makePackage("Recording " + std::to_string(i) + ".pallastrome"));
    for (const fs::path& package : packages)
        recents().record(package);
    recents().record(packages[5]);
    // The same package spelled with "." and ".." is one entry.
    recents().record(packages[7].parent_path() / "." / "x" / ".." / packages[7].filename());

    const std::vector<fs::path> loaded = recents().load();
    ASSERT_EQ(loaded.size(), 10u);
    EXPECT_EQ(loaded[0], packages[7]);
    EXPECT_EQ(loaded[1], packages[5]);
    EXPECT_EQ(loaded[2], packages[10]);
    EXPECT_EQ(loaded.back(), packages[1]) << "the oldest fell off";
    EXPECT_EQ(store().string(RecentProjectStore::legacyKey), packages[7].string());
    EXPECT_EQ(m_changes, 13);
}

TEST_F(RecentProjectsTest, LoadingDropsOnlyWhatIsGoneAndWritesTheListBack)
{
    const fs::path kept = makePackage("Kept.pallastrome");
    const fs::path upperCase = makePackage("Shouting.PALLASTROME");
    const fs::path deleted = makePackage("Deleted.pallastrome");
    // A recording that was interrupted holds only its manifest until it is recovered.
    const fs::path interrupted = makeFolder("Interrupted.pallastrome");
    std::ofstream(interrupted / "recovery.json") << "{}";
    const fs::path plainFolder = makeFolder("Plain");
    const fs::path aFile = makeFile("File.pallastrome");
    const fs::path dangling = root() / "Link.pallastrome";
    fs::create_symlink(root() / "nowhere", dangling);
    for (const fs::path& p : {dangling, aFile, plainFolder, interrupted, deleted, upperCase, kept})
        recents().record(p);
    fs::remove_all(deleted);
    m_changes = 0;

    const std::vector<fs::path> loaded = recents().load();
    EXPECT_EQ(loaded, (std::vector<fs::path>{kept, upperCase, interrupted, plainFolder, aFile}));
    EXPECT_EQ(storedList(), (std::vector<std::string>{kept.string(), upperCase.string(), interrupted.string(),
                                                      plainFolder.string(), aFile.string()}));
    EXPECT_EQ(store().string(RecentProjectStore::legacyKey), kept.string());
    EXPECT_EQ(m_changes, 0) << "loading posts nothing";
}

TEST_F(RecentProjectsTest, APackageWhoseNameIsNotUtf8IsListedAsItIs)
{
    const fs::path latin1 = makePackage("Caf\xE9.pallastrome");
    const fs::path unicode = makePackage("Caf\xC3\xA9.pallastrome");
    ASSERT_TRUE(recents().record(latin1));
    ASSERT_TRUE(recents().record(unicode));
    reopenStore();
    EXPECT_EQ(recents().load(), (std::vector<fs::path>{unicode, latin1}));
    EXPECT_EQ(store().path(RecentProjectStore::legacyKey), unicode);
    ASSERT_TRUE(recents().remove(latin1));
    EXPECT_EQ(recents().load(), std::vector<fs::path>{unicode});
}

TEST_F(RecentProjectsTest, AListHoldingANonStringFallsBackToTheSinglePath)
{
    const fs::path package = makePackage("Only.pallastrome");
    const std::string listWithNumber = R"(["/x.pallastrome", 7])";
    storeWithFile(R"({"recentProjects.packageURLs": )" + listWithNumber + R"(, "recentProject.packageURL": ")" +
                  package.string() + R"("})");
    EXPECT_EQ(recents().load(), (std::vector<fs::path>{package}));
    EXPECT_FALSE(store().stringArray(RecentProjectStore::listKey)) << "nothing was written over the odd list";

    // Only a single path that is gone: the list becomes empty and the single key goes.
    storeWithFile(R"({"recentProject.packageURL": "/gone/Old.pallastrome"})");
    EXPECT_TRUE(recents().load().empty());
    EXPECT_EQ(store().stringArray(RecentProjectStore::listKey), std::vector<std::string>{});
    EXPECT_FALSE(store().contains(RecentProjectStore::legacyKey));
}

TEST_F(RecentProjectsTest, ReplaceRemoveAndClearKeepTheListAndTheSinglePathInStep)
{
    const fs::path a = makePackage("A.pallastrome");
    const fs::path b = makePackage("B.pallastrome");
    const fs::path c = makePackage("C.pallastrome");
    for (const fs::path& p : {c, b, a})
        recents().record(p); // list: a, b, c
    m_changes = 0;

    recents().replace(makeFolder("Unknown.pallastrome"), a);
    EXPECT_EQ(m_changes, 0) << "an unknown package changes nothing";

    // Renaming b onto c's path leaves one entry, where b was.
    recents().replace(b, c);
    EXPECT_EQ(storedList(), (std::vector<std::string>{a.string(), c.string()}));
    EXPECT_EQ(m_changes, 1);

    recents().replace(a, b);
    EXPECT_EQ(store().string(RecentProjectStore::legacyKey), b.string());

    recents().remove(c);
    EXPECT_EQ(storedList(), std::vector<std::string>{b.string()});
    EXPECT_EQ(store().string(RecentProjectStore::legacyKey), b.string()) << "c was not the most recent";
    recents().remove(b);
    EXPECT_FALSE(store().contains(RecentProjectStore::legacyKey));

    recents().record(a);
    recents().clear();
    EXPECT_FALSE(store().contains(RecentProjectStore::listKey));
    EXPECT_FALSE(store().contains(RecentProjectStore::legacyKey));
    EXPECT_EQ(m_changes, 6);
}

TEST_F(RecentProjectsTest, TheModelReloadsAfterTheChangingCodeHasReturned)
{
    const fs::path a = makePackage("A.pallastrome");
    const fs::path b = makePackage("B.pallastrome");
    recents().record(a);
    RecentProjectsModel model(recents());
    EXPECT_EQ(model.mostRecentPackageURL(), a);
    int changes = 0;
    QObject::connect(&model, &RecentProjectsModel::packageURLsChanged, [&] { ++changes; });

    recents().record(b);
    EXPECT_EQ(model.mostRecentPackageURL(), a) << "not yet: the reload is queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(model.packageURLs(), (std::vector<fs::path>{b, a}));
    EXPECT_EQ(changes, 1);

    recents().clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.mostRecentPackageURL());
}

} // namespace
} // namespace pal
