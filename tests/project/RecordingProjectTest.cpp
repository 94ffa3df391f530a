#include "ProjectFixtures.h"

#include "platform/system/RegularFile.h"
#include "project/AtomicFile.h"
#include "project/JsonCoding.h"
#include "project/ProjectMigration.h"
#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {
namespace fs = std::filesystem;

std::string fileText(const fs::path& path) { return readRegularFile(path, ProjectStore::documentByteLimit).value(); }

Json projectJson(const RecordingProject& project)
{
    return Json::parse(encodeJsonText(project, JsonLayout::compact).value());
}

std::expected<RecordingProject, ProjectMigration::DecodeError> decode(const Json& j) { return ProjectMigration::decode(j.dump()); }

TEST(RecordingProject, MissingDefaultedKeysTakeTheirDefaults)
{
    Json j = projectJson(testing::sampleProject());
    for (const char* key : {"deviceFrame", "screenCrop", "clipSegments", "cameraSegments", "keySoundSegments",
                            "audioTracks", "audioDuckingSettings", "recordingFlags", "keyboardOverlaySettings",
                            "typingSuggestions"})
        j.erase(key);
    j["captureSource"] = nullptr;
    const auto project = decode(j);
    ASSERT_TRUE(project.has_value()) << project.error().description();

    EXPECT_EQ(project->deviceFrame, DeviceFrameSettings::defaultSettings());
    EXPECT_EQ(project->deviceFrame.renderMode, DeviceFrameRenderMode::twoD); // present, not absent
    EXPECT_EQ(project->screenCrop, CropRegion::fullFrame());
    EXPECT_TRUE(project->clipSegments.empty());
    EXPECT_EQ(project->audioDuckingSettings, AudioDuckingSettings::defaults());
    EXPECT_EQ(project->audioDuckingSettings.reductionDB, -14.0);
    EXPECT_EQ(project->keyboardOverlaySettings, KeyboardOverlaySettings::defaults());
    EXPECT_FALSE(project->captureSource.has_value());
    // Tracks derived from the media: only system audio was recorded.
    ASSERT_EQ(project->audioTracks.size(), 1u);
    EXPECT_EQ(project->audioTracks[0].kind, AudioTrackKind::system);
    EXPECT_TRUE(project->audioTracks[0].isDetached);

    // An empty list in the file stays empty.
    Json withEmptyTracks = projectJson(testing::sampleProject());
    withEmptyTracks["audioTracks"] = Json::array();
    EXPECT_TRUE(decode(withEmptyTracks)->audioTracks.empty());
}

TEST(RecordingProject, RequiredKeysFailTheWholeFile)
{
    for (const char* key : {"id", "createdAt", "media", "source", "trimRange", "canvas", "cursor", "camera",
                            "zoomEvents", "mediaOverlays"}) {
        Json j = projectJson(testing::sampleProject());
        j.erase(key);
        EXPECT_FALSE(decode(j).has_value()) << key;
        j[key] = nullptr;
        EXPECT_FALSE(decode(j).has_value()) << key;
    }
    Json wrongType = projectJson(testing::sampleProject());
    wrongType["deviceFrame"] = "none";
    const auto refused = decode(wrongType);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().description().find("deviceFrame"), std::string::npos);
}

