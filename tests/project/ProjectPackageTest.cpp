#include "project/AtomicFile.h"
#include "project/PackagePath.h"
#include "project/ProjectPackageService.h"
#include "project/ProjectStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace pal {
namespace {
namespace fs = std::filesystem;

fs::path tempRoot(const QTemporaryDir& dir) { return fs::path(dir.path().toStdString()); }

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readText(const fs::path& path) { return readWholeFile(path).value_or("<unreadable>"); }

TEST(PackagePath, KeepsNamesInsideThePackage)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path package = root / "Demo.pallastrome";
    fs::create_directories(package / "media");
    writeText(root / "outside.json", "secret");
    writeText(package / "media" / "inside.png", "png");
    fs::create_symlink(root / "outside.json", package / "media" / "escape.png");
    fs::create_symlink(root, package / "up");
    fs::create_symlink("inside.png", package / "media" / "alias.png");

    struct Case {
        std::string name;
        std::optional<PackagePathError> error;
    };
    const Case cases[] = {
        {"media/inside.png", std::nullopt},
        {"media/not-yet-written.m4a", std::nullopt},
        {"media/alias.png", std::nullopt},
        {"screen.mov", std::nullopt},
        {"", PackagePathError::empty},
        {"/etc/passwd", PackagePathError::absolute},
        {"../outside.json", PackagePathError::parentStep},
        {"media/../../outside.json", PackagePathError::parentStep},
        {"media/escape.png", PackagePathError::leavesPackage},
        {"up/outside.json", PackagePathError::leavesPackage},
        {"up/newfile", PackagePathError::leavesPackage},
        {std::string("media/a\0b", 9), PackagePathError::invalidName},
    };
    for (const auto& c : cases) {
        const auto resolved = resolvePackagePath(package, c.name);
        if (c.error) {
            ASSERT_FALSE(resolved.has_value()) << c.name << " -> " << resolved->string();
            EXPECT_EQ(resolved.error(), *c.error) << c.name;
            EXPECT_FALSE(describe(resolved.error()).empty());
        } else {
            ASSERT_TRUE(resolved.has_value()) << c.name;
            EXPECT_EQ(resolved->string().rfind(fs::canonical(package).string() + "/", 0), 0u) << c.name;
        }
    }
    EXPECT_EQ(resolvePackagePath(root / "Missing.pallastrome", "screen.mov").error(), PackagePathError::packageMissing);
}

