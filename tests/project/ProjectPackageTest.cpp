#include "platform/system/RegularFile.h"
#include "project/AtomicFile.h"
#include "project/PackagePath.h"
#include "project/ProjectPackageService.h"
#include "project/ProjectStore.h"
#include "support/FileSizeLimit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace pal {
namespace {
namespace fs = std::filesystem;

fs::path tempRoot(const QTemporaryDir& dir) { return fs::path(dir.path().toStdString()); }

void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readText(const fs::path& path) { return readRegularFile(path, mebibytes(16)).value_or("<unreadable>"); }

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
    // Links whose target doesn't exist yet: a write through them would create it.
    fs::create_symlink(root / "not-yet.json", package / "media" / "dangling-out.png");
    fs::create_symlink("later.png", package / "media" / "dangling-in.png");
    fs::create_symlink("../../not-yet.json", package / "media" / "climbing-out.png");
    fs::create_symlink("../screen.mov", package / "media" / "climbing-in.mov");
    fs::create_symlink(root / "no-folder", package / "media" / "folder-out");
    fs::create_symlink("loop", package / "media" / "loop");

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
        {"media/dangling-out.png", PackagePathError::leavesPackage},
        {"media/dangling-in.png", std::nullopt},
        {"media/climbing-out.png", PackagePathError::leavesPackage},
        {"media/climbing-in.mov", std::nullopt},
        {"media/folder-out/new.png", PackagePathError::leavesPackage},
        {"media/loop", PackagePathError::leavesPackage},
        {"media/./inside.png", std::nullopt},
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
    fs::create_symlink(root / "X.PALLASTROME", root / "Link.pallastrome");
    writeText(root / "File.pallastrome", "{}");
    writeText(root / "Other.folder" / "project.json", "{}");

    EXPECT_TRUE(ProjectPackageService::isProjectPackage(root / "X.PALLASTROME"));
    EXPECT_TRUE(ProjectPackageService::isProjectPackage(root.string() + "/X.PALLASTROME/"));
    EXPECT_TRUE(ProjectPackageService::isProjectPackage(root.string() + "/X.PALLASTROME//"));
    EXPECT_TRUE(ProjectPackageService::isProjectPackage(root / "Link.pallastrome"));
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

TEST(ProjectPackageService, DuplicateKeepsTheHolesOfSparseFiles)
{
    // A recording's file with 64 MiB of holes and a few bytes of data at its start, middle and end
    // (and one that ends in a hole): the copy holds the same bytes and takes no more space.
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path source = root / "Demo.pallastrome";
    writeText(source / "project.json", "{}");
    constexpr off_t size = off_t(64) << 20;
    const auto makeSparse = [&](const fs::path& path, std::vector<off_t> offsets, off_t length) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, length), 0);
        for (const off_t at : offsets)
            ASSERT_EQ(::pwrite(fd, "data", 4, at), 4);
        ::close(fd);
    };
    makeSparse(source / "screen.mov", {0, size / 2 + 12345, size - 4}, size);
    makeSparse(source / "camera.mov", {4096 * 3}, size);
    struct stat original {};
    ASSERT_EQ(::stat((source / "screen.mov").c_str(), &original), 0);
    // A file system without holes can't show the fault; this one must have them for the test to mean anything.
    ASSERT_LT(original.st_blocks * 512, size / 16);

    const fs::path copy = root / "Copy.pallastrome";
    ASSERT_TRUE(ProjectPackageService::duplicate(source, copy).has_value());
    for (const char* name : {"screen.mov", "camera.mov"}) {
        SCOPED_TRACE(name);
        struct stat from {}, to {};
        ASSERT_EQ(::stat((source / name).c_str(), &from), 0);
        ASSERT_EQ(::stat((copy / name).c_str(), &to), 0);
        EXPECT_EQ(to.st_size, from.st_size);
        EXPECT_LE(to.st_blocks, from.st_blocks + 64);
        std::ifstream a(source / name, std::ios::binary), b(copy / name, std::ios::binary);
        EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
    }
}

