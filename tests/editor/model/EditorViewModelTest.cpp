#include "FakeEditorMedia.h"
#include "project/ProjectFixtures.h"
#include "support/LogLines.h"
#include "support/ManualScheduler.h"

#include "editor/model/EditorViewModel.h"

#include <QTemporaryDir>

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using fixtures::piece;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeMediaServices;
using testing::FakePlayer;
using testing::RecordingFollower;

// 0–10 s of the recording, a 5 s gap, then 10–20 s at double speed: 20 s of timeline.
RecordingProject editedProject(std::optional<std::string> camera = std::nullopt)
{
    RecordingProject project = testing::sampleProject();
    project.clipSegments = std::vector<ClipSegment>{piece(1, 0, 10, 0), piece(2, 10, 20, 15, 2)};
    project.trimRange = {0, 20};
    project.media.camera = std::move(camera);
    project.camera.isDetached = false;
    return project;
}

class EditorViewModelTest : public ::testing::Test {
protected:
    void open(RecordingProject project, std::vector<CursorEvent> cursor = {}, std::vector<KeyboardEvent> keys = {},
              std::set<EditorProjectLoadWarning> warnings = {})
    {
        document = std::make_unique<ProjectDocument>(std::move(project), package, scheduler, 1h, 1h);
        EditorViewModelEnvironment environment{media, scheduler, [this](EditorViewModel&) {
                                                   auto made = std::make_unique<RecordingFollower>();
                                                   follower = made.get();
                                                   return made;
                                               }};
        model = std::make_unique<EditorViewModel>(*document, std::move(cursor), std::move(keys), std::move(warnings),
                                                  std::move(environment));
    }
    // Opened, its length known and the first edited composition in place.
    void openReady(RecordingProject project = editedProject())
    {
        open(std::move(project));
        media.durationDone(20.0);
        completeBuildsAndSwap();
    }
    // Completes the newest build (and the camera's, if asked for) and the swap's seeks.
    void completeBuildsAndSwap()
    {
        media.completeBuild(media.builds.size() - 1);
        if (model->cameraSourceURL())
            media.completeBuild(media.builds.size() - 1);
        screen().completeSeek(screen().seeks.size() - 1);
        runPosted();
        if (FakePlayer* camera = cameraPlayer()) {
            camera->completeSeek(camera->seeks.size() - 1);
            runPosted();
        }
    }
    void runPosted() { scheduler.advance(0ms); }
    // Completes the newest screen build and, with a camera, the camera's.
    void completeBuilds()
    {
        media.completeBuild(media.builds.size() - 1);
        if (model->cameraSourceURL())
            media.completeBuild(media.builds.size() - 1);
    }
    void edit(const std::function<void(RecordingProject&)>& change) { document->modify(change); }
    FakePlayer& screen() { return *media.players.at(0); }
    FakePlayer* cameraPlayer() { return static_cast<FakePlayer*>(model->cameraPlayer().get()); }
    std::vector<std::string> takeCalls() { return std::exchange(follower->calls, {}); }

    QTemporaryDir dir;
    fs::path package = fs::path(dir.path().toStdString());
    testing::ManualScheduler scheduler;
    FakeMediaServices media;
    RecordingFollower* follower = nullptr;
    std::unique_ptr<ProjectDocument> document;
    std::unique_ptr<EditorViewModel> model;
};

