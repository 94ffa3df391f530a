#include "ProjectFixtures.h"
#include "support/ManualScheduler.h"

#include "platform/system/RegularFile.h"
#include "project/ProjectDocument.h"
#include "project/UndoableProjectDocumentKey.h"
#include "project/ProjectMigration.h"
#include "project/ProjectStore.h"
#include "project/AtomicFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace pal {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

QStringList* capturedLines = nullptr;
void captureHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines)
        capturedLines->append(message);
}

// The project with `count` touching one-second clip pieces over as many seconds of recording.
RecordingProject withOneSecondPieces(RecordingProject project, int count)
{
    std::vector<ClipSegment> pieces;
    for (int i = 0; i < count; ++i) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = i;
        piece.sourceEnd = i + 1;
        piece.timelineStart = i;
        pieces.push_back(piece);
    }
    project.clipSegments = std::move(pieces);
    project.trimRange = {0, double(count)};
    return project;
}

class ProjectDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = ProjectStore::createPackage("Demo", fs::path(dir.path().toStdString())).value();
        document = std::make_unique<ProjectDocument>(testing::sampleProject(), package, scheduler);
        QObject::connect(document.get(), &ProjectDocument::saveStateChanged, [this](ProjectSaveState s) {
            if (s == ProjectSaveState::saved)
                ++saves;
        });
    }
    std::optional<RecordingProject> onDisk() const
    {
        const auto text = readRegularFile(package / "project.json", ProjectStore::documentByteLimit);
        if (!text)
            return std::nullopt;
        return ProjectMigration::decode(*text).value();
    }
    // Moves the clock; saves that fall due run on the document's save thread and are waited for.
    void advance(std::chrono::milliseconds by)
    {
        scheduler.advance(by);
        if (document)
            document->finishSaves();
    }
    void setPadding(double padding)
    {
        document->modify([padding](RecordingProject& p) { p.canvas.padding = padding; });
    }

    QTemporaryDir dir;
    fs::path package;
    testing::ManualScheduler scheduler;
    std::unique_ptr<ProjectDocument> document;
    int saves = 0;
};

TEST_F(ProjectDocumentTest, ADragBecomesOneSaveAndOneUndoStep)
{
    const RecordingProject original = document->project();
    for (int i = 1; i <= 10; ++i) {
        setPadding(10 * i);
        advance(100ms);
    }
    EXPECT_EQ(document->saveState(), ProjectSaveState::pending);
    // Last write at 0.9 s: the step closes at 1.3 s, the save comes at 1.9 s.
    advance(299ms);
    EXPECT_FALSE(document->canUndo());
    advance(1ms);
    EXPECT_TRUE(document->canUndo());
    EXPECT_EQ(document->undoActionName(), "Edit Canvas");
    ASSERT_EQ(document->history().undoEntries().size(), 1u);
    EXPECT_EQ(document->history().undoEntries().front().snapshot, original);

    advance(599ms);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(onDisk().has_value());
    advance(1ms);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);
    EXPECT_EQ(onDisk()->canvas.padding, 100);
    advance(10s);
    EXPECT_EQ(saves, 1);
}

TEST_F(ProjectDocumentTest, AGestureThatRestsLongerThanTheDelayIsStillOneStep)
{
    setPadding(5); // an earlier edit, whose step the press must not swallow
    auto drag = std::make_unique<ProjectGestureHold>(*document);
    advance(400ms); // nothing written in the gesture yet: the earlier step closes on its timer
    ASSERT_EQ(document->history().undoEntries().size(), 1u);
    const RecordingProject beforeDrag = document->project();
    for (const double padding : {20.0, 30.0, 40.0}) {
        setPadding(padding);
        advance(2s); // the pointer rests far longer than the delay
    }
    { ProjectGestureHold nested(*document); } // holds nest: an inner end closes nothing
    advance(2s);
    EXPECT_EQ(document->history().undoEntries().size(), 1u);

    drag.reset(); // the release: the step closes one delay later, as after any last write
    advance(399ms);
    EXPECT_EQ(document->history().undoEntries().size(), 1u);
    advance(1ms);
    ASSERT_EQ(document->history().undoEntries().size(), 2u);
    document->undo();
    EXPECT_EQ(document->project(), beforeDrag);

    // An edit that commits inside a gesture closes its step at once; a hold that outlives its
    // document ends quietly.
    drag = std::make_unique<ProjectGestureHold>(*document);
    setPadding(60);
    document->commitCheckpoint();
    EXPECT_EQ(document->history().undoEntries().size(), 2u);
    EXPECT_FALSE(document->canRedo());
    document.reset();
    drag.reset();
}

