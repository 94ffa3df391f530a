#include "platform/media/detail/MovieSampleTables.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pal::media_detail {
namespace {

constexpr int maxBoxDepth = 16;
// Reads go through one block: boxes that lie close together cost one read, not one each, and a
// header of a box far away costs no more than a page.
constexpr std::size_t blockBytes = 4096;

std::uint32_t fourCC(std::string_view text)
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

class BlockReader {
public:
    BlockReader(int fd, std::uint64_t size, std::stop_token stop)
        : m_fd(fd), m_size(size), m_stop(std::move(stop)), m_block(blockBytes)
    {
    }

    std::uint64_t size() const { return m_size; }
    // A stop requested while the file is read ends every read that would go to the disk.
    bool stopped() const { return m_stopped; }

    // `count` bytes at `offset`, or nothing when the file doesn't hold them all.
    bool read(std::uint64_t offset, void* into, std::size_t count)
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* out = static_cast<std::uint8_t*>(into);
        while (count > 0) {
            if (!(offset >= m_start && offset < m_start + m_filled) && !fill(offset))
                return false;
            const std::size_t at = std::size_t(offset - m_start);
            const std::size_t n = std::min(count, m_filled - at);
            std::memcpy(out, m_block.data() + at, n);
            out += n;
            offset += n;
            count -= n;
        }
        return true;
    }

    std::optional<std::uint32_t> u32(std::uint64_t offset)
    {
        std::array<std::uint8_t, 4> b{};
        if (!read(offset, b.data(), b.size()))
            return std::nullopt;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    }

    std::optional<std::uint64_t> u64(std::uint64_t offset)
    {
        const auto high = u32(offset);
        const auto low = u32(offset + 4);
        if (!high || !low)
            return std::nullopt;
        return std::uint64_t(*high) << 32 | *low;
    }

private:
    bool fill(std::uint64_t offset)
    {
        if (m_stop.stop_requested()) {
            m_stopped = true;
            return false;
        }
        m_start = offset;
        m_filled = 0;
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(blockBytes, m_size - offset));
        while (m_filled < wanted) {
            const ssize_t got = ::pread(m_fd, m_block.data() + m_filled, wanted - m_filled, off_t(offset + m_filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_filled += std::size_t(got);
        }
        return true;
    }

    int m_fd;
    std::uint64_t m_size;
    std::stop_token m_stop;
    bool m_stopped = false;
    std::vector<std::uint8_t> m_block;
    std::uint64_t m_start = 0;
    std::size_t m_filled = 0;
};

struct Box {
    std::uint32_t type = 0;
    std::uint64_t start = 0;
    std::uint64_t payload = 0;     // where the contents start
    std::uint64_t declaredEnd = 0; // as the header says; may lie past the file's end
};

// The box at `offset` inside a parent ending at `end`; none when no whole header is there.
std::optional<Box> boxAt(BlockReader& file, std::uint64_t offset, std::uint64_t end)
{
    if (end < offset || end - offset < 8)
        return std::nullopt;
    const auto size32 = file.u32(offset);
    const auto type = file.u32(offset + 4);
    if (!size32 || !type)
        return std::nullopt;
    Box box{*type, offset, offset + 8, 0};
    std::uint64_t size = *size32;
    if (size == 1) {
        const auto large = file.u64(offset + 8);
        if (!large || end - offset < 16)
            return std::nullopt;
        size = *large;
        box.payload = offset + 16;
    } else if (size == 0) {
        size = end - offset; // to the end of its parent
    }
    if (size < box.payload - offset)
        return std::nullopt;
    box.declaredEnd = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
    return box;
}

bool isOneOf(std::uint32_t type, std::initializer_list<const char*> names)
{
    return std::ranges::any_of(names, [&](const char* name) { return type == fourCC(name); });
}

// Boxes the demuxer reads children of, box after box.
bool isContainer(std::uint32_t type)
{
    return isOneOf(type, {"moov", "trak", "mdia", "minf", "stbl", "edts", "mvex", "moof", "traf", "dinf", "udta", "tref",
                          "sinf", "schi"});
}

// Boxes whose children the demuxer reads from an offset that depends on their contents (a sample
// description's fields, a `meta` box's handler): a table may hide anywhere inside them.
bool mayHideTables(std::uint32_t type)
{
    return isOneOf(type, {"stsd", "meta", "wave"});
}

bool isSampleTable(std::uint32_t type)
{
    return isOneOf(type, {"stts", "ctts", "stsc", "stco", "co64", "stss", "stps", "stsz", "stz2", "trun"});
}

// Saturating arithmetic: a count times a size beyond 64 bits is only ever compared as "too many".
std::uint64_t times(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// Where the demuxer starts: after the ID3v2 tags a file may begin with, which the library skips
// before any demuxer reads.
std::uint64_t demuxerStart(BlockReader& file)
{
    std::uint64_t offset = 0;
    for (;;) {
        std::array<std::uint8_t, 10> tag{};
        if (!file.read(offset, tag.data(), tag.size()))
            return offset;
        const bool isTag = tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3' && tag[3] != 0xFF && tag[4] != 0xFF
                           && ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) == 0;
        if (!isTag)
            return offset;
        offset += tag.size()
                  + (std::uint64_t(tag[6]) << 21 | std::uint64_t(tag[7]) << 14 | std::uint64_t(tag[8]) << 7 | tag[9]);
    }
}

class TableCheck {
public:
    explicit TableCheck(BlockReader& file) : m_file(file) {}

