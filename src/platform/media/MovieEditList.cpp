#include "platform/media/MovieEditList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <utility>

namespace pal {
namespace {

constexpr std::uint32_t fourCC(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
           | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// A movie whose header lies behind more boxes than this is not one we recorded or imported; a
// fragmented hour holds a few thousand. Reading stops rather than walking a file of junk boxes.
constexpr int maxBoxesPerLevel = 100'000;
// Far more edits than any editor writes; reading stops at the first shown edit anyway.
constexpr std::uint32_t maxEditsBeforeShown = 1'000'000;

// A file descriptor opened without blocking (a FIFO can't hold the reader up) and checked to be a
// regular file on the descriptor itself, so the check and the reads see the same file.
class MovieFile {
public:
    static std::expected<MovieFile, MediaError> open(const std::filesystem::path& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
std::expected<Box, MediaError> boxAt(const MovieFile& file, std::uint64_t offset, std::uint64_t limit)
{
    if (limit < offset || limit - offset < 8)
        return std::unexpected(MediaError::damaged);
    const auto size32 = file.u32(offset);
    const auto type = file.u32(offset + 4);
    if (!size32 || !type)
        return std::unexpected(MediaError::damaged);
    std::uint64_t header = 8;
    std::uint64_t size = *size32;
    if (*size32 == 1) {
        const auto large = limit - offset >= 16 ? file.u64(offset + 8) : std::nullopt;
        if (!large)
            return std::unexpected(MediaError::damaged);
        header = 16;
        size = *large;
    } else if (*size32 == 0) { // runs to the end of its parent
        size = limit - offset;
    }
    if (size < header || size > limit - offset)
        return std::unexpected(MediaError::damaged);
    return Box{*type, offset + header, offset + size};
}

// Calls `visit` for each child box of [begin, end) until it returns true; false when none did.
template <typename Visit>
std::expected<bool, MediaError> forEachBox(const MovieFile& file, std::uint64_t begin, std::uint64_t end, Visit&& visit)
{
    std::uint64_t offset = begin;
    for (int count = 0; offset < end; ++count) {
        if (count == maxBoxesPerLevel)
            return std::unexpected(MediaError::damaged);
        const auto box = boxAt(file, offset, end);
        if (!box)
            return std::unexpected(box.error());
        const auto done = visit(*box);
        if (!done)
            return std::unexpected(done.error());
        if (*done)
            return true;
        offset = box->end;
    }
    return false;
}

// A full box's version byte, then the field that follows the two creation and modification
// times (32-bit in version 0, 64-bit in version 1): the movie time scale or the track id.
std::expected<std::uint32_t, MediaError> fieldAfterTimes(const MovieFile& file, const Box& box)
{
    std::uint8_t version = 0;
    if (box.end - box.payload < 4 || !file.read(box.payload, &version, 1))
        return std::unexpected(MediaError::damaged);
    const std::uint64_t at = box.payload + 4 + (version == 1 ? 16 : 8);
    const auto value = at + 4 <= box.end ? file.u32(at) : std::nullopt;
    if (!value)
        return std::unexpected(MediaError::damaged);
    return *value;
}

// Length on the movie's timeline of the empty edits before the first edit that shows media;
// nothing when no edit shows media.
std::expected<std::optional<std::uint64_t>, MediaError> emptyLengthBeforeShownEdit(const MovieFile& file,
                                                                                   const Box& elst)
{
    std::uint8_t version = 0;
    const auto count = elst.end - elst.payload >= 8 ? file.u32(elst.payload + 4) : std::nullopt;
    if (!count || !file.read(elst.payload, &version, 1))
        return std::unexpected(MediaError::damaged);
    const std::uint64_t entrySize = version == 1 ? 20 : 12;
    if (*count > (elst.end - elst.payload - 8) / entrySize)
        return std::unexpected(MediaError::damaged);

    std::uint64_t emptyLength = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (i == maxEditsBeforeShown)
            return std::unexpected(MediaError::damaged);
        const std::uint64_t at = elst.payload + 8 + i * entrySize;
        std::optional<std::uint64_t> duration;
        std::int64_t mediaTime = 0;
        if (version == 1) {
            duration = file.u64(at);
            const auto time = file.u64(at + 8);
            if (!time)
                return std::unexpected(MediaError::damaged);
            mediaTime = std::int64_t(*time);
        } else {
            const auto d = file.u32(at);
            const auto time = file.u32(at + 4);
            if (!d || !time)
                return std::unexpected(MediaError::damaged);
            duration = *d;
            mediaTime = std::int32_t(*time);
        }
        if (!duration)
            return std::unexpected(MediaError::damaged);
        // A negative media time (-1 by the format) is an empty edit: time passes, nothing shows.
        if (mediaTime >= 0)
            return emptyLength;
        if (*duration > std::uint64_t(std::numeric_limits<std::int64_t>::max()) - emptyLength)
            return std::unexpected(MediaError::damaged);
        emptyLength += *duration;
    }
    return std::nullopt;
}

struct TrackEdits {
    bool found = false;
    std::optional<Box> elst;
};

std::expected<TrackEdits, MediaError> findTrackEdits(const MovieFile& file, const Box& trak, std::uint32_t trackID)
{
    std::optional<std::uint32_t> id;
    std::optional<Box> elst;
    const auto walked = forEachBox(file, trak.payload, trak.end, [&](const Box& child) -> std::expected<bool, MediaError> {
        if (child.type == fourCC("tkhd")) {
            const auto value = fieldAfterTimes(file, child);
            if (!value)
                return std::unexpected(value.error());
            id = *value;
        } else if (child.type == fourCC("edts")) {
            const auto inner = forEachBox(file, child.payload, child.end, [&](const Box& box) -> std::expected<bool, MediaError> {
                if (box.type != fourCC("elst"))
                    return false;
                elst = box;
                return true;
            });
            if (!inner)
                return std::unexpected(inner.error());
        }
        return false;
    });
    if (!walked)
        return std::unexpected(walked.error());
    if (id != trackID)
        return TrackEdits{};
    return TrackEdits{true, elst};
}

} // namespace

std::expected<std::optional<MediaTime>, MediaError> readFirstShownEditStart(const std::filesystem::path& path,
                                                                           std::uint32_t trackID)
{
    auto file = MovieFile::open(path);
    if (!file)
        return std::unexpected(file.error());

    std::optional<Box> moov;
    const auto top = forEachBox(*file, 0, file->size(), [&](const Box& box) -> std::expected<bool, MediaError> {
        if (box.type != fourCC("moov"))
            return false;
        moov = box;
        return true;
    });
    if (!top)
        return std::unexpected(top.error());
    if (!moov)
        return std::unexpected(MediaError::damaged);

    std::optional<std::uint32_t> movieTimescale;
    TrackEdits track;
    const auto walked = forEachBox(*file, moov->payload, moov->end, [&](const Box& box) -> std::expected<bool, MediaError> {
        if (box.type == fourCC("mvhd")) {
            const auto value = fieldAfterTimes(*file, box);
            if (!value)
                return std::unexpected(value.error());
            movieTimescale = *value;
        } else if (box.type == fourCC("trak") && !track.found) {
            auto edits = findTrackEdits(*file, box, trackID);
            if (!edits)
                return std::unexpected(edits.error());
            track = *edits;
        }
        return false;
    });
    if (!walked)
        return std::unexpected(walked.error());
    if (!track.found || !track.elst)
        return std::nullopt;
    // Edit durations count in the movie's time scale.
    if (!movieTimescale || *movieTimescale == 0
        || *movieTimescale > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return std::unexpected(MediaError::damaged);

    const auto empty = emptyLengthBeforeShownEdit(*file, *track.elst);
    if (!empty)
        return std::unexpected(empty.error());
    if (!*empty)
        return std::nullopt;
    return MediaTime{std::int64_t(**empty), std::int32_t(*movieTimescale)};
}

} // namespace pal
