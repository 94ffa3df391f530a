#include "appstate/AppSettingsStore.h"
#include "recording/RecordingsFolder.h"

#include "SettingsFixture.h"
#include "support/ChildProcess.h"

#include <unistd.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

class AppSettingsStoreTest : public SettingsFixture {
protected:
    fs::path defaultFolder() const { return root() / "Videos" / "Pallastrome"; }
    std::unique_ptr<AppSettingsStore> makeSettings() { return std::make_unique<AppSettingsStore>(store(), defaultFolder()); }
};

TEST_F(AppSettingsStoreTest, FirstLaunchGivesTheDefaultsWithoutAnErrorOrAWrite)
{
    const auto settings = makeSettings();
    EXPECT_EQ(settings->recordingFrameRate(), 60);
    EXPECT_EQ(settings->countdownSeconds(), 3);
    EXPECT_FALSE(settings->remembersInputs());
    EXPECT_FALSE(settings->hidesDesktopIconsWhileRecording());
    EXPECT_FALSE(settings->hidesDockIcon());
    EXPECT_TRUE(settings->usesCompactRecorderByDefault());
    EXPECT_EQ(settings->postRecordingDestination(), PostRecordingDestination::quickExport);
    EXPECT_EQ(settings->sliceDeleteMode(), SliceDeleteMode::ripple);
    EXPECT_EQ(settings->recordingDirectory(), defaultFolder());
    EXPECT_FALSE(settings->recordingDirectoryError());
    EXPECT_FALSE(settings->rememberedMicrophoneDeviceID());
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_FALSE(fs::exists(defaultFolder())) << "the default folder is made when a recording needs it";
}

struct Snapshot {
    int frameRate = 60;
    int countdown = 3;
    bool compact = true;
    bool remembers = false;
    PostRecordingDestination destination = PostRecordingDestination::quickExport;
    SliceDeleteMode sliceDelete = SliceDeleteMode::ripple;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << "{fps " << s.frameRate << ", countdown " << s.countdown << ", compact " << s.compact << ", remembers "
         << s.remembers << ", " << rawValue(s.destination) << ", " << rawValue(s.sliceDelete) << "}";
}

TEST_F(AppSettingsStoreTest, StoredValuesOutsideTheAcceptedSetOrOfTheWrongTypeReadAsTheirFallback)
{
    struct Case {
        const char* stored;
        Snapshot expected;
    };
    const Case cases[] = {
        {R"({"recording.countdownSeconds": 0})", {.countdown = 0}},
        {R"({"recording.countdownSeconds": 4})", {.countdown = 3}},
        {R"({"recording.countdownSeconds": 5})", {.countdown = 5}},
        {R"({"recording.countdownSeconds": 5.0})", {.countdown = 5}},
        {R"({"recording.countdownSeconds": "5"})", {.countdown = 3}},
        {R"({"recording.countdownSeconds": false})", {.countdown = 3}},
        {R"({"recording.countdownSeconds": null})", {.countdown = 3}},
        {R"({"recording.frameRate": 24})", {.frameRate = 60}},
        {R"({"recording.frameRate": 30})", {.frameRate = 30}},
        {R"({"recording.frameRate": "30"})", {.frameRate = 60}},
        {R"({"recording.frameRate": 30.5})", {.frameRate = 60}},
        {R"({"recording.usesCompactRecorderByDefault": false})", {.compact = false}},
        {R"({"recording.usesCompactRecorderByDefault": 0})", {.compact = true}},
        {R"({"recording.remembersInputs": true})", {.remembers = true}},
        {R"({"recording.remembersInputs": "true"})", {.remembers = false}},
        {R"({"recording.postDestination": "editor"})", {.destination = PostRecordingDestination::editor}},
        {R"({"recording.postDestination": "Editor"})", {.destination = PostRecordingDestination::quickExport}},
        {R"({"recording.postDestination": ["editor"]})", {.destination = PostRecordingDestination::quickExport}},
        {R"({"editor.sliceDeleteMode": "lift"})", {.sliceDelete = SliceDeleteMode::lift}},
        {R"({"editor.sliceDeleteMode": 1})", {.sliceDelete = SliceDeleteMode::ripple}},
    };
    for (const Case& c : cases) {
        storeWithFile(c.stored);
        const auto settings = makeSettings();
        const Snapshot read{settings->recordingFrameRate(),       settings->countdownSeconds(),
                            settings->usesCompactRecorderByDefault(), settings->remembersInputs(),
                            settings->postRecordingDestination(), settings->sliceDeleteMode()};
        EXPECT_EQ(read, c.expected) << c.stored;
    }
}