TEST(RecordingProject, OnlyVersionThreeIsRead)
{
    struct Case {
        std::string text;
        std::optional<std::int64_t> refusedVersion;
    };
    Json valid = projectJson(testing::sampleProject());
    Json two = valid;
    two["schemaVersion"] = 2;
    Json fourPointZero = valid;
    fourPointZero["schemaVersion"] = 4.0;
    Json missing = valid;
    missing.erase("schemaVersion");
    const Case cases[] = {
        {two.dump(), 2},
        {fourPointZero.dump(), 4},
        {R"({"schemaVersion": 2, "zoomEvents": "not even a list"})", 2},
        {missing.dump(), std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = ProjectMigration::decode(c.text);
        ASSERT_FALSE(result.has_value()) << c.text;
        const auto* version = std::get_if<ProjectMigration::MigrationError>(&result.error().cause);
        if (c.refusedVersion) {
            ASSERT_NE(version, nullptr) << c.text;
            EXPECT_EQ(version->unsupportedSchemaVersion, *c.refusedVersion);
        } else {
            EXPECT_EQ(version, nullptr) << c.text;
        }
    }
}

TEST(RecordingProject, StoredCropIsNormalisedOnReadAndConstruction)
{
    Json j = projectJson(testing::sampleProject());
    j["screenCrop"] = {{"x", -0.2}, {"y", 0.1}, {"width", 0}, {"height", 0.5}};
    const auto project = decode(j).value();
    EXPECT_EQ(project.screenCrop.x, 0);
    EXPECT_EQ(project.screenCrop.width, 0.000001);

    const auto s = testing::sampleProject();
    const auto made = RecordingProject::make(s.id, s.createdAt, s.media, s.source, s.captureSource, s.recoveryInfo,
                                             s.trimRange, s.canvas, s.cursor, s.camera, s.deviceFrame,
                                             CropRegion{1.5, 0, 1, 1}, s.zoomEvents, s.mediaOverlays, s.clipSegments,
                                             s.cameraSegments, s.keySoundSegments, std::nullopt,
                                             s.audioDuckingSettings, s.recordingFlags, s.keyboardOverlaySettings,
                                             s.typingSuggestions);
    EXPECT_EQ(made.screenCrop, (CropRegion{0.999999, 0, 1 - 0.999999, 1}));
    EXPECT_EQ(made.audioTracks.size(), 1u);
    EXPECT_EQ(made.schemaVersion, 3);
}

TEST(RecordingProject, UsesEmbeddedScreenAudio)
{
    using Kind = CaptureSourceMetadata::Kind;
    struct Case {
        std::optional<bool> embedded;
        std::optional<Kind> source;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, Kind::iosDevice, true}, {std::nullopt, Kind::display, false}, {std::nullopt, std::nullopt, false},
        {false, Kind::iosDevice, false},       {true, Kind::window, true},           {true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        RecordingProject p = testing::sampleProject();
        p.media.embeddedScreenAudioEnabled = c.embedded;
        p.captureSource.reset();
        if (c.source)
            p.captureSource = CaptureSourceMetadata{*c.source, std::nullopt};
        EXPECT_EQ(p.usesEmbeddedScreenAudio(), c.expected);
    }
}

TEST(ProjectStore, SaveLoadSaveIsByteIdentical)
{
    QTemporaryDir dir;
    const auto package = ProjectStore::createPackage("Demo", dir.path().toStdString()).value();
    RecordingProject project = testing::sampleProject();
    project.createdAt += std::chrono::milliseconds(250); // cut to whole seconds on write

    Json withExtra = projectJson(project);
    withExtra["someFutureKey"] = {1, 2};
    ASSERT_TRUE(writeFileAtomically(package / "project.json", withExtra.dump()).has_value());

    const auto loaded = ProjectMigration::decode(fileText(package / "project.json")).value();
    EXPECT_NE(loaded, project);
    EXPECT_EQ(loaded.createdAt, project.createdAt - std::chrono::milliseconds(250));
    ASSERT_TRUE(ProjectStore::save(loaded, package).has_value());
    const std::string first = fileText(package / "project.json");
    EXPECT_EQ(first.find("someFutureKey"), std::string::npos);
    EXPECT_EQ(first.find("\"recoveryInfo\""), std::string::npos);
    EXPECT_NE(first.find("\"createdAt\": \"2026-03-14T09:26:53Z\""), std::string::npos);

    const auto reloaded = ProjectMigration::decode(first).value();
    EXPECT_EQ(reloaded, loaded);
    ASSERT_TRUE(ProjectStore::save(reloaded, package).has_value());
    EXPECT_EQ(fileText(package / "project.json"), first);
}

TEST(ProjectStore, FailedSavesKeepWhatWasThere)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const auto package = ProjectStore::createPackage("Demo", root).value();
    const RecordingProject good = testing::sampleProject();
    ASSERT_TRUE(ProjectStore::save(good, package).has_value());
    const std::string before = fileText(package / "project.json");

    RecordingProject broken = good;
    broken.zoomEvents[0].scale = std::nan("");
    const auto refused = ProjectStore::save(broken, package);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ProjectStore::StoreError::Kind::encodingFailed);
    EXPECT_EQ(fileText(package / "project.json"), before);

    const auto missing = ProjectStore::save(good, root / "Gone.pallastrome");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ProjectStore::StoreError::Kind::writeFailed);
    EXPECT_FALSE(fs::exists(root / "Gone.pallastrome"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(package))
        ++entries;
    EXPECT_EQ(entries, 2); // project.json and media
}

