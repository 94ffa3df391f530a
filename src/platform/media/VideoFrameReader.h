#pragma once
// Decoded pictures of a file's first video track as premultiplied BGRA images (the byte order of
// QImage::Format_ARGB32_Premultiplied on little-endian machines), each with its presentation time.
// The stored picture is returned unrotated; the display rotation is in the probe.
// One reader is used by one thread at a time; it may move between threads. Decoding runs on the
// reader's own thread, so a stop ends a read at once even in the middle of a large picture.

#include "platform/media/MediaError.h"
#include "platform/media/MediaOpenOptions.h"
#include "platform/media/MediaTime.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace pal {

struct VideoFrame {
    QImage image;
    MediaTime time;
    // The movie's pictures have no alpha, so every pixel is opaque although the image's format has
    // an alpha channel.
    bool opaque = false;
};

struct VideoReadOptions {
    MediaOpenOptions open;
    // An empty size keeps the stored pixel size.
    QSize outputSize;
    // 0 lets the decoder choose.
    int decoderThreadCount = 0;
};

class VideoFrameReader {
public:
    static std::expected<VideoFrameReader, MediaError> open(const std::filesystem::path& path,
                                                            const VideoReadOptions& options = {});

    VideoFrameReader(VideoFrameReader&&) noexcept;
    VideoFrameReader& operator=(VideoFrameReader&&) noexcept;
    ~VideoFrameReader();

    // The next frame in presentation order; nothing after the last one.
    std::expected<std::optional<VideoFrame>, MediaError> readNext();

    // The frame on screen at the time: the last frame starting at or before it, decoded from the key
    // frame before it (the first frame for a time before the first). readNext continues after it.
    std::expected<VideoFrame, MediaError> frameAt(MediaTime time);

    // The frame on screen at the time, reading on from the frames already read (the first frame for a
    // time before the first; nothing when the file has no frame). For times that don't decrease, as an
    // export at a lower rate than the movie's asks for them: the frames passed over are decoded but
    // never converted, and asking again before a new frame starts converts nothing.
    // A `drawnSize` asks for this picture at that size instead of the reader's own, sampled as a
    // smooth draw of the full picture at that size samples it: for a picture that would otherwise
    // be drawn scaled down, to be copied pixel for pixel instead.
    std::expected<std::optional<VideoFrame>, MediaError> advanceTo(MediaTime time, QSize drawnSize = {});

    // Whether reading reached the end of the file where the file's own index still lists pictures:
    // the file was cut short, and the frames it ends with are not the movie's last.
    bool endedBeforeItsIndex() const;

    // Over the reader's life: frames taken from the decoder, and frames converted to pictures.
    std::int64_t framesDecoded() const;
    std::int64_t framesConverted() const;

private:
    struct Impl;
    explicit VideoFrameReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