TEST_F(AppSettingsStoreTest, AssignmentsAreStoredAtOnceUnvalidatedAndReadBackByTheNextLaunch)
{
    {
        const auto settings = makeSettings();
        int countdownChanged = 0;
        QObject::connect(settings.get(), &AppSettingsStore::countdownSecondsChanged, [&] { ++countdownChanged; });
        settings->setCountdownSeconds(10);
        settings->setCountdownSeconds(10);
        EXPECT_EQ(settings->countdownSeconds(), 10);
        EXPECT_EQ(countdownChanged, 1);
        settings->setRecordingFrameRate(30);
        settings->setHidesDockIcon(true);
        settings->setUsesCompactRecorderByDefault(false);
        settings->setPostRecordingDestination(PostRecordingDestination::editor);
        settings->setSliceDeleteMode(SliceDeleteMode::lift);
        // Written before the assignment returns.
        EXPECT_EQ(SettingsStore(settingsFile()).integer(AppSettingsStore::countdownSecondsKey), 10);
    }
    reopenStore();
    const auto next = makeSettings();
    EXPECT_EQ(next->countdownSeconds(), 3) << "10 is stored, but not accepted when read";
    EXPECT_EQ(store().integer(AppSettingsStore::countdownSecondsKey), 10);
    EXPECT_EQ(next->recordingFrameRate(), 30);
    EXPECT_TRUE(next->hidesDockIcon());
    EXPECT_FALSE(next->usesCompactRecorderByDefault());
    EXPECT_EQ(next->postRecordingDestination(), PostRecordingDestination::editor);
    EXPECT_EQ(store().string(AppSettingsStore::sliceDeleteModeKey), "lift");
}

TEST_F(AppSettingsStoreTest, RememberedInputsAreWrittenOnlyWhenRememberingAndMissingIdentifiersRemoveTheirKey)
{
    RecordingInputOptions options;
    options.systemAudio = true;
    options.selectedAudioApplicationBundleIDs = {"firefox"};
    options.microphone = true;
    options.microphoneDeviceID = "alsa_input.usb";
    options.keyboardEvents = true;
    options.cameraDeviceID = "/dev/video9"; // not what is remembered: the camera comes from the arguments

    const auto settings = makeSettings();
    settings->saveRememberedInputs(options, true, "/dev/video0");
    EXPECT_FALSE(store().contains(AppSettingsStore::rememberedSystemAudioKey));
    EXPECT_FALSE(settings->rememberedSystemAudio());

    settings->setRemembersInputs(true);
    settings->saveRememberedInputs(options, true, "/dev/video0");
    EXPECT_EQ(store().boolean(AppSettingsStore::rememberedSystemAudioKey), true);
    EXPECT_EQ(store().boolean(AppSettingsStore::rememberedKeyboardEventsKey), true);
    EXPECT_EQ(store().string(AppSettingsStore::rememberedMicrophoneDeviceIDKey), "alsa_input.usb");
    EXPECT_EQ(store().string(AppSettingsStore::rememberedCameraDeviceIDKey), "/dev/video0");

    options.microphoneDeviceID.reset();
    settings->saveRememberedInputs(options, false, std::nullopt);
    EXPECT_FALSE(store().contains(AppSettingsStore::rememberedMicrophoneDeviceIDKey));
    EXPECT_FALSE(store().contains(AppSettingsStore::rememberedCameraDeviceIDKey));
    EXPECT_EQ(store().boolean(AppSettingsStore::rememberedCameraKey), false);

    reopenStore();
    const auto next = makeSettings();
    EXPECT_TRUE(next->rememberedMicrophone());
    EXPECT_FALSE(next->rememberedMicrophoneDeviceID());
    EXPECT_FALSE(next->rememberedCamera());
}

