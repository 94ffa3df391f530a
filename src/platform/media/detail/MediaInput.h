#pragma once
// Shared plumbing of the probe and the readers: the guarded open of a local file and a decoder for
// one of its streams. Only .cpp files of this folder include it.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"
#include "platform/media/MediaTime.h"
#include "platform/media/detail/LibavOwners.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

struct AVStream;

namespace pal::media_detail {

// Failures reach callers as error values; libav's own messages on stderr would only repeat them.
void quietenLibraryLog();

// On the heap, so the format context's interrupt callback can keep pointing at it while the
// owning object moves.
struct InterruptState {
    std::stop_token stopToken;
};

// An opened local file. Members are destroyed in reverse order: the context before the interrupt
// state it points at.
struct MediaInput {
    std::unique_ptr<InterruptState> interrupt;
    FormatContextPtr format;

    bool stopRequested() const { return interrupt->stopToken.stop_requested(); }
};

enum class StreamDetails {
    fromHeader, // enough to decode
    probed,     // frame rates and formats filled in by reading the first packets
};

std::expected<MediaInput, MediaError> openMediaInput(const std::filesystem::path& path,
                                                     const MediaOpenOptions& options, StreamDetails details);

MediaError mediaErrorFromAv(int code, MediaError fallback);

// First stream of the type, cover art excluded; -1 when there is none.
int firstStreamOfType(const AVFormatContext* format, MediaType type);

MediaTime streamTime(const AVStream* stream, std::int64_t timestamp);

// Decodes one stream of an opened file; packets of the other streams are skipped.
class StreamDecoder {
public:
    static std::expected<StreamDecoder, MediaError> open(MediaInput input, MediaType type, int threadCount);

    // The next decoded frame, or null at the end of the stream. It stays valid until the next call.
    std::expected<AVFrame*, MediaError> next();
    // Moves to the key frame at or before the time; the next frame decoded starts there.
    std::expected<void, MediaError> seekBefore(MediaTime time);
    // Presentation time of a frame that this decoder returned.
    std::optional<MediaTime> frameTime(const AVFrame* frame) const;

    const AVStream* stream() const;
    AVCodecContext* codec() const { return m_codec.get(); }
    bool stopRequested() const { return m_input.stopRequested(); }

private:
    StreamDecoder() = default;

    MediaInput m_input;
    CodecContextPtr m_codec;
    PacketPtr m_packet;
    FramePtr m_frame;
    int m_streamIndex = -1;
    bool m_drainSent = false;
};

} // namespace pal::media_detail