TEST_F(EditorViewModelTest, OpeningResolvesMediaNamesInsideThePackageOnly)
{
    struct Case {
        std::optional<std::string> screen, camera;
        std::optional<fs::path> screenFile, cameraFile;
        bool cameraWarning, loadError;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "screen.mov", std::nullopt, false, false},
        {"capture.mp4", "camera.mov", "capture.mp4", "camera.mov", false, false},
        {"screen.mov", "../camera.mov", "screen.mov", std::nullopt, true, false},
        {"/etc/passwd", std::nullopt, std::nullopt, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.value_or("(none)") + " / " + c.camera.value_or("(none)"));
        media = FakeMediaServices{};
        RecordingProject project = editedProject(c.camera);
        project.media.screen = c.screen;
        open(project);
        const fs::path canonical = fs::canonical(package);
        EXPECT_EQ(model->screenSourceURL(), c.screenFile ? canonical / *c.screenFile : fs::path{});
        EXPECT_EQ(model->cameraSourceURL(), c.cameraFile ? std::optional(canonical / *c.cameraFile) : std::nullopt);
        EXPECT_EQ(model->cameraPlayer() != nullptr, c.cameraFile.has_value());
        EXPECT_EQ(media.players.size(), c.cameraFile ? 2u : 1u);
        for (FakePlayer* player : media.players) {
            ASSERT_EQ(player->observers.size(), 1u);
            EXPECT_EQ(player->observers.begin()->second.first, (MediaTime{1, 30}));
        }
        EXPECT_EQ(model->mediaLoadWarnings().contains(EditorProjectLoadWarning::cameraUnavailable), c.cameraWarning);
        EXPECT_EQ(model->loadError().has_value(), c.loadError);
        // An unreadable name is never handed to the media layer.
        EXPECT_EQ(media.durationRequests.size(), c.loadError ? 0u : 1u);
        model.reset();
    }
}

