#include "project/FileCopy.h"

#include "project/PackagePath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace pal {

namespace {

std::error_code systemError(int error) { return std::error_code(error, std::generic_category()); }

} // namespace

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileDescriptor::close()
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

namespace {

// Copies [offset, end) of one file to the same place in the other: in the kernel where it can,
// else by reads and writes. Returns 0 or the errno of the failure.
int copyRange(int from, int to, off_t offset, off_t end)
{
    bool inKernel = true;
    while (offset < end) {
        const std::size_t wanted = std::size_t(std::min<off_t>(end - offset, off_t(1) << 30));
        if (inKernel) {
            off_t in = offset;
            off_t out = offset;
            const ssize_t copied = ::copy_file_range(from, &in, to, &out, wanted, 0);
            if (copied > 0) {
                offset += copied;
                continue;
            }
            if (copied == 0)
                return EIO; // the source ended early: it shrank while being copied
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return errno;
            inKernel = false;
        }
        char buffer[1 << 16];
        const ssize_t got = ::pread(from, buffer, std::min(sizeof buffer, wanted), offset);
        if (got == 0)
            return EIO;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer + done, std::size_t(got - done), offset + done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
        offset += got;
    }
    return 0;
}

} // namespace

int copyFileContents(int from, int to)
{
    if (::ioctl(to, FICLONE, from) == 0)
        return 0;
    struct stat info {};
    if (::fstat(from, &info) != 0)
        return errno;
    const off_t size = info.st_size;
    // Only the parts that hold data are copied; the holes between them stay holes in the copy, so
    // a sparse file keeps taking the space it took. A file system that can't tell holes reports
    // the whole file as data.
    if (::ftruncate(to, 0) != 0)
        return errno;
    off_t offset = 0;
    while (offset < size) {
        off_t data = ::lseek(from, offset, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // nothing but a hole up to the end
            if (errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            data = offset;
        }
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) {
            if (errno != EINVAL && errno != EOPNOTSUPP && errno != ENXIO)
                return errno;
            hole = size;
        }
        hole = std::min(hole, size);
        if (hole <= data)
            break;
        if (const int error = copyRange(from, to, data, hole))
            return error;
        offset = hole;
    }
    // A hole at the end leaves no data to copy; the size still has to match.
    return ::ftruncate(to, size) == 0 ? 0 : errno;
}

FileNameParts splitFileName(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size())
        return {std::string(fileName), {}};
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot + 1))};
}

std::string freeNameCandidate(std::string_view fileName, int attempt)
{
    if (attempt <= 1)
        return std::string(fileName);
    const auto [base, extension] = splitFileName(fileName);
    std::string name = base + "-" + std::to_string(attempt);
    if (!extension.empty())
        name += "." + extension;
    return name;
}

std::filesystem::path firstFreePath(std::string_view fileName, const std::filesystem::path& folder)
{
    for (int attempt = 1;; ++attempt) {
        auto candidate = folder / freeNameCandidate(fileName, attempt);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error)) || attempt == INT_MAX)
            return candidate;
    }
}

namespace {

// Non-blocking, so a FIFO posing as the source can't hang the open; only regular files are copied.
std::expected<FileDescriptor, std::error_code> openRegularSource(const std::filesystem::path& source)
{
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in)
        return std::unexpected(systemError(errno));
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return std::unexpected(systemError(errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(systemError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    return in;
}

std::expected<void, std::error_code> copyOpenFileExclusively(int from, const std::filesystem::path& destination)
{
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out)
        return std::unexpected(systemError(errno));
    int error = copyFileContents(from, out.get());
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    if (const int closed = out.close(); error == 0)
        error = closed;
    if (error != 0) {
        ::unlink(destination.c_str());
        return std::unexpected(systemError(error));
    }
    return {};
}

} // namespace

std::expected<void, std::error_code> copyFileExclusively(const std::filesystem::path& source,
                                                         const std::filesystem::path& destination)
{
    auto in = openRegularSource(source);
    if (!in)
        return std::unexpected(in.error());
    return copyOpenFileExclusively(in->get(), destination);
}

std::expected<std::filesystem::path, std::error_code> copyIntoFolderUnderFreeName(const std::filesystem::path& source,
                                                                                  const std::filesystem::path& folder)
{
    auto in = openRegularSource(source);
    if (!in)
        return std::unexpected(in.error());
    const std::string fileName = source.filename().string();
    for (int attempt = 1; attempt < INT_MAX; ++attempt) {
        const auto destination = folder / freeNameCandidate(fileName, attempt);
        const auto copied = copyOpenFileExclusively(in->get(), destination);
        if (copied)
            return destination;
        if (copied.error() != std::errc::file_exists)
            return std::unexpected(copied.error());
    }
    return std::unexpected(systemError(EEXIST));
}

std::expected<std::string, std::string> copyIntoPackageFolder(const std::filesystem::path& source,
                                                              const std::filesystem::path& package,
                                                              std::string_view folderName)
{
    const auto folder = resolvePackagePath(package, folderName);
    if (!folder)
        return std::unexpected(describe(folder.error()));
    // A folder that can't be made shows up as the copy's own failure just below.
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    const auto copy = copyIntoFolderUnderFreeName(source, *folder);
    if (!copy)
        return std::unexpected(copy.error().message());
    return std::string(folderName) + "/" + copy->filename().string();
}

} // namespace pal
