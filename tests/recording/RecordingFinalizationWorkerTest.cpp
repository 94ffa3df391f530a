#include "recording/RecordingFinalizationWorker.h"

#include "platform/media/MediaFixtures.h"
#include "project/EventJournal.h"
#include "project/LoadedEditorProject.h"
#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fstream>

namespace pal {
namespace {

namespace fs = std::filesystem;
using Issue = RecordingCompletionReport::Issue;

// Media made once for every case here; each package gets copies of what it asks for.
class FinalizationMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = new test::MediaFixtures;
        s_screen = s_fixtures->patternVideo("screen.mov", 30, 10.0, {64, 48});
        s_camera = s_fixtures->patternVideo("camera.mov", 30, 10.0, {32, 32});
        // A voice that never stops: loud in every window.
        s_voice = s_fixtures->sineTone("microphone.m4a", 10.0, 44100, 300, 0.5, 0.5);
        s_sound = s_fixtures->sineTone("system-audio.m4a", 10.0, 48000, 440, 0.3, 0.3);
    }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
    }

    struct Package {
        bool screen = true;
        bool camera = false;
        bool microphone = false;
        bool systemAudio = false;
        std::optional<RecordingRecoveryManifest> manifest;
    };

    fs::path makePackage(const Package& contents)
    {
        const auto package = ProjectStore::createPackage("Recording", m_folder.path().toStdString());
        EXPECT_TRUE(package.has_value());
        const auto copy = [&](const fs::path& from, bool wanted) {
            if (wanted) {
                fs::copy_file(from, *package / from.filename());
            }
        };
        copy(s_screen, contents.screen);
        copy(s_camera, contents.camera);
        copy(s_voice, contents.microphone);
        copy(s_sound, contents.systemAudio);
        if (contents.manifest) {
            EXPECT_TRUE(ProjectStore::writeRecoveryManifest(*contents.manifest, *package).has_value());
        }
        // What the trackers journaled while recording.
        std::ofstream(*package / cursorEventsJournalFileName) << "{}\n";
        return *package;
    }

    static RecordingRecoveryManifest manifest(bool requestedSystemAudio, std::optional<CaptureSourceMetadata> source = {})
    {
        return {std::chrono::system_clock::now(), 30, std::move(source), requestedSystemAudio, false, false, false};
    }

    static RecordingFinalizationSnapshot snapshot(const fs::path& package, std::vector<CursorEvent> pointer = {},
                                                  std::optional<CaptureSourceMetadata> source = CaptureSourceMetadata{})
    {
        RecordingFinalizationSnapshot s;
        s.packageURL = package;
        s.frameRate = 30;
        s.captureSource = std::move(source);
        s.cursorEvents = std::move(pointer);
        return s;
    }

    static RecordingProject savedProject(const fs::path& package)
    {
        auto loaded = LoadedEditorProject::loadNow(package, [](const fs::path&) { return true; });
        EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().description());
        return loaded ? loaded->project : RecordingProject{};
    }

    static inline test::MediaFixtures* s_fixtures = nullptr;
    static inline fs::path s_screen, s_camera, s_voice, s_sound;
    QTemporaryDir m_folder;
};

const std::vector<CursorEvent> restingPointer{{0.1, 0.5, 0.5, CursorType::arrow, CursorEventKind::move},
                                              {0.2, 0.5, 0.5, CursorType::arrow, CursorEventKind::leftClick}};

TEST_F(FinalizationMedia, AFinishedPackageHoldsTheProjectAndItsEventsAndNoManifestOrJournal)
{
    const auto package = makePackage({.manifest = manifest(false)});
    auto s = snapshot(package, restingPointer);
    s.keyboardEvents = {{Uuid::random(), 1.0, 0, "A", {}, false}};
    s.recordingFlags = {{Uuid::random(), 2.5}};
    s.primaryVideoHadFinalizationError = true;
    const auto outcome = RecordingFinalizationWorker::finalizeNow(s);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().description();
    EXPECT_EQ(outcome->report.issues, std::set<Issue>{Issue::recoveredMedia});

    const auto project = savedProject(package);
    EXPECT_EQ(project.schemaVersion, 3);
    EXPECT_EQ(project.media.cursorEvents, "cursor-events.json");
    EXPECT_EQ(project.media.keyboardEvents, "keyboard-events.json");
    EXPECT_EQ(project.zoomEvents.size(), 1u);
    EXPECT_EQ(project.recordingFlags.size(), 1u);
    EXPECT_NEAR(project.trimRange.end, 10.0, 0.1);
    EXPECT_EQ(readCursorEventsFile(package / "cursor-events.json").value(), restingPointer);
    EXPECT_FALSE(fs::exists(package / "recovery.json"));
    EXPECT_FALSE(fs::exists(package / cursorEventsJournalFileName));
}

