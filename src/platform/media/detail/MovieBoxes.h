#pragma once
// Reading the boxes of a QuickTime or MP4 file straight from the file: for the little the media
// library keeps to itself (edit lists) or can't do (mending a file cut short).

#include "platform/media/MediaError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace pal::media_detail {

constexpr std::uint32_t fourCC(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
           | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// A file descriptor opened without blocking (a FIFO can't hold the reader up) and checked to be a
// regular file on the descriptor itself, so the check and the reads see the same file.
class MovieFile {
public:
    // For changing the file too (never through a link at the path's end).
    enum class Access { read, readWrite };

    static std::expected<MovieFile, MediaError> open(const std::filesystem::path& path, Access access = Access::read)
    {
        const int flags = access == Access::read ? O_RDONLY : O_RDWR | O_NOFOLLOW;
        const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::unexpected(MediaError::fileMissing);
            if (errno == EACCES || errno == EPERM)
                return std::unexpected(MediaError::permissionDenied);
            return std::unexpected(MediaError::notMedia);
        }
        MovieFile file(fd);
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            return std::unexpected(MediaError::notMedia);
        file.m_size = std::uint64_t(status.st_size);
        return file;
    }

    MovieFile(MovieFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}
    MovieFile& operator=(MovieFile&&) = delete;
    ~MovieFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::uint64_t size() const { return m_size; }
    // Cuts the file to `size` bytes and hands it to the disk; needs Access::readWrite.
    bool truncate(std::uint64_t size)
    {
        if (::ftruncate(m_fd, off_t(size)) != 0)
            return false;
        m_size = size;
        ::fsync(m_fd);
        return true;
    }

    // Exactly `count` bytes at the offset, or false.
    bool read(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
    {
        while (count > 0) {
            if (offset > std::uint64_t(std::numeric_limits<off_t>::max()))
                return false;
            const ssize_t got = ::pread(m_fd, into, count, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            into += got;
            offset += std::uint64_t(got);
            count -= std::size_t(got);
        }
        return true;
    }

    std::optional<std::uint32_t> u32(std::uint64_t offset) const
    {
        std::array<std::uint8_t, 4> b{};
        if (!read(offset, b.data(), b.size()))
            return std::nullopt;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }

    std::optional<std::uint64_t> u64(std::uint64_t offset) const
    {
        const auto high = u32(offset);
        const auto low = u32(offset + 4);
        if (!high || !low)
            return std::nullopt;
        return std::uint64_t(*high) << 32 | *low;
    }

private:
    explicit MovieFile(int fd) : m_fd(fd) {}
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

struct Box {
    std::uint32_t type = 0;
    std::uint64_t payload = 0; // first byte after the header
    std::uint64_t end = 0;     // one past the last byte
};

// The box starting at `offset`, which must end by `limit` (its parent's end).
std::expected<Box, MediaError> boxAt(const MovieFile& file, std::uint64_t offset, std::uint64_t limit);

// True for a file that starts as a movie (its first box the file type) and whose last box runs past
// the file's end: a copy or a download that stopped, most often before the index written last.
bool isMovieCutShort(const MovieFile& file);

} // namespace pal::media_detail