TEST_F(EditorViewModelTest, RecordedEventsAreSortedStablyAndKeptAsGiven)
{
    auto pointer = [](double t, CursorEventKind kind, double x) { return CursorEvent{t, x, 0, CursorType::arrow, kind}; };
    auto key = [](double t, std::string label) {
        KeyboardEvent e;
        e.timestamp = t;
        e.keyLabel = std::move(label);
        return e;
    };
    const std::vector<CursorEvent> clicksOnly{pointer(2, CursorEventKind::leftClick, 0.1),
                                              pointer(1, CursorEventKind::leftClick, 0.2),
                                              pointer(2, CursorEventKind::leftClick, 0.3)};
    const std::vector<KeyboardEvent> keys{key(3, "c"), key(1, "a"), key(3, "d"), key(2, "b")};
    open(editedProject(), clicksOnly, keys, {EditorProjectLoadWarning::cursorEventsUnavailable});

    EXPECT_FALSE(model->hasCursorMovement());
    ASSERT_EQ(model->clickEvents().size(), 3u);
    EXPECT_EQ(model->clickEvents()[1].x, 0.1); // equal times keep the recorded order
    EXPECT_EQ(model->clickEvents()[2].x, 0.3);
    EXPECT_EQ(model->clickTimestamps(), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(model->keyboardEvents(), keys);
    EXPECT_EQ(model->keyTimestamps(), (std::vector<double>{1, 2, 3, 3}));
    std::vector<std::string> sortedLabels;
    for (const KeyboardEvent& e : model->sortedKeyboardEvents())
        sortedLabels.push_back(e.keyLabel);
    EXPECT_EQ(sortedLabels, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(model->mediaLoadWarnings().contains(EditorProjectLoadWarning::cursorEventsUnavailable));

    open(editedProject(), {pointer(0.5, CursorEventKind::move, 0.5)});
    EXPECT_TRUE(model->hasCursorMovement());
    EXPECT_TRUE(model->clickEvents().empty());
}

TEST_F(EditorViewModelTest, TheLoadedLengthPutsTheRecordingInAndStartsTheFirstBuildAtOnce)
{
    open(editedProject());
    EXPECT_EQ(screen().currentItem(), nullptr);
    EXPECT_TRUE(media.builds.empty());

    media.durationDone(20.0);
    EXPECT_EQ(model->duration(), 20.0);
    ASSERT_NE(screen().currentItem(), nullptr);
    EXPECT_EQ(screen().currentItem()->durationSeconds(), 20.0);
    // Not held back by the quiet time of edits.
    ASSERT_EQ(media.builds.size(), 1u);
    EXPECT_FALSE(media.builds[0].request.isCamera);
    EXPECT_FALSE(media.builds[0].request.timelineDuration.has_value());
    EXPECT_EQ(media.builds[0].request.mapper.timelineDuration(), 20.0);

    media.completeBuild(0);
    const auto& segments = screen().currentItem()->segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].kind, CompositionSegment::Kind::empty);
    EXPECT_EQ(segments[2].timelineStart, 15 * 600);
    int swaps = 0;
    QObject::connect(model.get(), &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    screen().completeSeek(screen().seeks.size() - 1);
    runPosted();
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio tracks", "audio 0 forced", "overlays 0", "sounds reset 0"}));
    // Later ticks end at the edited timeline's end, not the raw recording's.
    EXPECT_EQ(screen().endObservers.size(), 1u);
    EXPECT_EQ(screen().endObservers.begin()->second.first, screen().currentItem());
}

TEST_F(EditorViewModelTest, AnUnreadableLengthReportsTheLoadAndBuildsNothing)
{
    testing::LogLines log;
    open(editedProject());
    media.durationDone(std::unexpected(MediaError::damaged));
    EXPECT_EQ(model->duration(), 0.0);
    EXPECT_EQ(model->loadError(), std::string(EditorViewModel::screenLoadFailedText));
    EXPECT_TRUE(media.builds.empty());
    EXPECT_TRUE(log.lines().join("\n").contains("Failed to load screen asset duration"));
}

TEST_F(EditorViewModelTest, SeeksAreExactAndClampedToTheTimeline)
{
    openReady();
    takeCalls();
    for (const auto& [asked, reached] : std::vector<std::pair<double, double>>{{-3, 0}, {25, 20}, {7.5, 7.5}}) {
        SCOPED_TRACE(asked);
        model->seek(asked);
        EXPECT_EQ(model->currentTime(), reached);
        EXPECT_EQ(screen().seeks.back().time, reached);
        EXPECT_EQ(screen().seeks.back().tolerance, 0.0);
        const std::string at = reached == 7.5 ? "7.5" : std::to_string(int(reached));
        EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio " + at + " forced", "sounds reset " + at, "overlays " + at}));
    }
    // The playhead inside a piece and inside the gap.
    model->seek(17.5);
    EXPECT_EQ(model->currentScreenSourceTime(), 15.0);
    model->seek(12);
    EXPECT_EQ(model->currentScreenSourceTime(), std::nullopt);
}

TEST_F(EditorViewModelTest, PlayFromTheEndStartsOverAndTheEndOfTheTimelineStopsThere)
{
    openReady();
    model->seek(20);
    const std::size_t before = screen().seeks.size();
    model->play();
    ASSERT_EQ(screen().seeks.size(), before + 1);
    EXPECT_EQ(screen().seeks.back().time, 0.0);
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 1.0f);

    // Ticks run after the player's callback has returned, in their own turn.
    takeCalls();
    screen().tick(3);
    EXPECT_EQ(model->currentTime(), 0.0);
    runPosted();
    EXPECT_EQ(model->currentTime(), 3.0);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"clicks 3", "keys 3", "overlay tick 3", "audio 3"}));

    screen().tick(20.02);
    runPosted();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 0.0f);
    EXPECT_EQ(model->currentTime(), 20.0);
    EXPECT_EQ(screen().seeks.back().time, 20.0);
    // The player's report of that seek, on its own coarser grid, a rounding past the end.
    screen().tick(20.001);
    runPosted();
    EXPECT_EQ(model->currentTime(), 20.0);

    // Paused: a tick still moves the clock (a seek reported it) but plays no sounds, and the end
    // notification does nothing.
    takeCalls();
    screen().tick(5);
    runPosted();
    EXPECT_EQ(model->currentTime(), 5.0);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"overlay tick 5", "audio 5"}));
    const std::size_t seeks = screen().seeks.size();
    screen().reachEnd();
    runPosted();
    EXPECT_EQ(screen().seeks.size(), seeks);

    model->play();
    screen().reachEnd();
    runPosted();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->currentTime(), 20.0);
}

