#include "platform/media/MediaTrackWriterBackend.h"

#include "platform/media/VideoPictureConverter.h"
#include "platform/media/detail/AacEncoder.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/MediaInput.h"
#include "platform/media/detail/SharedYuvFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace pal {
namespace {

// Fragments of about this length are closed and flushed to disk one by one; a crash loses at most
// the one being written.
constexpr std::int64_t fragmentDurationNs = 2'000'000'000;
// Encoder queue bounds: beyond these the capture is ahead of the encoder and samples are refused
// rather than piling up. 12 frames ride out a 200 ms stall at 60 fps (about 100 MB of 1080p BGRA).
// Sound is small and a hole in it is heard, so it waits out much longer stalls of the disk or of a
// busy machine: 1000 chunks are 10 s of the sound server's 10-ms chunks (under 4 MB of stereo).
constexpr std::size_t videoQueueBoundFrames = 12;
constexpr std::size_t audioQueueBoundChunks = 1000;
// Sound whose timestamp lands within this distance of where the previous chunk ended is joined to it
// as it is; a larger gap is filled with silence and a larger overlap trimmed.
constexpr std::int64_t audioJoinToleranceNs = 20'000'000;
constexpr AVRational nanosecondBase{1, 1'000'000'000};
constexpr AVRational videoTimeBase{1, 90'000};

struct OutputFormatCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatCloser>;
using media_detail::CodecContextPtr;
using media_detail::FramePtr;
using media_detail::PacketPtr;

std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaTrackWriterBackendError makeError(MediaTrackWriterBackendError::Kind kind, std::string detail)
{
    return MediaTrackWriterBackendError{kind, std::move(detail)};
}

class FfmpegTrackWriter final : public MediaTrackWriterBackend {
public:
    FfmpegTrackWriter(std::filesystem::path path, OutputFormatPtr format, CodecContextPtr codec, AVStream* stream,
                      MediaTrackMediaType mediaType)
        : m_path(std::move(path)), m_format(std::move(format)), m_codec(std::move(codec)), m_stream(stream),
          m_mediaType(mediaType), m_packet(av_packet_alloc()),
          m_converter(m_codec->width, m_codec->height, PictureFit::stretch)
    {
        m_thread = std::thread([this] { run(); });
    }

    // Left without finish() or cancel(): stop at once and keep what was flushed, which stays readable.
    ~FfmpegTrackWriter() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        stopThread();
    }

    MediaTrackWriterBackendStatus status() const override { return m_status.load(); }

    std::string errorDescription() const override
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

    bool failedForLackOfSpace() const override { return m_outOfSpace.load(); }

    void startSession(std::int64_t sourceTimeNs) override
    {
        std::lock_guard lock(m_mutex);
        m_sessionStartNs = sourceTimeNs;
    }

    void endSession(std::int64_t sourceTimeNs) override
    {
        std::lock_guard lock(m_mutex);
        m_sessionEndNs = sourceTimeNs;
    }

    bool isReadyForMoreData() const override
    {
        std::lock_guard lock(m_mutex);
        return m_status.load() == MediaTrackWriterBackendStatus::writing && m_queue.size() < queueBound();
    }

    bool append(const MediaTrackWriterSample& sample) override
    {
        if (m_status.load() != MediaTrackWriterBackendStatus::writing || !sample.payload || !sample.presentationTimeNs)
            return false;
        if (!fitsTrack(*sample.payload))
            return false;
        {
            std::lock_guard lock(m_mutex);
            if (!m_sessionStartNs)
                return false;
            m_queue.push_back(sample);
        }
        m_wake.notify_one();
        return true;
    }

    void finish() override
    {
        if (m_status.load() != MediaTrackWriterBackendStatus::writing) {
            stopThread();
            return;
        }
        stopThread(); // the encoder thread empties its queue before it ends
        if (m_status.load() != MediaTrackWriterBackendStatus::writing)
            return; // the encoder thread failed; the file keeps what was flushed
        const std::optional<std::int64_t> endNs = sessionEndOffset();
        if (m_mediaType == MediaTrackMediaType::audio && endNs)
            fitAudioToEnd(*endNs);
        if (!drainEncoder(true))
            return;
        if (!writeHeldPacket(endNs))
            return;
        if (m_fragmentHasSamples)
            flushFragment();
        const int result = av_write_trailer(m_format.get());
        if (result < 0) {
            failWriting("Couldn't complete the file: ", result);
            return;
        }
        avio_flush(m_format->pb);
        if (m_format->pb->error < 0) {
            failWriting("Couldn't write the file: ", m_format->pb->error);
            return;
        }
        avio_closep(&m_format->pb);
        m_status.store(MediaTrackWriterBackendStatus::completed);
    }

    void cancel() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            m_queue.clear();
        }
        m_wake.notify_one();
        stopThread();
        if (m_format && m_format->pb)
            avio_closep(&m_format->pb);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        m_status.store(MediaTrackWriterBackendStatus::cancelled);
    }

private:
    std::size_t queueBound() const
    {
        return m_mediaType == MediaTrackMediaType::video ? videoQueueBoundFrames : audioQueueBoundChunks;
    }

