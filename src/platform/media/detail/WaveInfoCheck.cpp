#include "platform/media/detail/WaveInfoCheck.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

namespace pal::media_detail {
namespace {

struct ChunkHeader {
    std::array<char, 4> id;
    std::uint64_t size;
};

std::optional<ChunkHeader> readHeader(int fd, std::uint64_t at)
{
    std::array<unsigned char, 8> bytes{};
    if (::pread(fd, bytes.data(), bytes.size(), off_t(at)) != ssize_t(bytes.size()))
        return std::nullopt;
    ChunkHeader header{};
    std::memcpy(header.id.data(), bytes.data(), 4);
    header.size = std::uint64_t(bytes[4]) | std::uint64_t(bytes[5]) << 8 | std::uint64_t(bytes[6]) << 16
                  | std::uint64_t(bytes[7]) << 24;
    return header;
}

bool is(const std::array<char, 4>& id, const char* name) { return std::memcmp(id.data(), name, 4) == 0; }

// Past this many chunks the file is no WAVE file a program wrote; the demuxer is left to it.
constexpr int maxChunks = 4096;

} // namespace

std::expected<void, MediaError> checkWaveInfoEntries(int fd, std::uint64_t fileSize)
{
    std::array<char, 12> riff{};
    if (::pread(fd, riff.data(), riff.size(), 0) != ssize_t(riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0
        || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return {};
    std::uint64_t at = 12;
    for (int chunks = 0; chunks < maxChunks && at + 8 <= fileSize; ++chunks) {
        const auto chunk = readHeader(fd, at);
        if (!chunk)
            return {};
        const std::uint64_t body = at + 8;
        std::array<char, 4> listType{};
        if (is(chunk->id, "LIST") && chunk->size >= 4 && ::pread(fd, listType.data(), 4, off_t(body)) == 4
            && is(listType, "INFO")) {
            // The entries, as far as the list and the file go.
            const std::uint64_t listEnd = std::min(body + chunk->size, fileSize);
            std::uint64_t entryAt = body + 4;
            for (int entries = 0; entries < maxChunks && entryAt + 8 <= listEnd; ++entries) {
                const auto entry = readHeader(fd, entryAt);
                if (!entry)
                    return {};
                if (entry->size > fileSize - (entryAt + 8))
                    return std::unexpected(MediaError::damaged);
                entryAt += 8 + entry->size + (entry->size & 1);
            }
        }
        at = body + chunk->size + (chunk->size & 1);
    }
    return {};
}

} // namespace pal::media_detail