    std::expected<void, MediaError> walkFile()
    {
        if (auto checked = walk(demuxerStart(m_file), m_file.size(), 0); !checked)
            return checked;
        return finishTrack();
    }

private:
    std::expected<void, MediaError> walk(std::uint64_t offset, std::uint64_t end, int depth)
    {
        if (depth > maxBoxDepth)
            return {};
        while (auto box = boxAt(m_file, offset, end)) {
            const std::uint64_t contentEnd = std::min({box->declaredEnd, end, m_file.size()});
            if (auto checked = visit(*box, contentEnd, depth); !checked)
                return checked;
            if (box->declaredEnd >= end)
                break;
            offset = box->declaredEnd;
        }
        return {};
    }

    std::expected<void, MediaError> visit(const Box& box, std::uint64_t contentEnd, int depth)
    {
        if (box.type == fourCC("cmov"))
            return std::unexpected(MediaError::notMedia);
        // No writer puts a movie inside another box; the demuxer reads one there as a movie of its
        // own all the same, and one found inside a track's media kept it busy for seconds.
        if (box.type == fourCC("moov") && depth > 0)
            return std::unexpected(MediaError::damaged);
        if (isSampleTable(box.type))
            return table(box);
        if (box.type == fourCC("tkhd")) {
            // The demuxer gives the number to the last track begun, wherever the header lies.
            if (m_lastTrackNumbered.has_value())
                m_lastTrackNumbered = hasUsableTrackNumber(box);
            return {};
        }
        if (box.type == fourCC("moof") && anyTrackUnnumbered()) {
            // The demuxer can't index fragments beside a track without a number (none, or one of 2^31
            // or more, which it reads as negative), yet reads on with an error code for its place in
            // the index: each of the fragment's runs then costs it a count through a billion places.
            return std::unexpected(MediaError::damaged);
        }
        if (box.type == fourCC("trak")) {
            m_unnumberedTrack = anyTrackUnnumbered();
            m_lastTrackNumbered = false;
            // A track's tables are paired as the demuxer pairs them, wherever in the track they lie.
            if (auto finished = finishTrack(); !finished)
                return finished;
            if (auto checked = walk(box.payload, contentEnd, depth + 1); !checked)
                return checked;
            return finishTrack();
        }
        if (isContainer(box.type) || readsAsMovie(box, contentEnd))
            return walk(box.payload, contentEnd, depth + 1);
        if (mayHideTables(box.type))
            return hiddenTables(box, contentEnd);
        return {};
    }