// Playback rests on the end's picture, and the player reports that a hair before the end: Play
// anywhere less than a frame (1/60 s here) before the end starts over; a frame or more before it
// plays on from there.
TEST_F(EditorViewModelTest, PlayWithinAFrameOfTheEndStartsOver)
{
    openReady();
    struct Case {
        const char* what;
        double restsAt;
        bool startsOver;
    };
    for (const Case& c : {Case{"a hair before the end", 20 - 1e-4, true}, Case{"half a frame before", 20 - 0.5 / 60, true},
                          Case{"one frame before", 20 - 1.0 / 60, false}, Case{"two frames before", 20 - 2.0 / 60, false}}) {
        SCOPED_TRACE(c.what);
        model->seek(3);
        model->play();
        screen().tick(20.01);
        runPosted();
        ASSERT_FALSE(model->isPlaying());
        // The player's report after its seek to the end, or a step back from it.
        screen().tick(c.restsAt);
        runPosted();
        ASSERT_EQ(model->currentTime(), c.restsAt);

        const std::size_t before = screen().seeks.size();
        model->play();
        EXPECT_TRUE(model->isPlaying());
        EXPECT_EQ(screen().rate(), 1.0f);
        if (c.startsOver) {
            ASSERT_EQ(screen().seeks.size(), before + 1);
            EXPECT_EQ(screen().seeks.back().time, 0.0);
            EXPECT_EQ(model->currentTime(), 0.0);
        } else {
            EXPECT_EQ(screen().seeks.size(), before);
            EXPECT_EQ(model->currentTime(), c.restsAt);
        }
        model->pause();
    }
}

TEST_F(EditorViewModelTest, ScrubbingSeeksAtOnceThenAtMostOncePerPauseToTheNewestPosition)
{
    openReady();
    const std::size_t before = screen().seeks.size();
    for (int i = 0; i < 20; ++i) {
        model->scrub(1.0 + 0.1 * i);
        EXPECT_DOUBLE_EQ(model->currentTime(), 1.0 + 0.1 * i); // the clock follows every position
        scheduler.advance(1ms);
    }
    ASSERT_EQ(screen().seeks.size(), before + 1);
    EXPECT_EQ(screen().seeks.back().time, 1.0);
    EXPECT_DOUBLE_EQ(screen().seeks.back().tolerance, 1.0 / 30);

    scheduler.advance(13ms); // 33 ms after the first seek
    ASSERT_EQ(screen().seeks.size(), before + 2);
    EXPECT_DOUBLE_EQ(screen().seeks.back().time, 2.9);
    scheduler.advance(100ms);
    EXPECT_EQ(screen().seeks.size(), before + 2);

    // Out of range positions stay on the timeline.
    model->scrub(-1);
    EXPECT_EQ(model->currentTime(), 0.0);
    model->scrub(99);
    EXPECT_EQ(model->currentTime(), 20.0);
}