TEST_F(FinalizationMedia, OptionalMediaAreKeptWhenUsableAndMissingSystemAudioIsReportedOnlyWhenAskedFor)
{
    const CaptureSourceMetadata device{CaptureSourceMetadata::Kind::iosDevice, {}};
    struct Case {
        const char* name;
        Package contents;
        std::optional<CaptureSourceMetadata> source;
        std::vector<CursorEvent> pointer;
        std::set<Issue> issues;
        bool systemAudio, microphone, camera, detached, pieces;
    };
    const Case cases[] = {
        {"no pointer events", {.manifest = manifest(false)}, CaptureSourceMetadata{}, {}, {}, false, false, false, true, false},
        {"system audio asked for but missing", {.manifest = manifest(true)}, CaptureSourceMetadata{}, restingPointer,
         {Issue::systemAudioUnavailable}, false, false, false, true, false},
        {"the same without a readable manifest", {}, CaptureSourceMetadata{}, restingPointer, {}, false, false, false, true, false},
        {"a device's sound is in its movie", {.manifest = manifest(true, device)}, device, restingPointer, {}, false, false,
         false, true, false},
        {"system audio and microphone", {.microphone = true, .systemAudio = true, .manifest = manifest(true)},
         CaptureSourceMetadata{}, restingPointer, {}, true, true, false, true, false},
        {"camera without a microphone", {.camera = true, .manifest = {}}, CaptureSourceMetadata{}, restingPointer, {}, false, false, true,
         false, false},
        {"camera and a voice over a resting pointer", {.camera = true, .microphone = true, .manifest = {}}, CaptureSourceMetadata{},
         restingPointer, {}, false, true, true, true, true},
        {"camera and a voice without pointer events", {.camera = true, .microphone = true, .manifest = {}}, CaptureSourceMetadata{}, {}, {},
         false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto package = makePackage(c.contents);
        const auto outcome = RecordingFinalizationWorker::finalizeNow(snapshot(package, c.pointer, c.source));
        ASSERT_TRUE(outcome.has_value()) << outcome.error().description();
        EXPECT_EQ(outcome->report.issues, c.issues);
        const auto project = savedProject(package);
        EXPECT_EQ(project.media.systemAudio.has_value(), c.systemAudio);
        EXPECT_EQ(project.media.microphone.has_value(), c.microphone);
        EXPECT_EQ(project.media.camera.has_value(), c.camera);
        EXPECT_EQ(project.camera.enabled, c.camera);
        EXPECT_EQ(project.camera.isDetached, c.detached);
        EXPECT_EQ(!project.cameraSegments.empty(), c.pieces);
        EXPECT_EQ(project.media.cursorEvents.has_value(), !c.pointer.empty());
        EXPECT_EQ(fs::exists(package / "cursor-events.json"), !c.pointer.empty());
        EXPECT_FALSE(project.media.keyboardEvents || fs::exists(package / "keyboard-events.json"));
        if (c.pointer.empty()) {
            EXPECT_TRUE(project.zoomEvents.empty());
        }
        // Captured tracks follow the clip pieces; the voice is enhanced.
        for (const AudioTrack& track : project.audioTracks) {
            EXPECT_FALSE(track.isDetached);
            EXPECT_EQ(track.microphoneEnhancement.has_value(), track.kind == AudioTrackKind::microphone);
        }
        if (c.pieces) {
            EXPECT_TRUE(project.cameraSegments[1].cameraStyle && project.cameraSegments[1].cameraStyle->isFullScreen);
        }
    }
}

TEST_F(FinalizationMedia, AFailedOrCancelledFinalizationKeepsTheManifestForRecovery)
{
    const auto noScreen = makePackage({.screen = false, .manifest = manifest(false)});
    const auto failed = RecordingFinalizationWorker::finalizeNow(snapshot(noScreen, restingPointer));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, RecordingFinalizationError::Kind::failed);
    EXPECT_EQ(failed.error().description(), "The media file is missing.");
    EXPECT_TRUE(fs::exists(noScreen / "recovery.json"));
    EXPECT_TRUE(fs::exists(noScreen / cursorEventsJournalFileName));
    EXPECT_FALSE(fs::exists(noScreen / "cursor-events.json") || fs::exists(noScreen / "project.json"));

    const auto package = makePackage({.camera = true, .microphone = true, .manifest = manifest(false)});
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = RecordingFinalizationWorker::finalizeNow(snapshot(package, restingPointer), stop.get_token());
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().kind, RecordingFinalizationError::Kind::cancelled);
    EXPECT_TRUE(fs::exists(package / "recovery.json"));
    EXPECT_FALSE(fs::exists(package / "project.json"));

    // A project that can't be saved (its name is taken by a folder) keeps the manifest and the event file.
    fs::create_directory(package / "project.json");
    const auto unsaved = RecordingFinalizationWorker::finalizeNow(snapshot(package, restingPointer));
    ASSERT_FALSE(unsaved.has_value());
    EXPECT_TRUE(fs::exists(package / "recovery.json"));
    EXPECT_TRUE(fs::exists(package / "cursor-events.json"));
}

TEST_F(FinalizationMedia, TheWorkerFinalizesOffTheMainThreadAndReturnsTheSameOutcome)
{
    const auto package = makePackage({.manifest = manifest(true)});
    RecordingFinalizationWorker worker;
    RecordingFinalizing& finalizing = worker;
    const auto outcome = QCoro::waitFor(finalizing.finalize(snapshot(package, restingPointer), {}));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->report.issues, std::set<Issue>{Issue::systemAudioUnavailable});
    EXPECT_TRUE(fs::exists(package / "project.json"));
}

} // namespace
} // namespace pal