    // The demuxer takes a `free` or `hoov` box that starts with a movie header for the movie.
    bool readsAsMovie(const Box& box, std::uint64_t contentEnd)
    {
        if (!isOneOf(box.type, {"free", "hoov"}))
            return false;
        const auto first = boxAt(m_file, box.payload, contentEnd);
        return first && isOneOf(first->type, {"mvhd", "cmov"});
    }

    // Every place inside `box` where a table's type follows a size is checked as that table.
    std::expected<void, MediaError> hiddenTables(const Box& box, std::uint64_t contentEnd)
    {
        for (std::uint64_t at = box.payload + 4; at + 4 <= contentEnd; ++at) {
            const auto type = m_file.u32(at);
            if (!type)
                break;
            if (*type == fourCC("cmov"))
                return std::unexpected(MediaError::notMedia);
            if (!isSampleTable(*type))
                continue;
            if (const auto hidden = boxAt(m_file, at - 4, contentEnd))
                if (auto checked = table(*hidden); !checked)
                    return checked;
        }
        return {};
    }

    bool anyTrackUnnumbered() const { return m_unnumberedTrack || m_lastTrackNumbered == false; }

    // The track number's first byte is where the header's version puts it; bytes past the end of
    // the file read as zeros, as the demuxer reads them.
    bool hasUsableTrackNumber(const Box& header)
    {
        std::uint8_t version = 0;
        std::uint8_t numberHigh = 0;
        (void)m_file.read(header.payload, &version, 1);
        (void)m_file.read(header.payload + (version == 1 ? 20 : 12), &numberHigh, 1);
        return (numberHigh & 0x80) == 0;
    }

    // No track holds more samples than its file has bytes: even an empty sample takes a byte of some
    // table, and a real one at least a byte of data.
    bool plausibleSamples(std::uint64_t count) const { return count <= m_file.size(); }

    // A full box's `count` entries of `entryBytes` each, after the version and flags and the count
    // itself (and `extraBytes` of fixed fields), must fit in the size the box declares.
    bool entriesFit(const Box& box, std::uint64_t count, std::uint64_t entryBytes, std::uint64_t extraBytes) const
    {
        const std::uint64_t room = box.declaredEnd - box.payload;
        const std::uint64_t fixed = 8 + extraBytes;
        return room >= fixed && times(count, entryBytes) <= room - fixed;
    }

    std::expected<void, MediaError> table(const Box& box)
    {
        const std::uint32_t type = box.type;
        if (type == fourCC("trun"))
            return trackRun(box);
        if (type == fourCC("stsz")) {
            const auto sampleSize = m_file.u32(box.payload + 4);
            const auto samples = m_file.u32(box.payload + 8);
            if (sampleSize && samples) {
                const bool listed = *sampleSize == 0;
                if ((listed && !entriesFit(box, *samples, 4, 4))
                    || times(*samples, std::max<std::uint64_t>(*sampleSize, 1)) > m_file.size())
                    return std::unexpected(MediaError::damaged);
            }
            return {};
        }
        if (type == fourCC("stz2")) {
            const auto fieldBits = m_file.u32(box.payload + 4);
            const auto samples = m_file.u32(box.payload + 8);
            if (fieldBits && samples) {
                const std::uint64_t bits = *fieldBits & 0xFF;
                if (!entriesFit(box, (times(*samples, bits) + 7) / 8, 1, 4) || !plausibleSamples(*samples))
                    return std::unexpected(MediaError::damaged);
            }
            return {};
        }
        const auto count = m_file.u32(box.payload + 4);
        if (!count)
            return {};
        const std::uint64_t entryBytes = isOneOf(type, {"stts", "ctts", "co64"}) ? 8 : type == fourCC("stsc") ? 12 : 4;
        if (!entriesFit(box, *count, entryBytes, 0) || !plausibleSamples(*count))
            return std::unexpected(MediaError::damaged);
        if (isOneOf(type, {"stco", "co64"}))
            m_chunkCount = *count;
        if (type == fourCC("stsc"))
            m_sampleToChunk = box;
        return {};
    }