TEST_F(AppSettingsStoreTest, ChoosingAFolderAcceptsOnlyWhatCanHoldRecordings)
{
    const fs::path writable = makeFolder("chosen");
    const fs::path regularFile = makeFile("notes.txt");
    fs::create_symlink(root() / "nowhere", root() / "dangling");

    struct Case {
        const char* name;
        fs::path folder;
        bool accepted;
        fs::path used; // the recordings folder afterwards
    };
    const Case cases[] = {
        {"an existing writable folder", writable, true, writable},
        {"a missing folder inside a writable one", writable / "new" / "deeper", true, writable / "new" / "deeper"},
        {"dots are resolved", writable / "." / "x" / ".." / "y", true, writable / "y"},
        {"a regular file", regularFile, false, defaultFolder()},
        {"a folder under a regular file", regularFile / "sub", false, defaultFolder()},
        {"a dangling link", root() / "dangling", false, defaultFolder()},
        {"only the root exists", "/pallastrome-test-missing-root-folder/a/b", false, defaultFolder()},
    };
    for (const Case& c : cases) {
        storeWithFile("{}");
        const auto settings = makeSettings();
        EXPECT_EQ(settings->setRecordingDirectory(c.folder), c.accepted) << c.name;
        EXPECT_EQ(settings->recordingDirectory(), c.used) << c.name;
        if (c.accepted) {
            EXPECT_FALSE(settings->recordingDirectoryError()) << c.name;
            EXPECT_EQ(store().string(AppSettingsStore::recordingDirectoryKey), c.used.string()) << c.name;
            EXPECT_EQ(AppSettingsStore(reopenStore(), defaultFolder()).recordingDirectory(), c.used) << c.name;
        } else {
            EXPECT_EQ(settings->recordingDirectoryError(), "Choose a folder that exists and is writable.") << c.name;
            EXPECT_FALSE(store().contains(AppSettingsStore::recordingDirectoryKey)) << c.name;
        }
    }
}

TEST_F(AppSettingsStoreTest, ARefusedFolderKeepsThePreviousOneAndAnAcceptedOneClearsTheError)
{
    const fs::path first = makeFolder("first");
    const auto settings = makeSettings();
    ASSERT_TRUE(settings->setRecordingDirectory(first));
    int errorChanged = 0;
    QObject::connect(settings.get(), &AppSettingsStore::recordingDirectoryErrorChanged, [&] { ++errorChanged; });

    EXPECT_FALSE(settings->setRecordingDirectory(makeFile("file")));
    EXPECT_EQ(settings->recordingDirectory(), first);
    EXPECT_EQ(store().string(AppSettingsStore::recordingDirectoryKey), first.string());
    EXPECT_EQ(errorChanged, 1);

    EXPECT_TRUE(settings->setRecordingDirectory(makeFolder("second")));
    EXPECT_FALSE(settings->recordingDirectoryError());
    EXPECT_EQ(errorChanged, 2);
}

TEST_F(AppSettingsStoreTest, AStoredFolderThatIsUnusableGivesTheDefaultAndTheMessageButStaysStored)
{
    const std::string file = makeFile("was-a-folder").string();
    struct Case {
        std::string stored;
        bool reportsError;
    };
    const Case cases[] = {
        {"\"" + file + "\"", true},
        {"\"" + file + "/sub\"", true},
        {R"("relative/folder")", true},
        {R"("")", true},
        {"42", false}, // the wrong type reads as no stored folder at all
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"app.recordingDirectoryBookmark": )") + c.stored + "}";
        storeWithFile(text);
        const auto settings = makeSettings();
        EXPECT_EQ(settings->recordingDirectory(), defaultFolder()) << text;
        if (c.reportsError)
            EXPECT_EQ(settings->recordingDirectoryError(),
                      "The saved recording folder is unavailable. Pallastrome is using the default Videos folder.")
                << text;
        else
            EXPECT_FALSE(settings->recordingDirectoryError()) << text;
        EXPECT_TRUE(store().contains(AppSettingsStore::recordingDirectoryKey)) << text;
    }
}

