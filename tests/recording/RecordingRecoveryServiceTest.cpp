#include "recording/RecordingRecoveryService.h"

#include "platform/media/MediaFixtures.h"
#include "project/EventJournal.h"
#include "project/ProjectStore.h"
#include "project/RecordingProject.h"
#include "project/RecordingRecoveryManifest.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace pal {
namespace {

namespace fs = std::filesystem;

class Recovery : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = new test::MediaFixtures;
        s_screen = s_fixtures->patternVideo("screen.mov", 25, 3.0, {64, 48});
        s_sound = s_fixtures->sineTone("microphone.m4a", 3.0, 44100, 300, 0.5, 0.5);
    }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
    }

    fs::path folder() const { return m_folder.path().toStdString(); }

    // A package folder with the named files: media are copies of the fixtures, text files as given.
    fs::path package(const std::string& name, const std::map<std::string, std::string>& files)
    {
        const fs::path dir = folder() / name;
        fs::create_directories(dir / "media");
        for (const auto& [file, content] : files) {
            if (content == "<screen>")
                fs::copy_file(s_screen, dir / file);
            else if (content == "<sound>")
                fs::copy_file(s_sound, dir / file);
            else
                std::ofstream(dir / file) << content;
        }
        return dir;
    }

    static std::string manifestText(std::int64_t frameRate)
    {
        return R"({"createdAt":"2025-03-07T14:05:09Z","frameRate":)" + std::to_string(frameRate)
            + R"(,"captureSource":{"type":"area"},"requestedSystemAudio":false,"requestedMicrophone":true,)"
              R"("requestedCamera":false,"embeddedScreenAudioEnabled":false})";
    }

    // Every file of a package with its size: what a scan must never lose.
    static std::map<std::string, std::uintmax_t> contents(const fs::path& dir)
    {
        std::map<std::string, std::uintmax_t> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? entry.file_size() : 0;
        return files;
    }

    static inline test::MediaFixtures* s_fixtures = nullptr;
    static inline fs::path s_screen, s_sound;
    QTemporaryDir m_folder;
};

TEST_F(Recovery, AScanRebuildsInterruptedPackagesAndLeavesEveryOtherOneAsItWas)
{
    const auto withManifest = package("A.pallastrome", {{"screen.mov", "<screen>"}, {"recovery.json", manifestText(24)},
                                                        {"microphone.m4a", "<sound>"}});
    const auto withoutManifest = package("B.PALLASTROME", {{"screen.mov", "<screen>"}});
    const auto damagedManifest = package("C.pallastrome", {{"screen.mov", "<screen>"}, {"recovery.json", "{\"createdAt\": 3"}});
    const auto noMedia = package("D.pallastrome", {{"recovery.json", manifestText(30)}});
    const auto onlyAudio = package("E.pallastrome", {{"microphone.m4a", "<sound>"}, {"recovery.json", manifestText(30)}});
    const auto audioAsScreen = package("F.pallastrome", {{"screen.mov", "<sound>"}, {"recovery.json", manifestText(30)}});
    const auto zeroRate = package("G.pallastrome", {{"screen.mov", "<screen>"}, {"recovery.json", manifestText(0)}});
    package("notes.txt", {});
    package(".hidden.pallastrome", {{"screen.mov", "<screen>"}});
    const auto recording = package("H.pallastrome", {{"screen.mov", "<screen>"}, {"recovery.json", manifestText(30)}});
    // A link named like a package must not get a project written through it.
    const auto elsewhere = package("elsewhere", {{"screen.mov", "<screen>"}});
    fs::create_directory_symlink(elsewhere, folder() / "link.pallastrome");

    const std::vector<fs::path> untouched{noMedia, onlyAudio, audioAsScreen, recording, elsewhere};
    std::vector<std::map<std::string, std::uintmax_t>> before;
    for (const auto& dir : untouched)
        before.push_back(contents(dir));

    RecordingRecoveryService service;
    QCoro::waitFor(service.registerActivePackage(recording));
    auto result = QCoro::waitFor(service.recoverInterruptedRecordings(folder()));
    std::ranges::sort(result.recovered);
    std::ranges::sort(result.failed);
    EXPECT_EQ(result.recovered, (std::vector<fs::path>{withManifest, withoutManifest, damagedManifest, zeroRate}));
    EXPECT_EQ(result.failed, (std::vector<fs::path>{noMedia, onlyAudio, audioAsScreen}));
    for (std::size_t i = 0; i < untouched.size(); ++i)
        EXPECT_EQ(contents(untouched[i]), before[i]) << untouched[i];
    EXPECT_FALSE(fs::exists(folder() / ".hidden.pallastrome" / "project.json"));

    const auto a = ProjectStore::load(withManifest).value();
    ASSERT_TRUE(a.recoveryInfo.has_value());
    EXPECT_EQ(a.recoveryInfo->reason, "Interrupted recording");
    EXPECT_EQ(formatIsoDate(a.createdAt), "2025-03-07T14:05:09Z");
    EXPECT_EQ(a.source.fps, 24);
    EXPECT_EQ(a.captureSource, (CaptureSourceMetadata{CaptureSourceMetadata::Kind::area, {}}));
    EXPECT_EQ(a.media.microphone, "microphone.m4a");
    ASSERT_EQ(a.audioTracks.size(), 1u);
    EXPECT_FALSE(a.audioTracks.front().isDetached);
    EXPECT_FALSE(fs::exists(withManifest / "recovery.json"));
    EXPECT_TRUE(fs::exists(withManifest / "screen.mov"));

    // Without a manifest (or with one that doesn't read) the screen movie says what it can.
    for (const auto& dir : {withoutManifest, damagedManifest}) {
        const auto p = ProjectStore::load(dir).value();
        EXPECT_EQ(p.source.fps, 25);
        EXPECT_FALSE(p.captureSource.has_value());
        EXPECT_EQ(p.media.embeddedScreenAudioEnabled, false);
        EXPECT_EQ(p.recoveryInfo->reason, "Interrupted recording");
    }
    EXPECT_EQ(ProjectStore::load(zeroRate).value().source.fps, 1);

    // A finished package keeps its project and loses a left-over manifest; the failed ones are tried again.
    std::ofstream(withManifest / "recovery.json") << manifestText(30);
    const auto id = a.id;
    const auto again = service.recoverInterruptedRecordingsNow(folder());
    EXPECT_TRUE(again.recovered.empty());
    EXPECT_EQ(again.failed.size(), 3u);
    EXPECT_EQ(ProjectStore::load(withManifest).value().id, id);
    EXPECT_FALSE(fs::exists(withManifest / "recovery.json"));

    // Once its recording ends, the package is open to recovery.
    EXPECT_FALSE(service.recoverPackageNow(recording));
    QCoro::waitFor(service.unregisterActivePackage(recording));
    EXPECT_TRUE(QCoro::waitFor(service.recoverPackage(recording)));
}

