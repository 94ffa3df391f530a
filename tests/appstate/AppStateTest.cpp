#include "appstate/AppState.h"
#include "appstate/RecentProjectsModel.h"
#include "platform/system/NotificationCenter.h"

#include "SettingsFixture.h"
#include "support/ManualScheduler.h"

#include <QStringList>

namespace pal {
namespace {

namespace fs = std::filesystem;

class AppStateTest : public SettingsFixture {
protected:
    AppStateTest() : m_model(RecentProjectStore(store(), m_center)) {}

    // Records the order in which the state publishes its changes.
    void watch(AppState& state)
    {
        const auto log = [this](const char* name) { return [this, name] { m_published.append(QString::fromLatin1(name)); }; };
        QObject::connect(&state, &AppState::screenChanged, log("screen"));
        QObject::connect(&state, &AppState::quickExportSessionChanged, log("quickExportSession"));
        QObject::connect(&state, &AppState::openEditorPackageURLChanged, log("openEditorPackageURL"));
        QObject::connect(&state, &AppState::pendingRecordingRequestChanged, log("pendingRecordingRequest"));
        QObject::connect(&m_model, &RecentProjectsModel::packageURLsChanged, log("recentProjects"));
    }


    NotificationCenter m_center;
    RecentProjectsModel m_model;
    QStringList m_published;
};

TEST_F(AppStateTest, ANewStateShowsTheRecorderInThePresentationAskedFor)
{
    for (const bool compact : {false, true}) {
        const AppState state(m_model, compact);
        EXPECT_EQ(state.screen(), AppScreen(RecorderScreen{}));
        EXPECT_EQ(state.recorderPresentation(), compact ? RecorderPresentation::compact : RecorderPresentation::full);
        EXPECT_FALSE(state.quickExportSession());
        EXPECT_FALSE(state.pendingRecordingRequest());
    }
}

TEST_F(AppStateTest, OpeningTheEditorClearsTheSessionAndRecordsTheProjectBeforeTheScreenChanges)
{
    const fs::path older = makePackage("Older.pallastrome");
    const fs::path package = makePackage("Recording.pallastrome");
    m_model.store().record(older);
    AppState state(m_model, true);
    state.showQuickExport(older, std::nullopt);
    watch(state);

    const RecordingCompletionReport report{{RecordingCompletionReport::Issue::lowDisk}};
    state.openEditor(package, report);

    EXPECT_EQ(m_published, (QStringList{"quickExportSession", "openEditorPackageURL", "recentProjects", "screen"}));
    EXPECT_FALSE(state.quickExportSession());
    EXPECT_EQ(state.openEditorPackageURL(), package);
    EXPECT_EQ(state.screen(), AppScreen(EditorScreen{package, report}));
    EXPECT_EQ(m_model.packageURLs(), (std::vector<fs::path>{package, older}));
}

TEST_F(AppStateTest, ShowingTheRecorderOrTheQuickExportPanelChangesOnlyWhatItShould)
{
    const fs::path package = makePackage("Open.pallastrome");
    AppState state(m_model, false);
    state.openEditor(package, std::nullopt);
    state.showRecorder(CaptureSourceKind::window);
    EXPECT_EQ(state.pendingRecordingRequest(), CaptureSourceKind::window);

    watch(state);
    state.showRecorder(std::nullopt);
    EXPECT_FALSE(state.pendingRecordingRequest());
    EXPECT_EQ(m_published, (QStringList{"quickExportSession", "pendingRecordingRequest", "screen"}));

    state.setScreen(EditorScreen{package, std::nullopt});
    m_published.clear();
    state.showQuickExport(package, std::nullopt);
    EXPECT_EQ(m_published, (QStringList{"screen", "quickExportSession"}));
    EXPECT_EQ(state.screen(), AppScreen(RecorderScreen{}));
    EXPECT_EQ(state.quickExportSession(), (QuickExportSession{package, std::nullopt}));
    EXPECT_EQ(state.openEditorPackageURL(), package) << "the panel leaves the editor's package alone";

    // The package may be passed straight from the screen the call replaces.
    state.setScreen(EditorScreen{package, std::nullopt});
    state.showQuickExport(std::get<EditorScreen>(state.screen()).packageURL, std::nullopt);
    EXPECT_EQ(state.quickExportSession(), (QuickExportSession{package, std::nullopt}));
    state.openEditor(state.quickExportSession()->packageURL, std::nullopt);
    EXPECT_EQ(state.screen(), AppScreen(EditorScreen{package, std::nullopt}));
}

TEST_F(AppStateTest, ScreensAreEqualOnlyWithTheSamePackageAndReport)
{
    using Issue = RecordingCompletionReport::Issue;
    const AppScreen plain = EditorScreen{"/p.pallastrome", std::nullopt};
    struct Case {
        AppScreen other;
        bool equal;
    };
    const Case cases[] = {
        {EditorScreen{"/p.pallastrome", std::nullopt}, true},
        {EditorScreen{"/p.pallastrome", RecordingCompletionReport{}}, false},
        {EditorScreen{"/q.pallastrome", std::nullopt}, false},
        {RecorderScreen{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain == c.other, c.equal) << c.other.index();
    EXPECT_EQ(AppScreen(EditorScreen{"/p", RecordingCompletionReport{{Issue::lowDisk}}}),
              AppScreen(EditorScreen{"/p", RecordingCompletionReport{{Issue::lowDisk}}}));
    EXPECT_NE(AppScreen(EditorScreen{"/p", RecordingCompletionReport{{Issue::lowDisk}}}),
              AppScreen(EditorScreen{"/p", RecordingCompletionReport{{Issue::recoveredMedia}}}));
}

TEST_F(AppStateTest, TheOpenDocumentIsHeldWeakly)
{
    AppState state(m_model, false);
    pal::testing::ManualScheduler scheduler;
    auto document = std::make_unique<ProjectDocument>(RecordingProject{}, "/nowhere/Demo.pallastrome", scheduler);
    std::vector<ProjectDocument*> seen;
    QObject::connect(&state, &AppState::openEditorDocumentChanged,
                     [&] { seen.push_back(state.openEditorDocument()); });
    ProjectDocument* const opened = document.get();
    state.setOpenEditorDocument(opened);
    EXPECT_EQ(state.openEditorDocument(), opened);
    document.reset();
    EXPECT_EQ(state.openEditorDocument(), nullptr);
    EXPECT_EQ(seen, (std::vector<ProjectDocument*>{opened, nullptr})) << "observers hear of both";
}

} // namespace
} // namespace pal