TEST_F(AppSettingsStoreTest, AFolderThatCannotBeStoredIsUsedForThisSessionWithTheMessage)
{
    const fs::path blocker = makeFile("blocker");
    SettingsStore unwritable(blocker / "settings.json");
    AppSettingsStore settings(unwritable, defaultFolder());
    const fs::path chosen = makeFolder("chosen");

    EXPECT_FALSE(settings.setRecordingDirectory(chosen));
    EXPECT_EQ(settings.recordingDirectory(), chosen);
    EXPECT_EQ(settings.recordingDirectoryError(), "Pallastrome could not save persistent access to this folder.");
    EXPECT_FALSE(unwritable.contains(AppSettingsStore::recordingDirectoryKey));
}

TEST_F(AppSettingsStoreTest, AnAssignmentThatCannotBeSavedSaysSoAndAppliesForThisSession)
{
    const fs::path blocker = makeFile("blocker");
    SettingsStore unwritable(blocker / "settings.json");
    AppSettingsStore settings(unwritable, defaultFolder());
    int changes = 0;
    QObject::connect(&settings, &AppSettingsStore::countdownSecondsChanged, [&] { ++changes; });

    const auto written = settings.setCountdownSeconds(5);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), SettingsError::cannotCreateFolder);
    EXPECT_EQ(settings.countdownSeconds(), 5);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(settings.setSliceDeleteMode(SliceDeleteMode::lift));
    EXPECT_FALSE(settings.setRemembersInputs(true));
    EXPECT_FALSE(settings.saveRememberedInputs(RecordingInputOptions{}, true, "/dev/video0"));
    EXPECT_TRUE(makeSettings()->setCountdownSeconds(5)) << "a writable store saves";
}

TEST_F(AppSettingsStoreTest, AFolderWhoseNameIsNotUtf8IsStoredAsItIs)
{
    const fs::path chosen = makeFolder("Vid\xE9os");
    ASSERT_TRUE(makeSettings()->setRecordingDirectory(chosen));
    reopenStore();
    const auto next = makeSettings();
    EXPECT_EQ(next->recordingDirectory(), chosen);
    EXPECT_FALSE(next->recordingDirectoryError());
}

// As root every folder is writable, so the check runs as an unprivileged user.
TEST_F(AppSettingsStoreTest, AFolderWithoutWritePermissionIsRefused)
{
    const fs::path locked = makeFolder("locked");
    const fs::path open = makeFolder("open");
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(open, fs::perms::all);
    EXPECT_TRUE(test::passesAsUnprivilegedUser([&] {
        const bool lockedRefused = !isUsableDirectory(locked) && !isUsableDirectory(locked / "missing" / "deeper");
        const bool openAccepted = isUsableDirectory(open) && isUsableDirectory(open / "missing");
        if (!lockedRefused || !openAccepted)
            std::fprintf(stderr, "locked refused %d, open accepted %d\n", lockedRefused, openAccepted);
        return lockedRefused && openAccepted;
    }));
}

TEST_F(AppSettingsStoreTest, TheDefaultFolderIsInsideTheDesktopsVideosFolder)
{
    const fs::path config = makeFolder("xdg");
    const fs::path videos = root() / "Films";
    std::ofstream(config / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"" << videos.string() << "\"\n";
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    const fs::path folder = defaultRecordingsDirectory();
    qputenv("XDG_CONFIG_HOME", previous);

    EXPECT_EQ(folder, videos / "Pallastrome");
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
} // namespace pal
