#include "platform/media/VideoFrameReader.h"
#include "project/EventJournal.h"
#include "project/ProjectStore.h"
#include "project/RecordedEventFiles.h"
#include "project/RecordingProject.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/RecordingMediaValidator.h"
#include "recording/RecordingRecoveryService.h"
#include "capture/screen/ScreenTestSupport.h"
#include "support/XTestInput.h"

#include <QProcess>
#include <QTemporaryDir>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A recorder killed 7 s into its recording (no stop, no finalization, nothing flushed on the way
// out): the next launch's scan rebuilds the project from what reached the disk.
TEST(KilledRecording, TheNextLaunchRebuildsTheProjectFromTheMovieAndTheJournals)
{
    QTemporaryDir recordings;
    const fs::path folder = recordings.path().toStdString();
    const auto package = ProjectStore::createPackage("Recording 2026-01-01 at 09.03.04", folder);
    ASSERT_TRUE(package.has_value());
    const RecordingRecoveryManifest manifest{std::chrono::system_clock::now(), 30, CaptureSourceMetadata{}, false, false,
                                             false, false};
    ASSERT_TRUE(ProjectStore::writeRecoveryManifest(manifest, *package).has_value());

    test::XTestInput input;
    input.movePointer(100, 100);
    // A window whose colour changes all the time, so pictures come at the frame rate.
    test::ServerWindows windows;
    const auto flashing = windows.make({600, 300, 400, 300}, 0x202020);

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QStringLiteral(PAL_KILLED_RECORDER), {QString::fromStdString(package->string())});
    ASSERT_TRUE(recorder.waitForStarted(10000));
    ASSERT_TRUE(recorder.waitForReadyRead(20000)) << "the recorder never recorded";
    const QByteArray line = recorder.readLine();
    ASSERT_TRUE(line.startsWith("recording")) << line.toStdString();
    // The recorder prints its first picture's time on the steady clock: times below are on the
    // recording's own timeline, however late its line was read.
    bool parsed = false;
    const double originSeconds = line.mid(int(std::strlen("recording"))).trimmed().toDouble(&parsed);
    ASSERT_TRUE(parsed) << line.toStdString();
    const auto origin = Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(originSeconds)));

    // What reached the disk so far: the movie's complete part and the journals' last flushes.
    const auto onDisk = [&] {
        const auto movie = RecordingMediaValidator::validateVideo(*package / "screen.mov");
        const auto journal = readCursorEventsJournal(*package / cursorEventsJournalFileName);
        const bool movieLongEnough = movie && movie->duration >= 5.0;
        const bool journalHasTheClick = journal && !journal->empty() && journal->back().timestamp >= 5.5 &&
                                        std::ranges::count(*journal, CursorEventKind::leftClick, &CursorEvent::event) == 1;
        const auto keys = readKeyboardEventsJournal(*package / keyboardEventsJournalFileName);
        return movieLongEnough && journalHasTheClick && keys && keys->size() == 1;
    };

    // The pointer crosses the screen in steps, clicks at 2 s, and a key goes down at 3 s. The kill
    // comes at 7 s or, on a machine too busy to have written 5 s of it by then, once it has.
    int step = 0;
    bool clicked = false;
    bool typed = false;
    double keyAt = 0;
    while (Clock::now() - origin < 7s || (Clock::now() - origin < 90s && !onDisk())) {
        const double t = std::chrono::duration<double>(Clock::now() - origin).count();
        input.movePointer(100 + (step % 80) * 10, 100 + (step % 40) * 10);
        ++step;
        windows.setColour(flashing, std::uint32_t(step % 2 ? 0x3060c0 : 0xc06030));
        windows.sync();
        if (!clicked && t >= 2.0) {
            input.pressButton();
            std::this_thread::sleep_for(50ms);
            input.releaseButton();
            clicked = true;
        }
        if (!typed && t >= 3.0) {
            input.tapKey(XKB_KEY_k);
            keyAt = t;
            typed = true;
        }
        std::this_thread::sleep_for(50ms);
    }
    const double killedAt = std::chrono::duration<double>(Clock::now() - origin).count();
    ::kill(pid_t(recorder.processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_EQ(recorder.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(fs::exists(*package / "recovery.json"));
    ASSERT_FALSE(fs::exists(*package / "project.json"));

    const auto killedScreen = RecordingMediaValidator::validateVideo(*package / "screen.mov");
    ASSERT_TRUE(killedScreen.has_value()) << killedScreen.error().description() << " ("
                                          << fs::file_size(*package / "screen.mov") << " bytes)";
    RecordingRecoveryService service;
    const auto result = service.recoverInterruptedRecordingsNow(folder);
    ASSERT_EQ(result.recovered, std::vector<fs::path>{*package});
    const auto project = ProjectStore::load(*package);
    ASSERT_TRUE(project.has_value()) << project.error().description();
    ASSERT_TRUE(project->recoveryInfo.has_value());
    EXPECT_EQ(project->recoveryInfo->reason, "Interrupted recording");
    EXPECT_EQ(formatIsoDate(project->createdAt), formatIsoDate(manifest.createdAt));
    EXPECT_FALSE(fs::exists(*package / "recovery.json"));

    // The movie holds at least 5 s, and its pictures decode up to there.
    const auto screen = RecordingMediaValidator::validateVideo(*package / "screen.mov");
    ASSERT_TRUE(screen.has_value()) << screen.error().description();
    EXPECT_GE(screen->duration, 5.0);
    EXPECT_GE(project->trimRange.end, 5.0);
    auto reader = VideoFrameReader::open(*package / "screen.mov");
    ASSERT_TRUE(reader.has_value());
    const auto frame = reader->frameAt(MediaTime{5 * 600, 600});
    EXPECT_TRUE(frame.has_value());

    // Pointer events up to the last journal flush (at most a second before the kill), with the click.
    ASSERT_EQ(project->media.cursorEvents, "cursor-events.json");
    const auto events = readCursorEventsFile(*package / "cursor-events.json");
    ASSERT_TRUE(events.has_value());
    ASSERT_FALSE(events->empty());
    EXPECT_GE(events->back().timestamp, 5.5);
    EXPECT_LT(events->back().timestamp, killedAt);
    const auto clicks = std::ranges::count(*events, CursorEventKind::leftClick, &CursorEvent::event);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(project->zoomEvents.size(), 1u);
    // The pointer's path: many of the places it was moved to.
    std::vector<std::pair<double, double>> places;
    for (const auto& event : *events)
        if (places.empty() || places.back() != std::pair{event.x, event.y})
            places.emplace_back(event.x, event.y);
    EXPECT_GT(places.size(), 20u);

    ASSERT_EQ(project->media.keyboardEvents, "keyboard-events.json");
    const auto presses = readKeyboardEventsFile(*package / "keyboard-events.json");
    ASSERT_TRUE(presses.has_value());
    ASSERT_EQ(presses->size(), 1u);
    EXPECT_EQ(presses->front().keyLabel, "K");
    // The key went down after the click and before the pointer's last journalled sample.
    const auto click = std::ranges::find(*events, CursorEventKind::leftClick, &CursorEvent::event);
    ASSERT_NE(click, events->end());
    EXPECT_GT(presses->front().timestamp, click->timestamp);
    EXPECT_GE(presses->front().timestamp, keyAt - 0.01); // the server's clock counts milliseconds
    EXPECT_LT(presses->front().timestamp, killedAt);
    EXPECT_FALSE(fs::exists(*package / cursorEventsJournalFileName));
}

} // namespace
} // namespace pal