// A player's tick is handled in a later turn. The user may move the playhead in between: the tick
// then tells where the playhead was, and must not take it back there (the stage would draw the
// old moment's zoom over the new moment's picture).
TEST_F(EditorViewModelTest, ATickReadBeforeTheUserMovedThePlayheadDoesNotMoveItBack)
{
    openReady(editedProject("camera.mov"));
    struct Case {
        const char* what;
        std::function<void()> move;
        double lands;
    };
    const std::vector<Case> cases{
        {"a seek", [&] { model->seek(7); }, 7},
        {"a scrub and its end", [&] { model->scrub(8); model->endScrubbing(); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->seek(2);
        runPosted();
        // The players report the old place; the user moves before those reports are handled.
        screen().tick(2);
        cameraPlayer()->tick(2);
        c.move();
        runPosted();
        EXPECT_EQ(model->currentTime(), c.lands);
        EXPECT_EQ(model->renderState()->snapshot().playheadTime, c.lands);
        EXPECT_EQ(model->playbackClock().cameraCurrentTime(), c.lands);
        // What the players report after the move counts.
        screen().tick(c.lands + 0.5);
        cameraPlayer()->tick(c.lands + 0.5);
        runPosted();
        EXPECT_EQ(model->currentTime(), c.lands + 0.5);
        EXPECT_EQ(model->playbackClock().cameraCurrentTime(), c.lands + 0.5);
    }

    // During a drag the player shows the position it was last sent to while the pointer has gone
    // on; its report of that position leaves the playhead under the pointer.
    model->scrub(5);
    model->scrub(6);
    ASSERT_EQ(screen().seeks.back().time, 5.0);
    screen().tick(5);
    runPosted();
    EXPECT_EQ(model->currentTime(), 6.0);
    scheduler.advance(40ms);
    ASSERT_EQ(screen().seeks.back().time, 6.0);
    screen().tick(6);
    runPosted();
    EXPECT_EQ(model->currentTime(), 6.0);
    model->endScrubbing();
}

TEST_F(EditorViewModelTest, AScrubThatBeganWhilePlayingResumesAfterItsFinalExactSeek)
{
    openReady();
    model->endScrubbing(); // without a scrub: nothing
    EXPECT_FALSE(model->isPlaying());

    model->play();
    model->scrub(4);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 0.0f);
    model->endScrubbing();
    const std::size_t firstEnd = screen().seeks.size() - 1;
    EXPECT_EQ(screen().seeks[firstEnd].tolerance, 0.0);
    EXPECT_FALSE(model->isPlaying()); // not before the seek has completed

    // A new drag begins before that seek completes: its end resumes, not the old one.
    model->scrub(6);
    screen().completeSeek(firstEnd);
    runPosted();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(model->shouldResumeAfterScrub());
    model->endScrubbing();
    screen().completeSeek(screen().seeks.size() - 1);
    runPosted();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 1.0f);
    EXPECT_EQ(model->currentTime(), 6.0);

    // Paused when the drag began: stays paused.
    model->pause();
    model->scrub(2);
    model->endScrubbing();
    screen().completeSeek(screen().seeks.size() - 1);
    runPosted();
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(EditorViewModelTest, SpeedAppliesToRunningPlayersOrWaitsForTheNextPlay)
{
    openReady(editedProject("camera.mov"));
    int changes = 0;
    QObject::connect(model.get(), &EditorViewModel::playbackSpeedChanged, [&] { ++changes; });
    model->setPlaybackSpeed(PlaybackSpeed::x1);
    EXPECT_EQ(changes, 0);

    model->setPlaybackSpeed(PlaybackSpeed::x4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(screen().rate(), 0.0f);
    takeCalls();
    model->play();
    EXPECT_EQ(screen().rate(), 4.0f);
    EXPECT_EQ(cameraPlayer()->rate(), 4.0f);
    EXPECT_EQ(takeCalls().front(), "audio rate 4");

    model->setPlaybackSpeed(PlaybackSpeed::x8);
    EXPECT_EQ(screen().rate(), 8.0f);
    EXPECT_EQ(cameraPlayer()->rate(), 8.0f);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio rate 8", "audio 0 forced", "overlays 0"}));

    // The sound goes where the picture is when the speed changes, not where the last tick was.
    screen().time = 3.25;
    model->setPlaybackSpeed(PlaybackSpeed::x2);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio rate 2", "audio 3.25 forced", "overlays 0"}));
}

TEST_F(EditorViewModelTest, PowerSavingPutsTheObserversInAgainAtItsRate)
{
    openReady(editedProject("camera.mov"));
    auto intervals = [](const FakePlayer& player) {
        std::vector<MediaTime> found;
        for (const auto& [token, observer] : player.observers)
            found.push_back(observer.first);
        return found;
    };
    model->setPowerSaving(true);
    EXPECT_EQ(model->previewUpdateFPS(), 15);
    EXPECT_EQ(intervals(screen()), (std::vector<MediaTime>{{1, 15}}));
    EXPECT_EQ(intervals(*cameraPlayer()), (std::vector<MediaTime>{{1, 15}}));
    const auto tokens = screen().observers.begin()->first;
    model->setPowerSaving(true);
    EXPECT_EQ(screen().observers.begin()->first, tokens);
    model->setPowerSaving(false);
    EXPECT_EQ(intervals(screen()), (std::vector<MediaTime>{{1, 30}}));

    // The camera's observer moves only the camera's time.
    cameraPlayer()->tick(2.5);
    runPosted();
    EXPECT_EQ(model->playbackClock().cameraCurrentTime(), 2.5);
    EXPECT_EQ(model->currentTime(), 0.0);
}

TEST_F(EditorViewModelTest, TimingEditsRebuildOnceAfterTheQuietTimeAndOtherEditsNever)
{
    openReady();
    ASSERT_EQ(media.builds.size(), 1u);

    // A drag: five edits 20 ms apart.
    for (int i = 0; i < 5; ++i) {
        edit([i](RecordingProject& p) { p.clipSegments.edit()[1].speed = 2.5 + i * 0.5; });
        scheduler.advance(20ms);
    }
    scheduler.advance(59ms);
    EXPECT_EQ(media.builds.size(), 1u);
    scheduler.advance(1ms); // 80 ms after the last
    ASSERT_EQ(media.builds.size(), 2u);
    // Built from the project as the last edit left it.
    EXPECT_EQ(media.builds[1].request.mapper.runs(), model->screenMapper().runs());
    EXPECT_LT(model->screenMapper().timelineDuration(), 20.0);
    completeBuildsAndSwap();

    // Looks and sounds don't touch the pictures' timing.
    edit([](RecordingProject& p) { p.canvas.padding = 40; });
    edit([](RecordingProject& p) { p.clipSegments.edit()[0].microphoneVolume = 0.5; });
    edit([](RecordingProject& p) { p.keySoundSegments = std::vector<ClipSegment>{piece(3, 0, 5, 0)}; });
    scheduler.advance(500ms);
    EXPECT_EQ(media.builds.size(), 2u);

    // An edit and its undo within the quiet time still rebuild once.
    edit([](RecordingProject& p) { p.camera.isDetached = true; });
    scheduler.advance(30ms);
    edit([](RecordingProject& p) { p.camera.isDetached = false; });
    scheduler.advance(200ms);
    EXPECT_EQ(media.builds.size(), 3u);
}

TEST_F(EditorViewModelTest, ASupersededRebuildNeverTouchesThePlayers)
{
    openReady();
    testing::LogLines log;
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    scheduler.advance(80ms);
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 5; });
    scheduler.advance(80ms);
    ASSERT_EQ(media.builds.size(), 3u);
    EXPECT_TRUE(media.builds[1].stop.stop_requested());
    EXPECT_FALSE(media.builds[2].stop.stop_requested());

    const auto shown = screen().currentItem();
    const int replacements = screen().replacements;
    media.completeBuild(1);
    EXPECT_EQ(screen().currentItem(), shown);
    EXPECT_EQ(screen().replacements, replacements);

    // The same when the older build fails: nothing is reported.
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 8; });
    scheduler.advance(80ms);
    media.failBuild(2, TimelineCompositionError{TimelineCompositionError::Kind::media, MediaError::damaged});
    EXPECT_FALSE(model->loadError().has_value());
    EXPECT_FALSE(log.lines().join("\n").contains("Failed to build"));

    media.completeBuild(3);
    EXPECT_NE(screen().currentItem(), shown);
    EXPECT_DOUBLE_EQ(screen().currentItem()->durationSeconds(), model->screenMapper().timelineDuration());
    EXPECT_LT(screen().currentItem()->durationSeconds(), 20.0);
}