TEST(ProjectStore, CreatePackagePicksAFreeNameEachTime)
{
    QTemporaryDir dir;
    const fs::path folder = tempRoot(dir) / "not" / "there" / "yet";
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const auto package = ProjectStore::createPackage("Demo", folder);
        ASSERT_TRUE(package.has_value()) << package.error().description();
        names.push_back(package->filename().string());
        EXPECT_TRUE(fs::is_directory(*package / "media"));
        EXPECT_TRUE(fs::is_empty(*package / "media"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Demo.pallastrome", "Demo 2.pallastrome", "Demo 3.pallastrome"}));

    writeText(folder / "Plain.pallastrome", "a file takes the name too");
    EXPECT_EQ(ProjectStore::createPackage("Plain", folder)->filename(), "Plain 2.pallastrome");

    for (const char* bad : {"", "..", "a/b"})
        EXPECT_EQ(ProjectStore::createPackage(bad, folder).error().kind,
                  ProjectStore::StoreError::Kind::directoryCreationFailed)
            << bad;
}

TEST(ProjectStore, RemovingAMissingRecoveryManifestDoesNothing)
{
    QTemporaryDir dir;
    const auto package = ProjectStore::createPackage("Demo", tempRoot(dir)).value();
    ProjectStore::removeRecoveryManifest(package);
    writeText(package / "recovery.json", "{}");
    ProjectStore::removeRecoveryManifest(package);
    EXPECT_FALSE(fs::exists(package / "recovery.json"));
}

TEST(ProjectPackageService, WhatCountsAsAPackage)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    writeText(root / "X.PALLASTROME" / "project.json", "{}");
    fs::create_directories(root / "Empty.pallastrome");
    writeText(root / "File.pallastrome", "{}");
    writeText(root / "Other.folder" / "project.json", "{}");

    EXPECT_TRUE(ProjectPackageService::isProjectPackage(root / "X.PALLASTROME"));
    EXPECT_FALSE(ProjectPackageService::isProjectPackage(root / "Empty.pallastrome"));
    EXPECT_FALSE(ProjectPackageService::isProjectPackage(root / "File.pallastrome"));
    EXPECT_FALSE(ProjectPackageService::isProjectPackage(root / "Other.folder"));
    EXPECT_FALSE(ProjectPackageService::isProjectPackage(root / "Missing.pallastrome"));
}

TEST(ProjectPackageService, DuplicateCopiesTheWholeTreeWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path source = root / "Demo.pallastrome";
    writeText(source / "project.json", "{\"schemaVersion\":3}");
    writeText(source / "media" / "a.png", std::string(100000, 'x'));
    writeText(root / "private.txt", "not part of the project");
    fs::create_symlink(root / "private.txt", source / "media" / "link.txt");
    ::chmod((source / "project.json").c_str(), 0640);

    const fs::path copy = root / "Copy.pallastrome";
    ASSERT_TRUE(ProjectPackageService::duplicate(source, copy).has_value());
    EXPECT_EQ(readText(copy / "project.json"), "{\"schemaVersion\":3}");
    EXPECT_EQ(readText(copy / "media" / "a.png"), std::string(100000, 'x'));
    EXPECT_TRUE(fs::is_symlink(copy / "media" / "link.txt"));
    EXPECT_EQ(fs::status(copy / "project.json").permissions(), fs::status(source / "project.json").permissions());

    // Onto an existing package: replaced whole, and nothing staged is left beside it.
    writeText(copy / "stale.txt", "old");
    ASSERT_TRUE(ProjectPackageService::duplicate(source, copy).has_value());
    EXPECT_FALSE(fs::exists(copy / "stale.txt"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root))
        ++entries;
    EXPECT_EQ(entries, 3); // source, copy, private.txt
}

TEST(ProjectPackageService, DuplicateRefusesWhatWouldLoseData)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path source = root / "Demo.pallastrome";
    writeText(source / "project.json", "{\"keep\":true}");
    const fs::path notPackage = root / "Folder";
    writeText(notPackage / "notes.txt", "x");
    const fs::path destination = root / "Dest.pallastrome";
    writeText(destination / "project.json", "{\"mine\":true}");

    const auto refused = ProjectPackageService::duplicate(notPackage, destination);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().description(), "That folder isn't a Pallastrome project.");
    EXPECT_EQ(readText(destination / "project.json"), "{\"mine\":true}");

    for (const fs::path& target : {source, source / "media" / "Inner.pallastrome", root / "." / "Demo.pallastrome"}) {
        const auto result = ProjectPackageService::duplicate(source, target);
        ASSERT_FALSE(result.has_value()) << target;
        EXPECT_EQ(result.error().kind, ProjectPackageService::ServiceError::Kind::duplicateFailed);
        EXPECT_EQ(result.error().description().rfind("The project couldn't be copied. ", 0), 0u);
        EXPECT_EQ(readText(source / "project.json"), "{\"keep\":true}");
    }

    // An unreadable file makes the copy fail; the destination keeps what it had.
    if (::geteuid() != 0) {
        writeText(source / "media" / "locked.bin", "x");
        ::chmod((source / "media" / "locked.bin").c_str(), 0);
        EXPECT_FALSE(ProjectPackageService::duplicate(source, destination).has_value());
        EXPECT_EQ(readText(destination / "project.json"), "{\"mine\":true}");
    }
}

TEST(AtomicFile, FailedWriteLeavesNoTraceAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    ASSERT_TRUE(writeFileAtomically(root / "a.json", "one").has_value());
    ASSERT_TRUE(writeFileAtomically(root / "a.json", "two").has_value());
    EXPECT_EQ(readText(root / "a.json"), "two");
    EXPECT_FALSE(writeFileAtomically(root / "missing" / "a.json", "x").has_value());
    EXPECT_FALSE(fs::exists(root / "missing"));

    ASSERT_TRUE(writeFileAtomically(root / "private.json", "typed", 0600).has_value());
    EXPECT_EQ(fs::status(root / "private.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root))
        ++entries;
    EXPECT_EQ(entries, 2);
}

} // namespace
} // namespace pal
