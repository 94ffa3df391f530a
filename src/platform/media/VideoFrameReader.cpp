#include "platform/media/VideoFrameReader.h"

#include "platform/media/detail/MediaInput.h"
#include "platform/media/detail/PictureScaler.h"
#include "platform/media/detail/StoppableWorker.h"

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pal {

using media_detail::FramePtr;
using media_detail::keepFrame;
using media_detail::StreamDecoder;

namespace {

// Larger than any picture the editor composes; beyond it an image would be a mistake, not a frame.
constexpr int maxOutputSidePixels = 16384;

// Each retry steps twice as far back, so this reaches any time a 64-bit value can hold.
constexpr int maxSeekAttempts = 62;

// The decoding state. Only the reader's worker thread touches it, and a job cut off by a stop keeps
// it alive until the job ends.
struct Decoding {
    Decoding(StreamDecoder decoder, QSize outputSize) : decoder(std::move(decoder)), outputSize(outputSize) {}

    StreamDecoder decoder;
    QSize outputSize;
    media_detail::PictureScaler scaler;
    // Decoded past an exact grab and not yet handed out.
    FramePtr pending;
    MediaTime lastTime{0, 1};
    // The frame on screen for the last advanceTo, and its picture once one was asked for.
    FramePtr shown;
    MediaTime shownTime{0, 1};
    std::optional<VideoFrame> shownPicture;
    QSize shownPictureSize; // as asked for

    // Read by the owner's thread between jobs.
    std::atomic<std::int64_t> framesTaken = 0;
    std::atomic<std::int64_t> framesConverted = 0;

    std::expected<VideoFrame, MediaError> convert(const AVFrame* frame);
    std::expected<std::optional<VideoFrame>, MediaError> readNext();
    std::expected<VideoFrame, MediaError> frameAt(MediaTime time);
    std::expected<std::optional<VideoFrame>, MediaError> advanceTo(MediaTime time, QSize drawnSize);
    // Packets went in and no picture ever came out.
    bool decodedNothing() const { return decoder.framesDecoded() == 0 && decoder.packetsSent() > 0; }
};

std::expected<VideoFrame, MediaError> Decoding::convert(const AVFrame* frame)
{
    ++framesConverted;
    auto image = scaler.convert(frame, outputSize);
    if (!image)
        return std::unexpected(image.error());
    if (const auto time = decoder.frameTime(frame))
        lastTime = *time;
    return VideoFrame{std::move(*image), lastTime, media_detail::picturesOpaque(frame)};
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

std::expected<std::optional<VideoFrame>, MediaError> VideoFrameReader::advanceTo(MediaTime time, QSize drawnSize)
{
    if (!time.isValid() || drawnSize.width() > maxOutputSidePixels || drawnSize.height() > maxOutputSidePixels)
        return std::unexpected(MediaError::invalidRequest);
    return m_impl->worker.run<std::optional<VideoFrame>>(
        m_impl->stop, [decoding = m_impl->decoding, time, drawnSize] { return decoding->advanceTo(time, drawnSize); });
}

bool VideoFrameReader::endedBeforeItsIndex() const
{
    const auto ended = m_impl->worker.run<bool>(
        m_impl->stop, [decoding = m_impl->decoding] { return decoding->decoder.endedBeforeItsIndex(); });
    return ended && *ended;
}

std::int64_t VideoFrameReader::framesDecoded() const
{
    return m_impl->decoding->framesTaken;
}

std::int64_t VideoFrameReader::framesConverted() const
{
    return m_impl->decoding->framesConverted;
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
    ++framesTaken;
    return convert(*frame);
}

std::expected<std::optional<VideoFrame>, MediaError> Decoding::advanceTo(MediaTime time, QSize drawnSize)
{
    for (;;) {
        if (!pending) {
            const auto frame = decoder.next();
            if (!frame)
                return std::unexpected(frame.error());
            if (!*frame)
                break;
            ++framesTaken;
            if (auto kept = keepFrame(pending, *frame); !kept)
                return std::unexpected(kept.error());
        }
        // A frame without a time shows at its predecessor's.
        const MediaTime next = decoder.frameTime(pending.get()).value_or(shown ? shownTime : lastTime);
        if (shown && next > time)
            break;
        std::swap(shown, pending);
        pending.reset();
        shownTime = next;
        lastTime = next;
        shownPicture.reset();
    }
    if (!shown) {
        if (decodedNothing())
            return std::unexpected(MediaError::damaged);
        return std::nullopt;
    }
    if (!shownPicture || shownPictureSize != drawnSize) {
        ++framesConverted;
        auto image = drawnSize.isEmpty()
                         ? scaler.convert(shown.get(), outputSize)
                         : scaler.convert(shown.get(), drawnSize, media_detail::PictureSampling::likeBilinearDraw);
        if (!image)
            return std::unexpected(image.error());
        shownPicture = VideoFrame{std::move(*image), shownTime, media_detail::picturesOpaque(shown.get())};
        shownPictureSize = drawnSize;
    }
    return *shownPicture;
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
        shown.reset();
        shownPicture.reset();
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
            ++framesTaken;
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