TEST_F(EditorViewModelTest, ASwapKeepsThePlayheadOnTheNewTimelineAndThePlayState)
{
    openReady(editedProject("camera.mov"));
    model->seek(18);
    model->setPlaybackSpeed(PlaybackSpeed::x4);
    model->play();
    // The timeline ends before the playhead: the first piece alone is left.
    edit([](RecordingProject& p) { p.clipSegments.edit().pop_back(); });
    scheduler.advance(80ms);
    const double end = model->screenMapper().timelineDuration();
    ASSERT_EQ(end, 10.0);
    media.completeBuild(media.builds.size() - 1);
    // The camera's item is laid out to exactly the screen timeline's length.
    ASSERT_TRUE(media.builds.back().request.isCamera);
    EXPECT_EQ(media.builds.back().request.timelineDuration, end);
    media.completeBuild(media.builds.size() - 1);

    EXPECT_EQ(model->currentTime(), end);
    EXPECT_EQ(screen().seeks.back().time, end);
    EXPECT_EQ(screen().seeks.back().tolerance, 0.0);
    EXPECT_EQ(screen().rate(), 0.0f); // paused until the seeks have completed
    takeCalls();
    screen().completeSeek(screen().seeks.size() - 1);
    runPosted();
    EXPECT_EQ(cameraPlayer()->seeks.back().time, end);
    cameraPlayer()->completeSeek(cameraPlayer()->seeks.size() - 1);
    runPosted();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 4.0f);
    EXPECT_EQ(cameraPlayer()->rate(), 4.0f);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio 10 forced", "overlays 10", "sounds reset 10", "audio rate 4"}));

    // Paused throughout: stays paused.
    model->pause();
    edit([](RecordingProject& p) { p.clipSegments.edit()[0].speed = 2; });
    scheduler.advance(80ms);
    completeBuildsAndSwap();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(screen().rate(), 0.0f);
}

