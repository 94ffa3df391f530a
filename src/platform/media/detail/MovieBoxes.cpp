#include "platform/media/detail/MovieBoxes.h"

namespace pal::media_detail {

namespace {

// A box's header as it reads: its type, its header's length and the size it states (0: it runs to
// the end of its parent). Nothing when `limit` leaves no room for the header or the header can't be read.
struct StatedBox {
    std::uint32_t type = 0;
    std::uint64_t header = 8;
    std::uint64_t size = 0;
};

std::optional<StatedBox> statedBoxAt(const MovieFile& file, std::uint64_t offset, std::uint64_t limit)
{
    if (limit < offset || limit - offset < 8)
        return std::nullopt;
    const auto size32 = file.u32(offset);
    const auto type = file.u32(offset + 4);
    if (!size32 || !type)
        return std::nullopt;
    if (*size32 != 1)
        return StatedBox{*type, 8, *size32};
    const auto large = limit - offset >= 16 ? file.u64(offset + 8) : std::nullopt;
    if (!large)
        return std::nullopt;
    return StatedBox{*type, 16, *large};
}

} // namespace

std::expected<Box, MediaError> boxAt(const MovieFile& file, std::uint64_t offset, std::uint64_t limit)
{
    const auto stated = statedBoxAt(file, offset, limit);
    if (!stated)
        return std::unexpected(MediaError::damaged);
    const std::uint64_t size = stated->size == 0 ? limit - offset : stated->size;
    if (size < stated->header || size > limit - offset)
        return std::unexpected(MediaError::damaged);
    return Box{stated->type, offset + stated->header, offset + size};
}

bool isMovieCutShort(const MovieFile& file)
{
    // Enough for any movie's file-level boxes; a file of nothing but tiny boxes isn't walked to its end.
    constexpr int maxFileLevelBoxes = 4096;
    const std::uint64_t end = file.size();
    std::uint64_t offset = 0;
    for (int index = 0; index < maxFileLevelBoxes && offset < end; ++index) {
        const auto stated = statedBoxAt(file, offset, end);
        if (!stated)
            return index > 0; // the file ends inside a box's header
        if (index == 0 && stated->type != fourCC("ftyp"))
            return false;
        if (stated->size == 0) // runs to the end of the file
            return false;
        if (stated->size < stated->header)
            return false;
        if (stated->size > end - offset)
            return true;
        offset += stated->size;
    }
    return false;
}

} // namespace pal::media_detail
