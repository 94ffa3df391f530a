#include "export/ExportStorage.h"

#include "project/Uuid.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace pal {
namespace {

// Written and taken back to see that the disk really accepts data; a full disk or a quota often lets a
// file be created but not grow.
constexpr std::size_t probeBytes = 64 * 1024;

std::unexpected<StorageFailure> failure(std::error_code error, const std::filesystem::path& folder)
{
    return std::unexpected(StorageFailure{storageProblemOf(error), folder, error.message()});
}

std::error_code lastSystemError()
{
    return {errno, std::generic_category()};
}

// Writes the probe into an open file and truncates it again.
std::error_code probeWrite(int fd)
{
    static const std::array<char, probeBytes> zeros{};
    std::size_t written = 0;
    while (written < zeros.size()) {
        const ssize_t n = ::write(fd, zeros.data() + written, zeros.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemError();
        }
        written += std::size_t(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        return lastSystemError();
    if (::ftruncate(fd, 0) != 0)
        return lastSystemError();
    return {};
}

std::expected<void, StorageFailure> checkRoom(const std::filesystem::path& folder, std::uint64_t expectedBytes)
{
    if (expectedBytes == 0)
        return {};
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return {}; // the write probe passed; a disk that can't say how full it is isn't refused
    const std::uint64_t available = std::uint64_t(disk.f_bavail) * std::uint64_t(disk.f_frsize);
    if (available < expectedBytes)
        return std::unexpected(StorageFailure{StorageProblem::diskFull, folder,
                                              std::to_string(available / 1'000'000) + " MB free, about "
                                                  + std::to_string(expectedBytes / 1'000'000) + " MB needed"});
    return {};
}

std::expected<void, StorageFailure> folderExists(const std::filesystem::path& folder)
{
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return failure(error, folder); // a folder on the way that may not be entered, say
    if (!std::filesystem::is_directory(status))
        return std::unexpected(StorageFailure{StorageProblem::missingFolder, folder,
                                              error ? error.message() : "not a folder"});
    return {};
}

} // namespace

StorageProblem storageProblemOf(std::error_code error)
{
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return StorageProblem::other;
    switch (error.value()) {
    case ENOENT:
    case ENOTDIR: return StorageProblem::missingFolder;
    case EROFS: return StorageProblem::readOnly;
    case EACCES:
    case EPERM: return StorageProblem::noPermission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return StorageProblem::diskFull;
    default: return StorageProblem::other;
    }
}

std::expected<void, StorageFailure> prepareOutputFile(const std::filesystem::path& file, std::uint64_t expectedBytes)
{
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    if (auto exists = folderExists(folder); !exists)
        return exists;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(lastSystemError(), folder);
    const std::error_code written = probeWrite(fd);
    ::close(fd);
    if (written) {
        ::unlink(file.c_str());
        return failure(written, folder);
    }
    if (auto room = checkRoom(folder, expectedBytes); !room) {
        ::unlink(file.c_str());
        return room;
    }
    return {};
}

std::expected<void, StorageFailure> checkWritableFolder(const std::filesystem::path& folder, std::uint64_t expectedBytes)
{
    if (auto exists = folderExists(folder); !exists)
        return exists;
    const std::filesystem::path probe = folder / (".probe-" + Uuid::random().toString());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(lastSystemError(), folder);
    const std::error_code written = probeWrite(fd);
    ::close(fd);
    ::unlink(probe.c_str());
    if (written)
        return failure(written, folder);
    return checkRoom(folder, expectedBytes);
}

std::expected<void, StorageFailure> diagnoseFolder(const std::filesystem::path& folder)
{
    return checkWritableFolder(folder, 0);
}

} // namespace pal
