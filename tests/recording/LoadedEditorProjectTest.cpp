#include "platform/media/MediaFixtures.h"
#include "platform/system/RegularFile.h"
#include "project/ProjectFixtures.h"

#include "project/AtomicFile.h"
#include "project/LoadedEditorProject.h"
#include "project/RecordedEventFiles.h"
#include "recording/RecordingMediaValidator.h"

#include <QCoroTask>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace pal {
namespace {
namespace fs = std::filesystem;
using Warning = EditorProjectLoadWarning;

QStringList* capturedLines = nullptr;
void captureHandler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (capturedLines && QString::fromUtf8(context.category).startsWith(QStringLiteral("app.pallastrome")))
        capturedLines->append(message);
}

class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(captureHandler)) { capturedLines = &lines; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        capturedLines = nullptr;
    }
    QStringList lines;

private:
    QtMessageHandler m_previous;
};

bool usableVideo(const fs::path& file) { return RecordingMediaValidator::isUsableOptionalMedia(file, MediaType::video); }

class LoadedEditorProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = ProjectStore::createPackage("Demo", media.folder() / "library").value();
        project = testing::sampleProject();
        project.media.cursorEvents.reset();
        project.cameraSegments = project.clipSegments;
        project.camera.enabled = true;
        // The sample project's picture overlay.
        fs::create_directories(package / "media");
        QImage logo(8, 8, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(logo.save(QString::fromStdString((package / "media" / "logo.png").string())));
    }
    void save() { ASSERT_TRUE(ProjectStore::save(project, package).has_value()); }
    LoadedEditorProject::Result load() { return LoadedEditorProject::loadNow(package, usableVideo); }

    test::MediaFixtures media;
    fs::path package;
    RecordingProject project;
};

TEST_F(LoadedEditorProjectTest, OnlyTheProjectFileCanFailTheLoad)
{
    EXPECT_EQ(load().error().kind, ProjectStore::StoreError::Kind::readFailed);
    // Neither a FIFO (which would block the load forever) nor a file past the limit is read.
    ASSERT_EQ(::mkfifo((package / "project.json").c_str(), 0600), 0);
    EXPECT_EQ(load().error().kind, ProjectStore::StoreError::Kind::readFailed);
    fs::remove(package / "project.json");
    std::ofstream(package / "project.json") << "{";
    fs::resize_file(package / "project.json", ProjectStore::documentByteLimit + 1);
    const auto tooLarge = load();
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().kind, ProjectStore::StoreError::Kind::readFailed);
    EXPECT_NE(tooLarge.error().description().find("larger than 64 MiB"), std::string::npos);

    save();
    std::string text = readRegularFile(package / "project.json", ProjectStore::documentByteLimit).value();
    text.replace(text.find("\"schemaVersion\": 3"), 18, "\"schemaVersion\": 2");
    ASSERT_TRUE(writeFileAtomically(package / "project.json", text).has_value());
    EXPECT_EQ(load().error().kind, ProjectStore::StoreError::Kind::decodingFailed);
}

// The editor refuses a project past its piece limit on any one track, while reading it; the store's
// own reading (recovery, the library) still takes it, so nothing treats the file as damaged.
TEST_F(LoadedEditorProjectTest, AProjectWithMorePiecesOnATrackThanTheEditorTakesIsRefusedWithTheLimit)
{
    using Track = decltype(&RecordingProject::clipSegments);
    const auto original = project.clipSegments;
    const std::size_t limit = LoadedEditorProject::pieceLimit;
    const auto pieces = [](std::size_t count) {
        std::vector<ClipSegment> list(count);
        for (std::size_t i = 0; i < count; ++i) {
            list[i].id = Uuid::random();
            list[i].sourceStart = 0;
            list[i].sourceEnd = 0.5;
            list[i].timelineStart = double(i) * 0.5;
        }
        return list;
    };
    struct Case {
        const char* name;
        Track track;
        std::size_t count;
        bool opens;
    };
    for (const Case& c : {Case{"clip pieces at the limit", &RecordingProject::clipSegments, limit, true},
                          Case{"clip pieces past it", &RecordingProject::clipSegments, limit + 1, false},
                          Case{"camera pieces past it", &RecordingProject::cameraSegments, limit + 1, false},
                          Case{"key sound pieces past it", &RecordingProject::keySoundSegments, limit + 1, false}}) {
        SCOPED_TRACE(c.name);
        project.clipSegments = original;
        project.cameraSegments = original;
        project.keySoundSegments.clear();
        project.*c.track = pieces(c.count);
        save();
        const auto loaded = load();
        EXPECT_TRUE(ProjectStore::load(package).has_value());
        if (c.opens) {
            ASSERT_TRUE(loaded.has_value()) << loaded.error().description();
            EXPECT_EQ(loaded->project.*c.track, project.*c.track);
            continue;
        }
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().kind, ProjectStore::StoreError::Kind::decodingFailed);
        EXPECT_NE(loaded.error().description().find("more than 30,000 pieces on one track"), std::string::npos)
            << loaded.error().description();
    }
}

TEST_F(LoadedEditorProjectTest, WithoutEventFilesLoadsCleanly)
{
    save();
    const auto loaded = load();
    ASSERT_TRUE(loaded.has_value()) << loaded.error().description();
    EXPECT_TRUE(loaded->cursorEvents.empty());
    EXPECT_TRUE(loaded->keyboardEvents.empty());
    EXPECT_TRUE(loaded->warnings.empty());
    EXPECT_EQ(loaded->project, project);
}