    bool fitsTrack(const MediaTrackWriterPayload& payload) const
    {
        if (m_mediaType == MediaTrackMediaType::video) {
            if (const auto* yuv = std::get_if<MediaTrackWriterYuvFrame>(&payload))
                return yuv->isWellFormed() && yuv->width == m_codec->width && yuv->height == m_codec->height;
            const auto* frame = std::get_if<MediaTrackWriterVideoFrame>(&payload);
            return frame && frame->width > 0 && frame->height > 0 && frame->bytesPerRow >= frame->width * 4
                && frame->bgra.size() >= std::size_t(frame->bytesPerRow) * std::size_t(frame->height);
        }
        const auto* chunk = std::get_if<MediaTrackWriterAudioChunk>(&payload);
        return chunk && chunk->channelCount == m_codec->ch_layout.nb_channels && chunk->sampleRate == m_codec->sample_rate
            && chunk->interleaved.size() % std::size_t(chunk->channelCount) == 0;
    }

    void stopThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The session's end on the file's timeline, once both ends are known.
    std::optional<std::int64_t> sessionEndOffset() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_sessionStartNs || !m_sessionEndNs)
            return std::nullopt;
        return *m_sessionEndNs - *m_sessionStartNs;
    }

    // A write that failed: the disk may be full.
    void failWriting(const std::string& what, int code)
    {
        if (code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT))
            m_outOfSpace.store(true);
        fail(what + ffmpegErrorText(code));
    }

    void fail(const std::string& text)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_error.empty())
                m_error = text;
        }
        m_status.store(MediaTrackWriterBackendStatus::failed);
    }

    void run()
    {
        for (;;) {
            MediaTrackWriterSample sample;
            std::int64_t sessionStart = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_cancelled || m_stopping || !m_queue.empty(); });
                if (m_cancelled || m_queue.empty())
                    return; // stopping with nothing left to encode
                sample = std::move(m_queue.front());
                m_queue.pop_front();
                sessionStart = *m_sessionStartNs;
            }
            if (m_status.load() != MediaTrackWriterBackendStatus::writing)
                continue; // a failure ended writing; keep emptying the queue
            const std::int64_t offsetNs = *sample.presentationTimeNs - sessionStart;
            if (m_mediaType == MediaTrackMediaType::video)
                encodeVideo(sample.payload, offsetNs);
            else
                assembleAudio(std::get<MediaTrackWriterAudioChunk>(*sample.payload), offsetNs);
        }
    }

    // --- video ---

    void encodeVideo(std::shared_ptr<const MediaTrackWriterPayload> payload, std::int64_t offsetNs)
    {
        if (offsetNs < 0)
            return; // before the file's start
        if (const auto* picture = std::get_if<MediaTrackWriterVideoFrame>(payload.get())) {
            auto converted = m_converter.convert(picture->bgra.data(), picture->width, picture->height, picture->bytesPerRow);
            if (!converted) {
                fail(converted.error());
                return;
            }
            payload = std::move(*converted);
        }
        // A YUV picture of the movie's size (append() takes no other): the encoder reads its planes where
        // they are, and the frame keeps the payload alive until it is done.
        FramePtr frame = media_detail::sharedYuvFrame(std::move(payload));
        if (!frame) {
            fail("Couldn't allocate a picture");
            return;
        }

        std::int64_t pts = av_rescale_q(offsetNs, nanosecondBase, m_codec->time_base);
        if (m_lastVideoPts && pts <= *m_lastVideoPts)
            pts = *m_lastVideoPts + 1; // the encoder needs strictly rising times
        m_lastVideoPts = pts;
        frame->pts = pts;
        // Pictures may come only when the screen changes, far fewer than the frame rate: a key frame
        // (and so a new fragment) at least every 2 seconds of the file keeps what a crash loses short.
        if (!m_lastKeyFrameRequestNs || offsetNs - *m_lastKeyFrameRequestNs >= fragmentDurationNs) {
            frame->pict_type = AV_PICTURE_TYPE_I;
            m_lastKeyFrameRequestNs = offsetNs;
        }
        if (const int result = avcodec_send_frame(m_codec.get(), frame.get()); result < 0) {
            fail("Couldn't encode a picture: " + ffmpegErrorText(result));
            return;
        }
        drainEncoder(false);
    }

    // --- audio ---

    void assembleAudio(const MediaTrackWriterAudioChunk& chunk, std::int64_t offsetNs)
    {
        const int channels = chunk.channelCount;
        const int rate = chunk.sampleRate;
        std::int64_t skip = 0;
        // Every sample is kept: the encoder's priming comes out before time 0 and the file's edit list
        // hides it.
        const std::int64_t position = av_rescale_q_rnd(offsetNs, nanosecondBase, AVRational{1, rate},
                                                       AVRounding(AV_ROUND_NEAR_INF));
        const std::int64_t tolerance = av_rescale_q(audioJoinToleranceNs, nanosecondBase, AVRational{1, rate});
        const std::int64_t gap = position - m_assembledFrames;
        if (gap > tolerance)
            appendSilence(gap);
        else if (gap < -tolerance)
            skip = -gap; // overlaps what is already there
        if (position < 0)
            skip = std::max(skip, -position); // starts before the file
        const std::int64_t frames = chunk.frameCount();
        if (m_pending.empty())
            m_pending.resize(std::size_t(channels));
        for (std::int64_t i = skip; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                m_pending[std::size_t(c)].push_back(chunk.interleaved[std::size_t(i * channels + c)]);
        m_assembledFrames += std::max<std::int64_t>(0, frames - skip);
        encodePendingAudio(false);
    }

    // Sound up to the end and no further: what is missing (the sound server delivers late) becomes
    // silence, and what lies past it is dropped while it is still unencoded.
    void fitAudioToEnd(std::int64_t endNs)
    {
        const std::int64_t endFrames = av_rescale_q_rnd(std::max<std::int64_t>(endNs, 0), nanosecondBase,
                                                        AVRational{1, m_codec->sample_rate}, AVRounding(AV_ROUND_NEAR_INF));
        if (endFrames > m_assembledFrames) {
            appendSilence(endFrames - m_assembledFrames);
            return;
        }
        const std::int64_t excess = m_assembledFrames - endFrames;
        for (auto& channel : m_pending)
            channel.resize(channel.size() - std::size_t(std::min<std::int64_t>(excess, std::int64_t(channel.size()))));
        m_assembledFrames = endFrames;
    }

    void appendSilence(std::int64_t frames)
    {
        if (m_pending.empty())
            m_pending.resize(std::size_t(m_codec->ch_layout.nb_channels));
        // In pieces, encoding as it goes, so a long gap never sits in memory at once.
        const std::int64_t piece = std::int64_t(m_codec->sample_rate);
        while (frames > 0 && m_status.load() == MediaTrackWriterBackendStatus::writing) {
            const std::int64_t count = std::min(frames, piece);
            for (auto& channel : m_pending)
                channel.insert(channel.end(), std::size_t(count), 0.0f);
            m_assembledFrames += count;
            frames -= count;
            encodePendingAudio(false);
        }
    }

    bool encodePendingAudio(bool includePartial)
    {
        const std::size_t frameSize = std::size_t(m_codec->frame_size > 0 ? m_codec->frame_size : 1024);
        while (!m_pending.empty() && !m_pending[0].empty()
               && (m_pending[0].size() >= frameSize || includePartial)) {
            const std::size_t count = std::min(frameSize, m_pending[0].size());
            FramePtr frame(av_frame_alloc());
            frame->format = m_codec->sample_fmt;
            frame->nb_samples = int(count);
            frame->sample_rate = m_codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout);
            if (const int result = av_frame_get_buffer(frame.get(), 0); result < 0) {
                fail("Couldn't allocate sound: " + ffmpegErrorText(result));
                return false;
            }
            for (std::size_t c = 0; c < m_pending.size(); ++c) {
                auto& channel = m_pending[c];
                std::copy_n(channel.begin(), count, reinterpret_cast<float*>(frame->data[c]));
                channel.erase(channel.begin(), channel.begin() + std::ptrdiff_t(count));
            }
            frame->pts = m_encodedAudioFrames;
            m_encodedAudioFrames += std::int64_t(count);
            if (const int result = avcodec_send_frame(m_codec.get(), frame.get()); result < 0) {
                fail("Couldn't encode sound: " + ffmpegErrorText(result));
                return false;
            }
            if (!drainEncoder(false))
                return false;
        }
        return true;
    }

    // --- packets ---

    // Moves every finished packet to the file. With `flush`, the encoder is emptied first.
    bool drainEncoder(bool flush)
    {
        if (flush) {
            if (m_mediaType == MediaTrackMediaType::audio && !encodePendingAudio(true))
                return false;
            avcodec_send_frame(m_codec.get(), nullptr);
        }
        for (;;) {
            const int result = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0) {
                fail("Couldn't encode: " + ffmpegErrorText(result));
                return false;
            }
            if (!writePacket(m_packet.get()))
                return false;
        }
    }

    bool writePacket(AVPacket* packet)
    {
        av_packet_rescale_ts(packet, m_codec->time_base, m_stream->time_base);
        packet->stream_index = m_stream->index;
        if (m_mediaType == MediaTrackMediaType::audio)
            return writeToFile(packet);
        // A picture lasts until the next one is taken, which only the next packet tells: each one is
        // held back until then. Left at 0, the muxer would guess the last duration of every fragment
        // and move the next fragment's first picture to fit its guess.
        if (m_hasHeldPacket) {
            m_hasHeldPacket = false;
            m_heldPacket->duration = std::max<std::int64_t>(packet->dts - m_heldPacket->dts, 1);
            if (!writeToFile(m_heldPacket.get()))
                return false;
        }
        av_packet_move_ref(m_heldPacket.get(), packet);
        m_hasHeldPacket = true;
        return true;
    }

    // The last picture lasts until the session's end, or one frame without one.
    bool writeHeldPacket(std::optional<std::int64_t> endNs)
    {
        if (!m_hasHeldPacket)
            return true;
        m_hasHeldPacket = false;
        std::int64_t duration = av_rescale_q(1, av_inv_q(m_codec->framerate), m_stream->time_base);
        if (endNs) {
            const std::int64_t end = av_rescale_q(*endNs, nanosecondBase, m_stream->time_base);
            if (end > m_heldPacket->pts)
                duration = end - m_heldPacket->pts;
        }
        m_heldPacket->duration = std::max<std::int64_t>(duration, 1);
        return writeToFile(m_heldPacket.get());
    }

    // Writes the fragment gathered so far. The muxer's first flush writes only the file's index (it
    // waits for the first fragment to know the tracks' start), keeping the fragment back until the
    // next one: a second flush then sends it, so that the first seconds are on disk as soon as the
    // others are.
    void flushFragment()
    {
        av_write_frame(m_format.get(), nullptr);
        if (!m_indexWritten) {
            m_indexWritten = true;
            av_write_frame(m_format.get(), nullptr);
        }
    }

    bool writeToFile(AVPacket* packet)
    {
        if (m_fragmentHasSamples && startsNewFragment(*packet)) {
            // Close the fragment and hand it to the kernel before the next one begins.
            flushFragment();
            avio_flush(m_format->pb);
            if (m_format->pb->error < 0) {
                av_packet_unref(packet);
                failWriting("Couldn't write the file: ", m_format->pb->error);
                return false;
            }
        }
        const int result = av_write_frame(m_format.get(), packet);
        av_packet_unref(packet);
        if (result < 0) {
            failWriting("Couldn't write the file: ", result);
            return false;
        }
        m_fragmentHasSamples = true;
        return true;
    }

    bool startsNewFragment(const AVPacket& packet)
    {
        // Video fragments start at key frames, which the encoder places at least every 2 seconds.
        if (m_mediaType == MediaTrackMediaType::video)
            return (packet.flags & AV_PKT_FLAG_KEY) != 0;
        // Sound has a key frame in every packet; it is cut at the first packet from each 2-second
        // mark of the file's timeline on, so a cut-off file ends just past such a mark.
        const std::int64_t startNs = av_rescale_q(packet.dts, m_stream->time_base, nanosecondBase);
        if (startNs < m_nextAudioCutNs)
            return false;
        while (m_nextAudioCutNs <= startNs)
            m_nextAudioCutNs += fragmentDurationNs;
        return true;
    }

    std::filesystem::path m_path;
    OutputFormatPtr m_format;
    CodecContextPtr m_codec;
    AVStream* m_stream = nullptr;
    MediaTrackMediaType m_mediaType;
    PacketPtr m_packet;
    PacketPtr m_heldPacket{av_packet_alloc()}; // the newest picture, written once the next one shows how long it lasts
    bool m_hasHeldPacket = false;
    VideoPictureConverter m_converter; // for BGRA pictures; YUV frames go to the encoder as they are
    std::optional<std::int64_t> m_lastVideoPts;
    std::optional<std::int64_t> m_lastKeyFrameRequestNs;
    std::vector<std::vector<float>> m_pending; // planar sound not yet encoded
    std::int64_t m_assembledFrames = 0;        // sound frames placed on the file's timeline
    std::int64_t m_encodedAudioFrames = 0;
    bool m_fragmentHasSamples = false;
    bool m_indexWritten = false;
    std::int64_t m_nextAudioCutNs = fragmentDurationNs;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<MediaTrackWriterSample> m_queue;
    std::optional<std::int64_t> m_sessionStartNs;
    std::optional<std::int64_t> m_sessionEndNs;
    bool m_stopping = false;
    bool m_cancelled = false;
    std::string m_error;
    std::atomic<MediaTrackWriterBackendStatus> m_status{MediaTrackWriterBackendStatus::writing};
    std::atomic<bool> m_outOfSpace = false;
    std::thread m_thread;
};

