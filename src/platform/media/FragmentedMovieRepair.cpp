#include "platform/media/FragmentedMovieRepair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace pal {
namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Box {
    std::array<char, 4> type{};
    std::uintmax_t size = 0; // header included
};

bool readAt(int fd, std::uintmax_t offset, void* into, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*>(into);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, count, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += std::uintmax_t(got);
        count -= std::size_t(got);
    }
    return true;
}

std::uintmax_t bigEndian(const unsigned char* bytes, int count)
{
    std::uintmax_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The box at `offset`, or none when its header doesn't fit before `end`. A box whose size runs to the
// end of the file (size 0) is read as exactly that.
std::optional<Box> boxAt(int fd, std::uintmax_t offset, std::uintmax_t end)
{
    if (end - offset < 8)
        return std::nullopt;
    unsigned char header[16];
    if (!readAt(fd, offset, header, 8))
        return std::nullopt;
    Box box;
    std::memcpy(box.type.data(), header + 4, 4);
    box.size = bigEndian(header, 4);
    if (box.size == 1) {
        if (end - offset < 16 || !readAt(fd, offset + 8, header + 8, 8))
            return std::nullopt;
        box.size = bigEndian(header + 8, 8);
        if (box.size < 16)
            box.size = 0; // nonsense: caught below
    } else if (box.size == 0) {
        box.size = end - offset;
    }
    return box;
}

bool is(const Box& box, const char* type) { return std::memcmp(box.type.data(), type, 4) == 0; }

} // namespace

std::expected<FragmentedMovieRepair, std::string> cutToLastCompleteFragment(const std::filesystem::path& file)
{
    Descriptor handle{::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (handle.fd < 0)
        return std::unexpected(std::string("The file can't be opened: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(handle.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(std::string("Not a regular file."));
    const auto end = std::uintmax_t(status.st_size);

    // Whole boxes from the start: the header boxes, then index-and-data pairs. The last place where
    // everything before is whole is where the file may end.
    std::uintmax_t offset = 0;
    std::uintmax_t keep = 0;
    bool sawMovieHeader = false;
    bool inFragment = false; // an index box whose data box hasn't come yet
    while (offset < end) {
        const auto box = boxAt(handle.fd, offset, end);
        if (!box || box->size < 8 || box->size > end - offset)
            break; // torn here
        offset += box->size;
        if (is(*box, "moov")) {
            sawMovieHeader = true;
            keep = offset;
        } else if (is(*box, "moof")) {
            inFragment = true;
        } else if (is(*box, "mdat")) {
            // A fragment's data, or the data the movie header itself indexes (the first fragment of a
            // movie whose header waited for it).
            keep = offset;
            inFragment = false;
        } else if (!inFragment) {
            keep = offset; // file-level boxes: ftyp, free, the closing index
        }
    }
    if (!sawMovieHeader)
        return std::unexpected(std::string("The file's header is missing or torn."));
    if (keep == end)
        return FragmentedMovieRepair{end, 0};
    if (::ftruncate(handle.fd, off_t(keep)) != 0)
        return std::unexpected(std::string("The file can't be shortened: ") + std::strerror(errno));
    ::fsync(handle.fd);
    return FragmentedMovieRepair{keep, end - keep};
}

} // namespace pal