TEST_F(LoadedEditorProjectTest, EventFilesAreReadAndDamageIsReportedOnce)
{
    project.media.cursorEvents = "cursor-events.json";
    project.media.keyboardEvents = "keyboard-events.json";
    save();
    ASSERT_TRUE(writeCursorEventsFile(package / "cursor-events.json", {{0.5, 0.2, 0.3}, {1.0, 0.4, 0.5}}).has_value());
    ASSERT_TRUE(writeFileAtomically(package / "keyboard-events.json", "[{\"broken\": ").has_value());

    auto loaded = load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->cursorEvents.size(), 2u);
    EXPECT_TRUE(loaded->keyboardEvents.empty());
    EXPECT_TRUE(loaded->warnings.empty());
    EXPECT_EQ(loaded->project.media.keyboardEvents, "keyboard-events.json"); // kept, silently

    ASSERT_TRUE(writeFileAtomically(package / "cursor-events.json", "{}").has_value());
    {
        LogCapture log;
        loaded = load();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->warnings, std::set{Warning::cursorEventsUnavailable});
        EXPECT_FALSE(loaded->project.media.cursorEvents.has_value());
        EXPECT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines.value(0).startsWith(QStringLiteral("Ignoring unavailable cursor events: ")));
    }
    // Once the document has saved the adjusted project, the next load is quiet.
    ASSERT_TRUE(ProjectStore::save(loaded->project, package).has_value());
    LogCapture log;
    EXPECT_TRUE(load()->warnings.empty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(LoadedEditorProjectTest, UnusableCameraTurnsTheCameraOff)
{
    struct Case {
        const char* description;
        std::function<std::string()> cameraName;
        bool usable;
    };
    const Case cases[] = {
        {"a real movie", [&] { fs::copy_file(media.patternVideo("cam.mov", 30, 1.0), package / "camera.mov",
                                             fs::copy_options::overwrite_existing);
                               return std::string("camera.mov"); }, true},
        {"audio only", [&] { fs::copy_file(media.sineTone("cam.m4a", 1.0, 48000, 440, 0.5, 0.5), package / "camera.mov",
                                           fs::copy_options::overwrite_existing);
                             return std::string("camera.mov"); }, false},
        {"missing", [] { return std::string("gone.mov"); }, false},
        {"outside the package", [&] { fs::copy_file(media.patternVideo("outside.mov", 30, 1.0), package.parent_path() / "outside.mov",
                                                    fs::copy_options::overwrite_existing);
                                      return std::string("../outside.mov"); }, false},
        {"absolute", [&] { return (package / "camera.mov").string(); }, false},
    };
    for (const auto& c : cases) {
        project.media.camera = c.cameraName();
        save();
        const auto loaded = load();
        ASSERT_TRUE(loaded.has_value()) << c.description;
        EXPECT_EQ(loaded->warnings.contains(Warning::cameraUnavailable), !c.usable) << c.description;
        EXPECT_EQ(loaded->project.camera.enabled, c.usable) << c.description;
        EXPECT_EQ(loaded->project.cameraSegments.empty(), !c.usable) << c.description;
        EXPECT_EQ(loaded->project.media.camera.has_value(), c.usable) << c.description;
    }
}

TEST_F(LoadedEditorProjectTest, BothProblemsGiveBothWarningsThroughTheAsyncLoad)
{
    project.media.camera = "camera.mov";
    project.media.cursorEvents = "../outside.json";
    save();
    ASSERT_TRUE(writeFileAtomically(package.parent_path() / "outside.json", "[]").has_value());

    const auto loaded = QCoro::waitFor(LoadedEditorProject::load(package, usableVideo));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->warnings, (std::set{Warning::cursorEventsUnavailable, Warning::cameraUnavailable}));
    EXPECT_EQ(loadWarningMessage(Warning::cameraUnavailable),
              "The camera recording was missing or damaged, so it was skipped.");
}

// An overlay whose file can't be reached is said once and kept, so it shows again once the file is back.
TEST_F(LoadedEditorProjectTest, AnOverlayWhoseFileIsMissingIsSaidAndKept)
{
    const fs::path outside = package.parent_path() / "outside.png";
    fs::copy_file(package / "media" / "logo.png", outside);
    struct Case {
        const char* description;
        std::string mediaPath;
        std::function<void()> prepare;
        bool missing;
    };
    const Case cases[] = {
        {"in the package", "media/logo.png", [] {}, false},
        {"a highlight has no file", "", [] {}, false},
        {"missing", "media/gone.png", [] {}, true},
        {"outside the package", "../outside.png", [] {}, true},
        {"absolute", outside.string(), [] {}, true},
        {"a link leaving the package", "media/link.png", [&] { fs::create_symlink(outside, package / "media" / "link.png"); }, true},
        {"a folder in the file's place", "media/folder.png", [&] { fs::create_directory(package / "media" / "folder.png"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        c.prepare();
        MediaOverlay& overlay = project.mediaOverlays.front();
        overlay.mediaPath = c.mediaPath;
        if (c.mediaPath.empty())
            overlay.effect = OverlayEffect{};
        else
            overlay.effect.reset();
        save();
        LogCapture log;
        const auto loaded = load();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->warnings.contains(Warning::overlayMediaMissing), c.missing);
        EXPECT_EQ(log.lines.size(), c.missing ? 1 : 0);
        EXPECT_EQ(loaded->project.mediaOverlays, project.mediaOverlays);
    }
    EXPECT_EQ(loadWarningMessage(Warning::overlayMediaMissing),
              "An overlay's picture or movie file is missing, so the overlay isn't shown.");
}

} // namespace
} // namespace pal