std::expected<CodecContextPtr, MediaTrackWriterBackendError> makeVideoEncoder(const H264OutputSettings& settings,
                                                                              const MediaTrackWriterEncoderOptions& options)
{
    using Kind = MediaTrackWriterBackendError::Kind;
    // 4:2:0 needs even sizes; a key-frame interval or frame rate of 0 cannot be encoded.
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2 || settings.width > 16384
        || settings.height > 16384 || settings.frameRate <= 0 || settings.frameRate > 1000 || settings.maxKeyFrameInterval <= 0
        || settings.averageBitRate <= 0)
        return std::unexpected(makeError(Kind::cannotAddInput, "The video settings can't be encoded"));
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        return std::unexpected(makeError(Kind::cannotAddInput, "The H.264 encoder is missing"));
    CodecContextPtr codec(avcodec_alloc_context3(encoder));
    codec->width = int(settings.width);
    codec->height = int(settings.height);
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = videoTimeBase;
    codec->framerate = AVRational{int(settings.frameRate), 1};
    codec->bit_rate = settings.averageBitRate;
    codec->gop_size = int(settings.maxKeyFrameInterval);
    // No B-frames: decode order equals presentation order, so the first frame sits at 0 in a
    // fragmented file (which has no edit list to hide a decode delay) and the encoder holds back
    // fewer frames when the recording ends abruptly.
    codec->max_b_frames = 0;
    codec->thread_count = options.threadCount;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    av_opt_set(codec->priv_data, "preset", options.x264Preset.c_str(), 0);
    av_opt_set(codec->priv_data, "profile", "high", 0);
    // The 8x8 transform is what makes a stream High profile; the fastest presets leave it off.
    av_opt_set(codec->priv_data, "x264-params", "8x8dct=1", 0);
    return codec;
}