// "Café" as an older desktop might hand it over: Latin-1, not UTF-8.
const std::string latin1Name = "Caf\xE9";

TEST(ProjectStore, TextThatIsNotUtf8FailsTheWriteAndKeepsTheFile)
{
    QTemporaryDir dir;
    const auto package = ProjectStore::createPackage("Demo", dir.path().toStdString()).value();
    const RecordingProject good = testing::sampleProject();
    ASSERT_TRUE(ProjectStore::save(good, package).has_value());
    RecordingRecoveryManifest manifest;
    manifest.createdAt = good.createdAt;
    ASSERT_TRUE(ProjectStore::writeRecoveryManifest(manifest, package).has_value());
    const std::string projectBefore = fileText(package / "project.json");
    const std::string manifestBefore = fileText(package / "recovery.json");

    RecordingProject named = good;
    named.audioTracks[0].name = latin1Name;
    const auto saved = ProjectStore::save(named, package);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, ProjectStore::StoreError::Kind::encodingFailed);
    EXPECT_NE(saved.error().description().find("audioTracks[0].name"), std::string::npos)
        << saved.error().description();
    EXPECT_EQ(fileText(package / "project.json"), projectBefore);

    CaptureSourceMetadata::DeviceInfo device;
    device.deviceClass = "iPhone";
    device.marketingName = latin1Name;
    manifest.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, device};
    const auto written = ProjectStore::writeRecoveryManifest(manifest, package);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, ProjectStore::StoreError::Kind::encodingFailed);
    EXPECT_EQ(fileText(package / "recovery.json"), manifestBefore);
}

TEST(ProjectStore, PackageFilesThatLinkOutOfThePackageAreNotRead)
{
    // Someone else's valid project and manifest, and a package whose files are links to them.
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const auto other = ProjectStore::createPackage("Other", root).value();
    const RecordingProject project = testing::sampleProject();
    ASSERT_TRUE(ProjectStore::save(project, other).has_value());
    RecordingRecoveryManifest manifest;
    manifest.frameRate = 30;
    ASSERT_TRUE(ProjectStore::writeRecoveryManifest(manifest, other).has_value());

    const auto linked = ProjectStore::createPackage("Linked", root).value();
    fs::create_symlink(other / "project.json", linked / "project.json");
    fs::create_symlink(other / "recovery.json", linked / "recovery.json");
    const auto loaded = ProjectStore::load(linked);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, ProjectStore::StoreError::Kind::readFailed);
    EXPECT_NE(loaded.error().description().find("outside its package"), std::string::npos) << loaded.error().description();
    EXPECT_FALSE(ProjectStore::readRecoveryManifest(linked).has_value());

    // A link that stays inside the package is followed.
    const auto inside = ProjectStore::createPackage("Inside", root).value();
    fs::copy_file(other / "project.json", inside / "media" / "kept.json");
    fs::create_symlink("media/kept.json", inside / "project.json");
    EXPECT_EQ(ProjectStore::load(inside).value(), ProjectStore::load(other).value());
}

TEST(ProjectStore, RecoveryManifestRoundTrip)
{
    QTemporaryDir dir;
    const auto package = ProjectStore::createPackage("Rec", dir.path().toStdString()).value();
    RecordingRecoveryManifest manifest;
    manifest.createdAt = testing::sampleProject().createdAt;
    manifest.frameRate = 60;
    manifest.requestedMicrophone = true;
    ASSERT_TRUE(ProjectStore::writeRecoveryManifest(manifest, package).has_value());
    const auto read = decodeJsonText<RecordingRecoveryManifest>(fileText(package / "recovery.json"));
    EXPECT_EQ(read.value(), manifest);
    ProjectStore::removeRecoveryManifest(package);
    EXPECT_FALSE(fs::exists(package / "recovery.json"));
}

} // namespace
} // namespace pal