TEST_F(Recovery, EventsComeFromTheJournalsUpToTheirLastCompleteRecord)
{
    const std::string move1 = R"({"cursorType":"arrow","event":"move","timestamp":0.5,"x":0.1,"y":0.2})";
    const std::string click = R"({"cursorType":"arrow","event":"leftClick","timestamp":0.5,"x":0.1,"y":0.2})";
    const std::string move2 = R"({"cursorType":"iBeam","event":"move","timestamp":1.0,"x":0.3,"y":0.4})";
    const std::string key = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","isRepeat":false,"keyCode":0,"keyLabel":"A","modifiers":0,"timestamp":0.7})";
    struct Case {
        const char* name;
        std::string cursorJournal;
        std::string keyJournal;
        std::size_t pointerEvents;
        std::size_t presses;
    };
    const Case cases[] = {
        {"a line cut short by the kill", move1 + "\n" + click + "\n" + move2 + "\n" + move2.substr(0, 20), key + "\n{\"id", 3, 1},
        {"a damaged line ends the journal", move1 + "\n" + "garbage\n" + move2 + "\n", key + "\n", 1, 1},
        {"nothing complete", move1.substr(0, 10), "", 0, 0},
        {"batches, one array a line, the last cut short", "[" + move1 + "," + click + "]\n[" + move2 + "]\n[" + move2,
         "[" + key + "]\n", 3, 1},
        {"a damaged batch ends the journal", "[" + move1 + "]\n[garbage]\n[" + move2 + "]\n", "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = package(std::string(c.name) + ".pallastrome",
                                 {{"screen.mov", "<screen>"},
                                  {"recovery.json", manifestText(30)},
                                  {std::string(cursorEventsJournalFileName), c.cursorJournal},
                                  {std::string(keyboardEventsJournalFileName), c.keyJournal}});
        RecordingRecoveryService service;
        ASSERT_TRUE(service.recoverPackageNow(dir));
        const auto project = ProjectStore::load(dir).value();
        EXPECT_EQ(project.media.cursorEvents.has_value(), c.pointerEvents > 0);
        EXPECT_EQ(project.media.keyboardEvents.has_value(), c.presses > 0);
        if (c.pointerEvents > 0) {
            const auto events = readCursorEventsFile(dir / "cursor-events.json").value();
            EXPECT_EQ(events.size(), c.pointerEvents);
            EXPECT_EQ(project.zoomEvents.size(), c.pointerEvents > 1 ? 1u : 0u);
            EXPECT_FALSE(fs::exists(dir / cursorEventsJournalFileName)); // its records are in the file now
        }
        if (c.presses > 0) {
            EXPECT_EQ(readKeyboardEventsFile(dir / "keyboard-events.json").value().size(), c.presses);
            EXPECT_EQ(fs::status(dir / "keyboard-events.json").permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

TEST_F(Recovery, AnUnreadableProjectIsKeptAsideBeforeARebuiltOneTakesItsPlace)
{
    const std::string damaged = "{\"schemaVersion\": 3, \"id\": ";
    const auto dir = package("Damaged.pallastrome", {{"screen.mov", "<screen>"}, {"project.json", damaged}});
    RecordingRecoveryService service;
    const auto result = service.recoverInterruptedRecordingsNow(folder());
    EXPECT_EQ(result.recovered, std::vector<fs::path>{dir});
    EXPECT_TRUE(ProjectStore::load(dir).has_value());
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("project.unreadable-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside.front());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);

    // A folder that can't be listed gives nothing.
    EXPECT_EQ(service.recoverInterruptedRecordingsNow(folder() / "absent"), RecoveryScanResult{});
}

} // namespace
} // namespace pal