TEST_F(ProjectDocumentTest, ChangesThatCancelOutMakeNoStepButStillSave)
{
    const double padding = document->project().canvas.padding;
    setPadding(padding + 5);
    setPadding(padding);
    advance(2s);
    EXPECT_FALSE(document->canUndo());
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(onDisk().has_value());
}

TEST_F(ProjectDocumentTest, UndoAndRedoFollowTheNewestChange)
{
    const RecordingProject original = document->project();
    setPadding(40);
    document->commitCheckpoint();
    advance(2s);
    const RecordingProject padded = document->project();

    document->modify([](RecordingProject& p) { p.zoomEvents.clear(); });
    advance(100ms); // still inside the checkpoint window
    document->undo();
    EXPECT_EQ(document->project(), padded);
    EXPECT_EQ(document->redoActionName(), "Delete Zoom");
    EXPECT_EQ(document->undoActionName(), "Edit Canvas");
    EXPECT_EQ(document->saveState(), ProjectSaveState::pending);

    document->redo();
    EXPECT_TRUE(document->project().zoomEvents.empty());
    document->undo();

    // A new change empties the redo list; redo then does nothing.
    document->modify([](RecordingProject& p) { p.trimRange.end = 10; });
    document->redo();
    EXPECT_EQ(document->project().trimRange.end, 10);
    EXPECT_FALSE(document->canRedo());

    // The next change after an undo takes the undone-to project as its baseline.
    document->undo();
    EXPECT_EQ(document->project(), padded);
    setPadding(80);
    document->commitCheckpoint();
    EXPECT_EQ(document->history().undoEntries().back().snapshot, padded);
    advance(1s);
    EXPECT_EQ(onDisk()->canvas.padding, 80);

    document->undo();
    document->undo();
    EXPECT_EQ(document->project(), original);
    EXPECT_FALSE(document->canUndo());
    document->undo();
    EXPECT_EQ(document->project(), original);
}

TEST_F(ProjectDocumentTest, HistoryKeepsTwoHundredSteps)
{
    for (int i = 1; i <= 201; ++i) {
        setPadding(i);
        document->commitCheckpoint();
    }
    EXPECT_EQ(document->history().undoEntries().size(), 200u);
    EXPECT_EQ(document->history().undoEntries().front().snapshot.canvas.padding, 1);
    EXPECT_TRUE(document->canUndo());
}

// Each step keeps what it changed, not another copy of the whole project, and undo still brings
// back every project exactly.
TEST_F(ProjectDocumentTest, UndoStepsShareWhatTheyDidNotChange)
{
    document->setProject(withOneSecondPieces(document->project(), 1000));
    document->commitCheckpoint();

    std::vector<RecordingProject> versions{document->project()};
    const std::function<void(RecordingProject&)> edits[] = {
        [](RecordingProject& p) { p.zoomEvents[0].scale = 3; },
        [](RecordingProject& p) { p.clipSegments[500].speed = 2; },
        [](RecordingProject& p) { p.mediaOverlays[0].startTime = 5; },
        [](RecordingProject& p) { p.clipSegments[10].sourceEnd = 10.5; },
    };
    for (const auto& edit : edits) {
        document->modify(edit);
        document->commitCheckpoint();
        versions.push_back(document->project());
    }
    const auto& steps = document->history().undoEntries();
    ASSERT_EQ(steps.size(), 5u);
    const auto apart = [&](std::size_t later) {
        return steps[later].snapshot.clipSegments.elementsStoredApartFrom(steps[later - 1].snapshot.clipSegments);
    };
    // steps[i + 1] holds versions[i]: the project before edits[i].
    EXPECT_EQ(apart(2), 0u) << "a zoom edit keeps no clip piece";
    EXPECT_GT(apart(3), 0u);
    EXPECT_LE(apart(3), CowList<ClipSegment>::packedBlockSize) << "a one-piece edit keeps one block";
    EXPECT_EQ(apart(4), 0u) << "an overlay edit keeps no clip piece";
    EXPECT_TRUE(steps[4].snapshot.zoomEvents.sharesStorageWith(steps[3].snapshot.zoomEvents));

    for (std::size_t i = versions.size() - 1; i-- > 0;) {
        document->undo();
        ASSERT_EQ(document->project(), versions[i]) << "undo to version " << i;
    }
    for (std::size_t i = 1; i < versions.size(); ++i) {
        document->redo();
        ASSERT_EQ(document->project(), versions[i]) << "redo to version " << i;
    }
}

