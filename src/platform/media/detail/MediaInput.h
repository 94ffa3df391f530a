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

// Keeps libav's informational messages, and what reading files says, off stderr; the warnings and
// errors of writing files go through. The process's log level is left as it is.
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
    probed,     // frame rates and durations filled in by reading the first packets (never decoding them)
};

// The largest pictures the readers decode: no side above 8192 and no more pixels than 8192 × 4352
// (8K). Each decoded picture is checked against it, whatever the container claims.
inline constexpr int maxPictureSide = 8192;
inline constexpr std::int64_t maxPicturePixels = std::int64_t(8192) * 4352;
bool pictureFits(int width, int height);

std::expected<MediaInput, MediaError> openMediaInput(const std::filesystem::path& path,
                                                     const MediaOpenOptions& options, StreamDetails details);

MediaError mediaErrorFromAv(int code, MediaError fallback);
// For errors of reading the container: a demuxer that asks for more memory than there is was misled
// by a damaged size or count, so that is damage, not a lack of memory.
MediaError demuxerError(int code);

// Whether a stream is one the program reads: a codec it decodes (the usual movie and sound codecs,
// never still-image codecs such as PNG inside a movie) and, for video, a stated size within bounds.
// The error says why not: unsupportedCodec or pictureTooLarge.
std::expected<void, MediaError> checkReadable(const AVStream* stream);

// The first readable stream of the type, cover art excluded. noVideoTrack or noAudioTrack when there
// is no stream of the type at all, else the first stream's own refusal when none is readable.
std::expected<int, MediaError> readableStream(const AVFormatContext* format, MediaType type);
// The readable stream as above, with every other stream's packets discarded by the demuxer.
std::expected<int, MediaError> readOnlyStream(AVFormatContext* format, MediaType type);

// A file opened from its header for reading the packets of its readable video stream alone (the
// other streams discarded), with a packet to read them into.
struct VideoPackets {
    MediaInput input;
    int streamIndex = -1;
    PacketPtr packet;
};
std::expected<VideoPackets, MediaError> openVideoPackets(const std::filesystem::path& path, const MediaOpenOptions& options);

MediaTime streamTime(const AVStream* stream, std::int64_t timestamp);

// Takes a decoder's frame into `into`, reusing its allocation.
std::expected<void, MediaError> keepFrame(FramePtr& into, AVFrame* frame);

// Decodes one stream of an opened file; packets of the other streams are skipped.
class StreamDecoder {
public:
    static std::expected<StreamDecoder, MediaError> open(MediaInput input, MediaType type, int threadCount);

    // The next decoded frame, or null at the end of the stream. It stays valid until the next call.
    std::expected<AVFrame*, MediaError> next();
    // Moves to the key frame at or before the time; the next frame decoded starts there.
    std::expected<void, MediaError> seekBefore(MediaTime time);
    // Frames that no other frame refers to and that a later frame follows at or before the time
    // are not decoded (a seek needs only what leads to its frame); none: every frame is.
    void skipUnreferencedBefore(std::optional<MediaTime> time) { m_skipUnreferencedBefore = time; }
    // Presentation time of a frame that this decoder returned.
    std::optional<MediaTime> frameTime(const AVFrame* frame) const;

    const AVStream* stream() const;
    AVCodecContext* codec() const { return m_codec.get(); }
    bool stopRequested() const { return m_input.stopRequested(); }
    // Over the decoder's life: packets of the stream handed to the decoder, and frames it gave back.
    // A stream that had packets but gave no frame at all is damaged, not empty.
    std::int64_t packetsSent() const { return m_packetsSent; }
    std::int64_t framesDecoded() const { return m_framesDecoded; }
    // The file ended where its own index still lists samples of the stream: it was cut short (a
    // copy or a download that broke off). Known once reading reached the end.
    bool endedBeforeItsIndex() const { return m_endedBeforeItsIndex; }

private:
    StreamDecoder() = default;

    MediaInput m_input;
    CodecContextPtr m_codec;
    PacketPtr m_packet;
    FramePtr m_frame;
    int m_streamIndex = -1;
    bool m_drainSent = false;
    std::optional<MediaTime> m_skipUnreferencedBefore;
    // The latest presentation time sent to the decoder since the last seek, in the stream's ticks.
    std::optional<std::int64_t> m_latestSentPts;
    std::int64_t m_packetsSent = 0;
    std::int64_t m_framesDecoded = 0;
    bool m_endedBeforeItsIndex = false;

    bool indexReachesPastTheFile() const;
    // The decoder's failure, told apart from a picture beyond the size bound.
    MediaError decoderError(int code) const;
};

} // namespace pal::media_detail