std::expected<CodecContextPtr, MediaTrackWriterBackendError> makeAudioEncoder(const AacOutputSettings& settings)
{
    auto codec = media_detail::makeAacEncoder(settings);
    if (!codec)
        return std::unexpected(makeError(MediaTrackWriterBackendError::Kind::cannotAddInput, codec.error()));
    return CodecContextPtr(codec->release());
}

} // namespace

std::string MediaTrackWriterBackendError::description() const
{
    std::string text;
    switch (kind) {
    case Kind::cannotCreateFile: text = "The media file couldn't be created"; break;
    case Kind::cannotAddInput: text = "The track couldn't be set up"; break;
    case Kind::cannotStartWriting: text = "Writing the media file couldn't start"; break;
    }
    return detail.empty() ? text + "." : text + ": " + detail + ".";
}

MediaTrackWriterBackendResult openMediaTrackWriterBackend(const std::filesystem::path& outputPath, MediaTrackFileType fileType,
                                                          MediaTrackMediaType mediaType, const MediaTrackOutputSettings& settings,
                                                          const MediaTrackWriterEncoderOptions& options)
{
    using Kind = MediaTrackWriterBackendError::Kind;
    media_detail::quietenLibraryLog();
    const bool isVideo = mediaType == MediaTrackMediaType::video;
    if (isVideo != std::holds_alternative<H264OutputSettings>(settings)
        || isVideo != (fileType == MediaTrackFileType::quickTimeMovie))
        return std::unexpected(makeError(Kind::cannotAddInput, "The settings don't fit the track"));
    std::error_code existsError;
    if (std::filesystem::exists(std::filesystem::symlink_status(outputPath, existsError)))
        return std::unexpected(makeError(Kind::cannotCreateFile, "A file already exists there"));

    const char* muxer = fileType == MediaTrackFileType::quickTimeMovie ? "mov" : "ipod";
    const std::string pathText = outputPath.string();
    AVFormatContext* rawFormat = nullptr;
    if (const int result = avformat_alloc_output_context2(&rawFormat, nullptr, muxer, pathText.c_str()); result < 0)
        return std::unexpected(makeError(Kind::cannotCreateFile, ffmpegErrorText(result)));
    OutputFormatPtr format(rawFormat);

    auto codec = isVideo ? makeVideoEncoder(std::get<H264OutputSettings>(settings), options)
                         : makeAudioEncoder(std::get<AacOutputSettings>(settings));
    if (!codec)
        return std::unexpected(codec.error());
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        (*codec)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(codec->get(), (*codec)->codec, nullptr); result < 0)
        return std::unexpected(makeError(Kind::cannotAddInput, ffmpegErrorText(result)));

    AVStream* stream = avformat_new_stream(format.get(), nullptr);
    if (!stream)
        return std::unexpected(makeError(Kind::cannotAddInput, "No track could be added"));
    avcodec_parameters_from_context(stream->codecpar, codec->get());
    stream->time_base = (*codec)->time_base;

    if (const int result = avio_open(&format->pb, pathText.c_str(), AVIO_FLAG_WRITE); result < 0)
        return std::unexpected(makeError(Kind::cannotCreateFile, ffmpegErrorText(result)));

    // Self-contained fragments that we close ourselves: every flushed fragment can be read back even
    // if the trailer is never written. The index is written with the first fragment, so that it can
    // carry an edit list: for a movie, the one that keeps a late first picture (a camera frame after
    // the origin) at its time; for sound, the one that skips the encoder's priming.
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "movflags", "frag_custom+delay_moov+default_base_moof", 0);
    std::unique_ptr<AVDictionary*, void (*)(AVDictionary**)> muxerOptions(&rawOptions, av_dict_free);
    if (const int result = avformat_write_header(format.get(), muxerOptions.get()); result < 0) {
        format.reset();
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
        return std::unexpected(makeError(Kind::cannotStartWriting, ffmpegErrorText(result)));
    }
    avio_flush(format->pb);
    return std::make_unique<FfmpegTrackWriter>(outputPath, std::move(format), std::move(*codec), stream, mediaType);
}

} // namespace pal
