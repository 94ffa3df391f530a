#include "platform/media/detail/MovieBoxes.h"

namespace pal::media_detail {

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

bool isMovieCutShort(const MovieFile& file)
{
    // Enough for any movie's file-level boxes; a file of nothing but tiny boxes isn't walked to its end.
    constexpr int maxFileLevelBoxes = 4096;
    const std::uint64_t end = file.size();
    std::uint64_t offset = 0;
    for (int index = 0; index < maxFileLevelBoxes && offset < end; ++index) {
        const auto size32 = file.u32(offset);
        const auto type = file.u32(offset + 4);
        if (!size32 || !type)
            return index > 0; // the file ends inside a box's header
        if (index == 0 && *type != fourCC("ftyp"))
            return false;
        std::uint64_t size = *size32;
        if (*size32 == 1) {
            const auto large = file.u64(offset + 8);
            if (!large)
                return true;
            size = *large;
        } else if (*size32 == 0) { // runs to the end of the file
            return false;
        }
        if (size < 8)
            return false;
        if (size > end - offset)
            return true;
        offset += size;
    }
    return false;
}

} // namespace pal::media_detail
