#include "platform/media/VideoFrameReader.h"

#include <cstdlib>

#include "platform/media/detail/MediaInput.h"
#include "platform/media/detail/PicturePool.h"
#include "platform/media/detail/StoppableWorker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace pal {

using media_detail::FramePtr;
using media_detail::StreamDecoder;

namespace {

// Larger than any picture the editor composes; beyond it an image would be a mistake, not a frame.
constexpr int maxOutputSidePixels = 16384;

// More than the widest block swscale writes at once (16 pixels of 4 bytes) past a row's end.
constexpr std::size_t scalerOverrunBytes = 256;

// A picture for swscale to write: its SIMD paths write whole blocks of pixels, past the end of a row
// whose width isn't a multiple of the block, so the picture has room beyond its last row. Null when
// there is no memory for it.
QImage scalerPicture(QSize size, QImage::Format format)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    auto* pixels = static_cast<uchar*>(std::malloc(std::size_t(bytesPerLine) * std::size_t(size.height()) + scalerOverrunBytes));
    if (!pixels)
        return {};
    QImage image(pixels, size.width(), size.height(), bytesPerLine, format, std::free, pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

// Each retry steps twice as far back, so this reaches any time a 64-bit value can hold.
constexpr int maxSeekAttempts = 62;

// A scaler is rebuilt only when what it converts from or to changes.
struct ScalerKey {
    int width = 0;
    int height = 0;
    int pixelFormat = AV_PIX_FMT_NONE;
    int colorSpace = AVCOL_SPC_UNSPECIFIED;
    int colorRange = AVCOL_RANGE_UNSPECIFIED;
    QSize output;

    bool operator==(const ScalerKey&) const = default;
};

int yuvCoefficients(const AVFrame* frame)
{
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED)
        return frame->colorspace;
    // Untagged video: high definition is almost always BT.709, standard definition BT.601.
    return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

// Takes the decoder's frame into `into`, reusing its allocation.
std::expected<void, MediaError> keepFrame(FramePtr& into, AVFrame* frame)
{
    if (!into)
        into.reset(av_frame_alloc());
    if (!into)
        return std::unexpected(MediaError::outOfMemory);
    av_frame_unref(into.get());
    av_frame_move_ref(into.get(), frame);
    return {};
}

// The decoding state. Only the reader's worker thread touches it, and a job cut off by a stop keeps
// it alive until the job ends.
struct Decoding {
    Decoding(StreamDecoder decoder, QSize outputSize) : decoder(std::move(decoder)), outputSize(outputSize) {}

    StreamDecoder decoder;
    QSize outputSize;
    media_detail::SwsContextPtr scaler;
    ScalerKey scalerKey;
    media_detail::PicturePool pictures;
    // Decoded past an exact grab and not yet handed out.
    FramePtr pending;
    MediaTime lastTime{0, 1};

    std::expected<VideoFrame, MediaError> convert(const AVFrame* frame);
    std::expected<std::optional<VideoFrame>, MediaError> readNext();
    std::expected<VideoFrame, MediaError> frameAt(MediaTime time);
    // Packets went in and no picture ever came out.
    bool decodedNothing() const { return decoder.framesDecoded() == 0 && decoder.packetsSent() > 0; }
};

std::expected<VideoFrame, MediaError> Decoding::convert(const AVFrame* frame)
{
    const auto* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!descriptor || frame->width <= 0 || frame->height <= 0)
        return std::unexpected(MediaError::decodingFailed);
    const QSize output = outputSize.isEmpty() ? QSize(frame->width, frame->height) : outputSize;
    const bool hasAlpha = descriptor->flags & AV_PIX_FMT_FLAG_ALPHA;
    const bool isYuv = !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);

    const ScalerKey key{frame->width, frame->height, frame->format, frame->colorspace, frame->color_range, output};
    if (!scaler || !(key == scalerKey)) {
        scaler.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), output.width(),
                                    output.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler)
            return std::unexpected(MediaError::unsupportedCodec);
        if (isYuv) {
            const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(yuvCoefficients(frame)), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        scalerKey = key;
    }

    // swscale writes straight alpha; opaque pictures are already premultiplied. Those are written
    // into a pooled picture; straight alpha is converted afterwards in a picture of its own.
    QImage straight = hasAlpha ? scalerPicture(output, QImage::Format_ARGB32) : QImage();
    QImage& image = hasAlpha ? straight
                             : pictures.acquire(output, QImage::Format_ARGB32_Premultiplied, scalerPicture);
    if (image.isNull())
        return std::unexpected(MediaError::outOfMemory);
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (hasAlpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);

    if (const auto time = decoder.frameTime(frame))
        lastTime = *time;
    return VideoFrame{image, lastTime};
}

} // namespace