TEST(ProjectPackageService, DuplicateRefusesWhatWouldLoseData)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path source = root / "Outer.pallastrome" / "media" / "Demo.pallastrome";
    writeText(root / "Outer.pallastrome" / "project.json", "{\"outer\":true}");
    writeText(source / "project.json", "{\"keep\":true}");
    writeText(root / "beside.txt", "next to the projects");
    const fs::path notPackage = root / "Folder";
    writeText(notPackage / "notes.txt", "x");
    writeText(root / "Plain.pallastrome", "a file, not a package");
    const fs::path destination = root / "Dest.pallastrome";
    writeText(destination / "project.json", "{\"mine\":true}");

    const auto refused = ProjectPackageService::duplicate(notPackage, destination);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().description(), "That folder isn't a Pallastrome project.");
    EXPECT_EQ(readText(destination / "project.json"), "{\"mine\":true}");

    const fs::path targets[] = {
        source,                                     // itself
        root / "Outer.pallastrome" / "media" / "Demo.pallastrome" / "media" / "Inner.pallastrome", // inside it
        root / "Outer.pallastrome" / "media" / "." / "Demo.pallastrome",                         // itself, spelled otherwise
        root / "Outer.pallastrome",                 // a package that holds it
        root,                                       // the folder that holds everything
        notPackage,                                 // a folder that isn't a project
        root / "Plain.pallastrome",                 // a file
    };
    for (const fs::path& target : targets) {
        const auto result = ProjectPackageService::duplicate(source, target);
        ASSERT_FALSE(result.has_value()) << target;
        EXPECT_EQ(result.error().kind, ProjectPackageService::ServiceError::Kind::duplicateFailed) << target;
        EXPECT_EQ(result.error().description().rfind("The project couldn't be copied. ", 0), 0u) << target;
        EXPECT_EQ(readText(source / "project.json"), "{\"keep\":true}") << target;
        EXPECT_EQ(readText(root / "Outer.pallastrome" / "project.json"), "{\"outer\":true}") << target;
        EXPECT_EQ(readText(root / "beside.txt"), "next to the projects") << target;
        EXPECT_EQ(readText(notPackage / "notes.txt"), "x") << target;
        EXPECT_EQ(readText(root / "Plain.pallastrome"), "a file, not a package") << target;
    }

    // A copy that can't be written (a cap on file size here) fails; the destination keeps what it
    // had and nothing staged is left beside it.
    writeText(source / "media" / "large.bin", std::string(200000, 'x'));
    EXPECT_TRUE(test::passesWithFileSizeLimit(100000, [&] {
        const auto result = ProjectPackageService::duplicate(source, destination);
        if (result) {
            std::fprintf(stderr, "a copy past the file size limit succeeded\n");
            return false;
        }
        if (result.error().description() != "The project couldn't be copied. File too large") {
            std::fprintf(stderr, "refused for another reason: %s\n", result.error().description().c_str());
            return false;
        }
        return true;
    }));
    EXPECT_EQ(readText(destination / "project.json"), "{\"mine\":true}");
    EXPECT_FALSE(fs::exists(destination / "media"));
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST(ProjectPackageService, DuplicateOntoALinkReplacesTheLinkNotItsTarget)
{
    QTemporaryDir dir;
    const fs::path root = tempRoot(dir);
    const fs::path source = root / "Demo.pallastrome";
    writeText(source / "project.json", "{\"demo\":true}");
    const fs::path linkedPackage = root / "Target.pallastrome";
    writeText(linkedPackage / "project.json", "{\"target\":true}");
    const fs::path documents = root / "Documents";
    writeText(documents / "letter.txt", "dear");

    for (const fs::path& target : {linkedPackage, documents, root / "nowhere"}) {
        const fs::path link = root / "Link.pallastrome";
        fs::create_symlink(target, link);
        ASSERT_TRUE(ProjectPackageService::duplicate(source, link).has_value()) << target;
        EXPECT_FALSE(fs::is_symlink(link)) << target;
        EXPECT_EQ(readText(link / "project.json"), "{\"demo\":true}") << target;
        fs::remove_all(link);
    }
    EXPECT_EQ(readText(linkedPackage / "project.json"), "{\"target\":true}");
    EXPECT_EQ(readText(documents / "letter.txt"), "dear");

    // A trailing separator names the same destination.
    ASSERT_TRUE(ProjectPackageService::duplicate(source, root.string() + "/Copy.pallastrome/").has_value());
    EXPECT_EQ(readText(root / "Copy.pallastrome" / "project.json"), "{\"demo\":true}");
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