    std::expected<void, MediaError> finishTrack()
    {
        const auto sampleToChunk = std::exchange(m_sampleToChunk, std::nullopt);
        const auto chunkCount = std::exchange(m_chunkCount, std::nullopt);
        if (sampleToChunk && chunkCount)
            return samplesInChunks(*sampleToChunk, *chunkCount);
        return {};
    }

    // The samples the sample-to-chunk runs give the chunks (each run lasts until the next one's first
    // chunk, the last one until the last chunk) are samples of the file too.
    std::expected<void, MediaError> samplesInChunks(const Box& stsc, std::uint64_t chunkCount)
    {
        const auto entries = m_file.u32(stsc.payload + 4);
        if (!entries)
            return {};
        std::uint64_t total = 0;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> previous; // first chunk, samples per chunk
        const auto addRun = [&](std::uint64_t firstChunk, std::uint64_t samplesPerChunk, std::uint64_t nextFirst) {
            const std::uint64_t chunks = nextFirst > firstChunk ? nextFirst - firstChunk : 0;
            total = std::min<std::uint64_t>(UINT64_MAX - 1, total + std::min(times(chunks, samplesPerChunk), UINT64_MAX / 2));
        };
        for (std::uint64_t i = 0; i < *entries; ++i) {
            const std::uint64_t at = stsc.payload + 8 + i * 12;
            const auto first = m_file.u32(at);
            const auto perChunk = m_file.u32(at + 4);
            if (!first || !perChunk)
                break; // cut off: the demuxer reports that itself
            if (previous)
                addRun(previous->first, previous->second, *first);
            previous = std::pair<std::uint64_t, std::uint64_t>{*first, *perChunk};
            if (!plausibleSamples(total))
                return std::unexpected(MediaError::damaged);
        }
        if (previous)
            addRun(previous->first, previous->second, chunkCount + 1);
        return plausibleSamples(total) ? std::expected<void, MediaError>{} : std::unexpected(MediaError::damaged);
    }

    // A fragment's run: its samples, and the per-sample fields its flags ask for.
    std::expected<void, MediaError> trackRun(const Box& box)
    {
        const auto flags = m_file.u32(box.payload);
        const auto samples = m_file.u32(box.payload + 4);
        if (!flags || !samples)
            return {};
        const std::uint64_t optional = (*flags & 0x1 ? 4 : 0) + (*flags & 0x4 ? 4 : 0);
        std::uint64_t perSample = 0;
        for (const std::uint32_t field : {0x100u, 0x200u, 0x400u, 0x800u})
            perSample += *flags & field ? 4 : 0;
        if (!plausibleSamples(*samples) || !entriesFit(box, *samples, perSample, optional))
            return std::unexpected(MediaError::damaged);
        return {};
    }

    BlockReader& m_file;
    // Whether the last track begun has a usable number yet (none before the first track), and
    // whether any track before it was left without one.
    std::optional<bool> m_lastTrackNumbered;
    bool m_unnumberedTrack = false;
    std::optional<std::uint64_t> m_chunkCount;
    std::optional<Box> m_sampleToChunk;
};

} // namespace

std::expected<void, MediaError> checkMovieSampleTables(int fd, std::uint64_t fileSize, std::stop_token stop)
{
    BlockReader file(fd, fileSize, std::move(stop));
    const auto checked = TableCheck(file).walkFile();
    if (file.stopped())
        return std::unexpected(MediaError::cancelled);
    return checked;
}

} // namespace pal::media_detail