TEST_F(EditorViewModelTest, ASwapWhilePlayingChangesPictureAndSoundOverTogetherWithoutStopping)
{
    openReady(editedProject("camera.mov"));
    model->seek(4);
    screen().completeSeek(screen().seeks.size() - 1);
    model->play();
    int playingChanges = 0;
    int swaps = 0;
    QObject::connect(model.get(), &EditorViewModel::isPlayingChanged, [&] { ++playingChanges; });
    QObject::connect(model.get(), &EditorViewModel::compositionSwapped, [&] { ++swaps; });
    const int replacements = screen().replacements;
    const auto seeks = screen().seeks.size();

    // An edit of the second piece while the first plays.
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    scheduler.advance(80ms);
    completeBuilds();
    // Both players get their new composition at the playhead; neither stops nor seeks.
    ASSERT_EQ(screen().changes.size(), 1u);
    ASSERT_EQ(cameraPlayer()->changes.size(), 1u);
    EXPECT_EQ(screen().changes[0].generation, model->compositionRebuildGeneration());
    EXPECT_EQ(screen().replacements, replacements);
    EXPECT_EQ(screen().seeks.size(), seeks);
    EXPECT_EQ(screen().rate(), 1.0f);
    EXPECT_TRUE(model->isPlaying());

    // Until the picture has changed over, the sound plays on as it was.
    takeCalls();
    screen().tick(4.4);
    runPosted();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"clicks 4.4", "keys 4.4", "overlay tick 4.4", "audio 4.4"}));
    EXPECT_EQ(swaps, 0);

    // Then the sound is placed at the playhead on the new timeline.
    screen().time = 4.5;
    screen().completeChange(0);
    runPosted();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"audio 4.5 forced", "overlays 4.5", "sounds reset 4.5"}));
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(playingChanges, 0);
    EXPECT_EQ(screen().itemGeneration, model->compositionRebuildGeneration());
    EXPECT_DOUBLE_EQ(screen().currentItem()->durationSeconds(), model->screenMapper().timelineDuration());

    // A newer rebuild before the change over: the older one's change does nothing.
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 2; });
    scheduler.advance(80ms);
    completeBuilds();
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 3; });
    scheduler.advance(80ms);
    completeBuilds();
    ASSERT_EQ(screen().changes.size(), 3u);
    takeCalls();
    screen().completeChange(1);
    runPosted();
    EXPECT_TRUE(takeCalls().empty());
    screen().completeChange(2);
    runPosted();
    EXPECT_EQ(swaps, 2);
}