struct VideoFrameReader::Impl {
    std::shared_ptr<Decoding> decoding;
    std::stop_token stop;
    media_detail::StoppableWorker worker;
};

VideoFrameReader::VideoFrameReader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
VideoFrameReader::VideoFrameReader(VideoFrameReader&&) noexcept = default;
VideoFrameReader& VideoFrameReader::operator=(VideoFrameReader&&) noexcept = default;
VideoFrameReader::~VideoFrameReader() = default;

std::expected<VideoFrameReader, MediaError> VideoFrameReader::open(const std::filesystem::path& path,
                                                                   const VideoReadOptions& options)
{
    const bool sizeTooLarge = options.outputSize.width() > maxOutputSidePixels
                              || options.outputSize.height() > maxOutputSidePixels;
    if (sizeTooLarge || options.decoderThreadCount < 0)
        return std::unexpected(MediaError::invalidRequest);
    auto input = media_detail::openMediaInput(path, options.open, media_detail::StreamDetails::fromHeader);
    if (!input)
        return std::unexpected(input.error());
    auto decoder = StreamDecoder::open(std::move(*input), MediaType::video, options.decoderThreadCount);
    if (!decoder)
        return std::unexpected(decoder.error());
    auto impl = std::make_unique<Impl>();
    impl->decoding = std::make_shared<Decoding>(std::move(*decoder), options.outputSize);
    impl->stop = options.open.stopToken;
    return VideoFrameReader(std::move(impl));
}

std::expected<std::optional<VideoFrame>, MediaError> VideoFrameReader::readNext()
{
    return m_impl->worker.run<std::optional<VideoFrame>>(m_impl->stop,
                                                         [decoding = m_impl->decoding] { return decoding->readNext(); });
}

std::expected<VideoFrame, MediaError> VideoFrameReader::frameAt(MediaTime time)
{
    if (!time.isValid())
        return std::unexpected(MediaError::invalidRequest);
    return m_impl->worker.run<VideoFrame>(m_impl->stop,
                                          [decoding = m_impl->decoding, time] { return decoding->frameAt(time); });
}

std::expected<std::optional<VideoFrame>, MediaError> Decoding::readNext()
{
    if (pending) {
        const FramePtr frame = std::move(pending);
        return convert(frame.get());
    }
    const auto frame = decoder.next();
    if (!frame)
        return std::unexpected(frame.error());
    if (!*frame) {
        if (decodedNothing())
            return std::unexpected(MediaError::damaged);
        return std::nullopt;
    }
    return convert(*frame);
}

std::expected<VideoFrame, MediaError> Decoding::frameAt(MediaTime time)
{
    const AVStream* stream = decoder.stream();
    const MediaTime streamStart = stream->start_time != AV_NOPTS_VALUE
                                      ? media_detail::streamTime(stream, stream->start_time)
                                      : MediaTime{0, 1};

    // A key frame found by decode time can still show after the time asked for (reordered
    // frames), and the data after it may be torn off (a recording cut short by a crash): when
    // nothing at or before the time comes out, the search starts again further back.
    MediaTime seekTime = time;
    std::int64_t stepBackSeconds = 1;
    for (int attempt = 0;; ++attempt) {
        if (auto sought = decoder.seekBefore(seekTime); !sought)
            return std::unexpected(sought.error());
        pending.reset();
        FramePtr best;
        bool startedTooLate = false;
        for (;;) {
            const auto frame = decoder.next();
            if (!frame)
                return std::unexpected(frame.error());
            if (!*frame) {
                startedTooLate = !best && seekTime > streamStart && attempt < maxSeekAttempts;
                break;
            }
            const auto frameTime = decoder.frameTime(*frame);
            if (!frameTime || *frameTime <= time) {
                if (auto kept = keepFrame(best, *frame); !kept)
                    return std::unexpected(kept.error());
                continue;
            }
            if (!best && seekTime > streamStart && attempt < maxSeekAttempts) {
                startedTooLate = true;
                break;
            }
            if (auto kept = keepFrame(pending, *frame); !kept)
                return std::unexpected(kept.error());
            break;
        }
        if (startedTooLate) {
            seekTime = MediaTime{time.value - stepBackSeconds * time.timescale, time.timescale};
            stepBackSeconds *= 2;
            continue;
        }
        if (!best) // the time is before the first frame: show the first
            best = std::move(pending);
        if (!best)
            return std::unexpected(decodedNothing() ? MediaError::damaged : MediaError::decodingFailed);
        return convert(best.get());
    }
}

} // namespace pal
