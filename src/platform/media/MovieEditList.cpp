#include "platform/media/MovieEditList.h"

#include "platform/media/detail/MovieBoxes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <utility>

namespace pal {
namespace {

using media_detail::Box;
using media_detail::boxAt;
using media_detail::fourCC;
using media_detail::MovieFile;

// A movie whose header lies behind more boxes than this is not one we recorded or imported; a
// fragmented hour holds a few thousand. Reading stops rather than walking a file of junk boxes.
constexpr int maxBoxesPerLevel = 100'000;
// Far more edits than any editor writes; reading stops at the first shown edit anyway.
constexpr std::uint32_t maxEditsBeforeShown = 1'000'000;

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
