#pragma once
// Whether the places an export writes to can take its files, found out before the first frame is
// drawn: the destination's folder exists, a file can be created there, the disk accepts bytes and has
// room for about what the export will write. A problem is named by its real cause, so the user is
// told "read-only disk" or "folder missing" rather than a guess.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace pal {

enum class StorageProblem {
    missingFolder, // the folder isn't there (any more)
    readOnly,      // the disk is mounted read-only
    noPermission,  // the user may not write there
    diskFull,      // no room, a quota or a file size limit
    other,
};

struct StorageFailure {
    StorageProblem problem = StorageProblem::other;
    // The folder the problem is in.
    std::filesystem::path folder;
    std::string detail; // the system's words, for the log
    // Whether the folder is the temporary folder rather than the destination's.
    bool temporaryFolder = false;

    bool operator==(const StorageFailure&) const = default;
};

// The problem a system error stands for when creating or writing a file.
StorageProblem storageProblemOf(std::error_code error);

// Creates `file` empty (replacing nothing that is there: an existing file is a failure), writes a
// few kilobytes to it and takes them back, and checks that its disk has `expectedBytes` free. The
// file stays, empty, for the export to write.
std::expected<void, StorageFailure> prepareOutputFile(const std::filesystem::path& file, std::uint64_t expectedBytes);

// The same for a folder the export creates files in: a probe file is written and removed.
std::expected<void, StorageFailure> checkWritableFolder(const std::filesystem::path& folder,
                                                        std::uint64_t expectedBytes);

// After a write failed part way: what is wrong with the folder now, if anything can be seen.
std::expected<void, StorageFailure> diagnoseFolder(const std::filesystem::path& folder);

} // namespace pal