// The automatic save writes on the document's save thread while the main thread goes on; saves land
// in the order they were made, so the file ends with the newest project.
TEST_F(ProjectDocumentTest, AutomaticSavesRunBesideTheInterfaceInOrder)
{
    document->setProject(withOneSecondPieces(document->project(), 3000));
    scheduler.advance(1s); // only the clock: nothing waits for the save here
    EXPECT_EQ(document->saveState(), ProjectSaveState::pending);
    for (int waited = 0; !onDisk() && waited < 2000; ++waited)
        std::this_thread::sleep_for(5ms); // no events are handled meanwhile: the write is not on this thread
    ASSERT_TRUE(onDisk().has_value());
    EXPECT_EQ(document->saveState(), ProjectSaveState::pending) << "the result is taken in on the main thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);

    for (int padding = 1; padding <= 5; ++padding) {
        setPadding(padding);
        scheduler.advance(1s); // saves of padding 1...5 queue up behind each other
    }
    setPadding(6);
    EXPECT_TRUE(document->save());
    EXPECT_EQ(onDisk()->canvas.padding, 6);
    QCoreApplication::processEvents(); // the earlier saves' results come in late
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);
    EXPECT_EQ(onDisk()->canvas.padding, 6);

    setPadding(7);
    scheduler.advance(1s);
    setPadding(8); // a newer change: the save of 7 must not call the document saved
    document->finishSaves();
    EXPECT_EQ(onDisk()->canvas.padding, 7);
    EXPECT_EQ(document->saveState(), ProjectSaveState::pending);
    advance(1s);
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);
    EXPECT_EQ(onDisk()->canvas.padding, 8);
}

TEST_F(ProjectDocumentTest, AFailedSaveIsReportedAndTheNextGoodOneRecovers)
{
    fs::remove_all(package);
    QStringList lines;
    capturedLines = &lines;
    const auto previous = qInstallMessageHandler(captureHandler);
    setPadding(12);
    advance(1s);
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    EXPECT_EQ(document->saveState(), ProjectSaveState::failed);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to save project: ")));
    EXPECT_EQ(document->project().canvas.padding, 12); // the edit stays

    fs::create_directories(package);
    EXPECT_TRUE(document->save());
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);

    // Text that can't be encoded fails the automatic save from its timer like any other failure.
    document->modify([](RecordingProject& p) { p.audioTracks[0].name = "Caf\xE9"; });
    advance(1s);
    EXPECT_EQ(document->saveState(), ProjectSaveState::failed);
    EXPECT_EQ(onDisk()->canvas.padding, 12);
    EXPECT_NE(onDisk()->audioTracks[0].name, document->project().audioTracks[0].name);
    document->modify([](RecordingProject& p) { p.audioTracks[0].name = "Caf\xC3\xA9"; });
    advance(1s);
    EXPECT_EQ(document->saveState(), ProjectSaveState::saved);
    EXPECT_EQ(onDisk()->audioTracks[0].name, "Caf\xC3\xA9");
    EXPECT_EQ(onDisk()->canvas.padding, 12);
}

TEST_F(ProjectDocumentTest, AReleasedDocumentNeitherSavesNorCheckpoints)
{
    setPadding(33);
    EXPECT_GT(scheduler.pendingCount(), 0u);
    document.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    advance(5s);
    EXPECT_FALSE(onDisk().has_value());
}

// The menu's Undo and Redo items read everything through the key, and hear of every change there.
TEST_F(ProjectDocumentTest, TheMenusFollowThePublishedDocument)
{
    UndoableProjectDocumentKey key;
    std::vector<ProjectDocument*> published;
    int menuUpdates = 0;
    QObject::connect(&key, &UndoableProjectDocumentKey::documentChanged,
                     [&](ProjectDocument* d) { published.push_back(d); });
    QObject::connect(&key, &UndoableProjectDocumentKey::undoRedoChanged, [&] { ++menuUpdates; });
    EXPECT_FALSE(key.canUndo());
    EXPECT_EQ(key.undoTitle(), "Undo");
    key.undo(); // nothing published: nothing happens

    key.publish(document.get());
    key.publish(document.get());
    EXPECT_EQ(published, std::vector<ProjectDocument*>{document.get()});
    EXPECT_FALSE(key.canUndo());

    menuUpdates = 0;
    setPadding(40);
    document->commitCheckpoint();
    EXPECT_EQ(menuUpdates, 1);
    EXPECT_TRUE(key.canUndo());
    EXPECT_FALSE(key.canRedo());
    EXPECT_EQ(key.undoTitle(), "Undo Edit Canvas");
    EXPECT_EQ(key.redoTitle(), "Redo");

    key.undo();
    EXPECT_EQ(menuUpdates, 2);
    EXPECT_NE(document->project().canvas.padding, 40);
    EXPECT_EQ(key.redoTitle(), "Redo Edit Canvas");
    key.redo();
    EXPECT_EQ(document->project().canvas.padding, 40);

    // The editor lets its document go: the key empties and says so.
    document.reset();
    EXPECT_EQ(key.document(), nullptr);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published.back(), nullptr);
    EXPECT_FALSE(key.canUndo());
    EXPECT_EQ(key.undoTitle(), "Undo");
}

} // namespace
} // namespace pal