TEST_F(EditorViewModelTest, UnusableCameraMediaIsDroppedAndTheScreenEditStillPlays)
{
    testing::LogLines log;
    open(editedProject("camera.mov"));
    media.durationDone(20.0);
    media.completeBuild(0);
    ASSERT_EQ(media.builds.size(), 2u);
    media.failBuild(1, TimelineCompositionError{TimelineCompositionError::Kind::media, MediaError::fileMissing});

    EXPECT_EQ(model->cameraPlayer(), nullptr);
    EXPECT_FALSE(model->cameraSourceURL().has_value());
    EXPECT_TRUE(model->mediaLoadWarnings().contains(EditorProjectLoadWarning::cameraUnavailable));
    EXPECT_EQ(log.lines().filter("Ignoring unavailable camera media").size(), 1);
    ASSERT_NE(screen().currentItem(), nullptr);
    EXPECT_EQ(screen().currentItem()->segments().size(), 3u);

    // Later rebuilds build the screen alone.
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    scheduler.advance(80ms);
    EXPECT_EQ(media.builds.size(), 3u);
    EXPECT_FALSE(media.builds.back().request.isCamera);
}

TEST_F(EditorViewModelTest, AFailedScreenBuildKeepsThePlayedItemUntilABuildSucceeds)
{
    testing::LogLines log;
    open(editedProject());
    media.durationDone(20.0);
    const auto raw = screen().currentItem();
    media.failBuild(0, TimelineCompositionError{TimelineCompositionError::Kind::fileReadCorruptFile, MediaError::noVideoTrack});
    EXPECT_EQ(model->loadError(), std::string(EditorViewModel::timelineBuildFailedText));
    EXPECT_EQ(screen().currentItem(), raw);
    EXPECT_EQ(log.lines().filter("Failed to build timeline composition").size(), 1);

    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    scheduler.advance(80ms);
    completeBuildsAndSwap();
    EXPECT_NE(screen().currentItem(), raw);
    EXPECT_FALSE(model->loadError().has_value());
}

TEST_F(EditorViewModelTest, TearDownStopsEverythingOnceAndLateWorkChangesNothing)
{
    openReady(editedProject("camera.mov"));
    model->play();
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    scheduler.advance(80ms);
    const std::size_t pending = media.builds.size() - 1;

    model->tearDown();
    EXPECT_TRUE(model->isTornDown());
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(media.builds[pending].stop.stop_requested());
    for (FakePlayer* player : media.players) {
        EXPECT_EQ(player->currentItem(), nullptr);
        EXPECT_EQ(player->rate(), 0.0f);
        EXPECT_TRUE(player->observers.empty());
    }
    EXPECT_TRUE(screen().endObservers.empty());
    model->tearDown();
    EXPECT_EQ(std::ranges::count(follower->calls, "tear down"), 1);

    media.completeBuild(pending);
    runPosted();
    model->play();
    EXPECT_EQ(screen().currentItem(), nullptr);
    EXPECT_EQ(screen().rate(), 0.0f);
    EXPECT_FALSE(model->isPlaying());
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 10; });
    scheduler.advance(200ms);
    EXPECT_EQ(media.builds.size(), pending + 1);
}

TEST_F(EditorViewModelTest, WorkPendingWhenTheModelGoesAwayDoesNothing)
{
    openReady();
    model->scrub(3);
    edit([](RecordingProject& p) { p.clipSegments.edit()[1].speed = 4; });
    screen().tick(1);
    scheduler.advance(80ms);
    ASSERT_EQ(media.builds.size(), 2u);
    model.reset();
    document.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // A build answering late reaches nothing.
    media.completeBuild(1);
    scheduler.advance(1s);
}

} // namespace
} // namespace pal
