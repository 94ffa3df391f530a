#include "export/ExportStorage.h"

#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <fstream>
#include <limits>

namespace pal {
namespace {

namespace fs = std::filesystem;

TEST(ExportStorage, SystemErrorsNameTheirCause)
{
    struct Case {
        int error;
        StorageProblem problem;
    };
    for (const Case c : {Case{ENOENT, StorageProblem::missingFolder}, Case{ENOTDIR, StorageProblem::missingFolder},
                         Case{EROFS, StorageProblem::readOnly}, Case{EACCES, StorageProblem::noPermission},
                         Case{EPERM, StorageProblem::noPermission}, Case{ENOSPC, StorageProblem::diskFull},
                         Case{EDQUOT, StorageProblem::diskFull}, Case{EFBIG, StorageProblem::diskFull},
                         Case{EIO, StorageProblem::other}})
        EXPECT_EQ(storageProblemOf({c.error, std::generic_category()}), c.problem) << c.error;
}

// Real folders and disks: the output file is made and left empty where it can be, and each refusal
// names what is wrong and where.
TEST(ExportStorage, TheOutputFileIsMadeAndCheckedOrRefusedWithItsCause)
{
    QTemporaryDir temporary;
    const fs::path folder(temporary.path().toStdString());

    const fs::path good = folder / ".movie.mp4.1234ABCD.partial";
    ASSERT_TRUE(prepareOutputFile(good, 1'000'000));
    EXPECT_TRUE(fs::is_regular_file(good));
    EXPECT_EQ(fs::file_size(good), 0u);
    // Never replaces a file that is there.
    std::ofstream(folder / "kept.mp4") << "precious";
    EXPECT_FALSE(prepareOutputFile(folder / "kept.mp4", 0));
    EXPECT_EQ(fs::file_size(folder / "kept.mp4"), 8u);

    const auto missing = prepareOutputFile(folder / "gone" / "movie.mp4", 0);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().problem, StorageProblem::missingFolder);
    EXPECT_EQ(missing.error().folder, folder / "gone");

    // More than the disk holds.
    const auto tooBig = prepareOutputFile(folder / "huge.mp4", std::numeric_limits<std::uint64_t>::max() / 2);
    ASSERT_FALSE(tooBig);
    EXPECT_EQ(tooBig.error().problem, StorageProblem::diskFull);
    EXPECT_FALSE(fs::exists(folder / "huge.mp4"));

    // A disk that takes no more bytes (a file size limit stands in for a full disk).
    const auto full = [&] {
        const test::ScopedFileSizeLimit limit(16 * 1024);
        return prepareOutputFile(folder / "full.mp4", 0);
    }();
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().problem, StorageProblem::diskFull);
    EXPECT_FALSE(fs::exists(folder / "full.mp4"));

    const auto folderFull = [&] {
        const test::ScopedFileSizeLimit limit(16 * 1024);
        return checkWritableFolder(folder, 0);
    }();
    ASSERT_FALSE(folderFull);
    EXPECT_EQ(folderFull.error().problem, StorageProblem::diskFull);
    EXPECT_TRUE(checkWritableFolder(folder, 0));
}

TEST(ExportStorage, AFolderTheUserMayNotWriteToIsNamedSo)
{
    QTemporaryDir temporary;
    const fs::path folder = fs::path(temporary.path().toStdString()) / "theirs";
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                          | fs::perms::others_exec;
    fs::permissions(temporary.path().toStdString(), readable);
    fs::create_directory(folder);
    fs::permissions(folder, readable);
    EXPECT_TRUE(test::passesAsUnprivilegedUser([&] {
        const auto file = prepareOutputFile(folder / "movie.mp4", 0);
        const auto inside = checkWritableFolder(folder, 0);
        const bool right = !file && file.error().problem == StorageProblem::noPermission && !inside
                           && inside.error().problem == StorageProblem::noPermission;
        if (!right)
            std::fprintf(stderr, "expected noPermission for %s\n", folder.c_str());
        return right;
    }));
}

} // namespace
} // namespace pal
