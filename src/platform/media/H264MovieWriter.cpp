#include "platform/media/H264MovieWriter.h"

#include "platform/media/detail/LibavOutput.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/MediaInput.h"
#include "platform/media/detail/SharedYuvFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace pal {
namespace {

using media_detail::CodecContextPtr;
using media_detail::libavErrorText;
using media_detail::FramePtr;
using media_detail::PacketPtr;

} // namespace

struct H264MovieWriter::Impl {
    std::filesystem::path path;
    media_detail::OutputContext output;
    CodecContextPtr codec;
    AVStream* stream = nullptr;
    PacketPtr packet;
    std::int64_t framesWritten = 0;
    bool finished = false;
    bool failed = false;

    ~Impl()
    {
        if (!finished) {
            // An unfinished movie is of no use to anyone: close it and take it away.
            output.close();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    std::expected<void, std::string> drain()
    {
        for (;;) {
            const int result = avcodec_receive_packet(codec.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return std::unexpected("Couldn't encode a picture: " + libavErrorText(result));
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (const int written = av_interleaved_write_frame(output.format, packet.get()); written < 0)
                return std::unexpected("Couldn't write the movie: " + libavErrorText(written));
        }
    }
};

namespace {

// Closes the encoders of discarded movies one after another on a thread of its own, started with
// the first; the process waits for it at exit, as the encoders' threads must not outlive it.
class DiscardedEncoders {
public:
    static DiscardedEncoders& instance()
    {
        static DiscardedEncoders closing;
        return closing;
    }
    ~DiscardedEncoders()
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void close(std::shared_ptr<void> encoder)
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_waiting.push_back(std::move(encoder));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_changed.notify_all();
    }

    void waitUntilClosed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting.empty() && !m_closing; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_ending || !m_waiting.empty(); });
            if (m_waiting.empty())
                return;
            std::shared_ptr<void> encoder = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_closing = true;
            lock.unlock();
            encoder.reset();
            lock.lock();
            m_closing = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<void>> m_waiting;
    bool m_closing = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace

H264MovieWriter::H264MovieWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
H264MovieWriter::H264MovieWriter(H264MovieWriter&&) noexcept = default;
H264MovieWriter& H264MovieWriter::operator=(H264MovieWriter&&) noexcept = default;
H264MovieWriter::~H264MovieWriter() = default;

std::expected<H264MovieWriter, std::string> H264MovieWriter::create(const std::filesystem::path& path,
                                                                    const H264OutputSettings& settings,
                                                                    const H264MovieWriterOptions& options)
{
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2 || settings.width > 16384
        || settings.height > 16384 || settings.frameRate <= 0 || settings.frameRate > 1000
        || settings.maxKeyFrameInterval <= 0 || settings.averageBitRate <= 0)
        return std::unexpected("The video settings can't be encoded");
    std::error_code existsError;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, existsError)))
        return std::unexpected("A file already exists there");
    media_detail::quietenLibraryLog();
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        return std::unexpected("The H.264 encoder is missing");

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Until the file exists there is nothing to remove.
    impl->finished = true;
    const char* muxer = options.container == MovieContainer::mp4 ? "mp4" : "mov";
    const std::string pathText = path.string();
    if (const int result = avformat_alloc_output_context2(&impl->output.format, nullptr, muxer, pathText.c_str()); result < 0)
        return std::unexpected("The movie couldn't be set up: " + libavErrorText(result));

    impl->codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* codec = impl->codec.get();
    codec->width = int(settings.width);
    codec->height = int(settings.height);
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, int(settings.frameRate)};
    codec->framerate = AVRational{int(settings.frameRate), 1};
    codec->bit_rate = settings.averageBitRate;
    codec->gop_size = int(settings.maxKeyFrameInterval);
    codec->thread_count = options.threadCount;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    if (impl->output.format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(codec->priv_data, "preset", options.x264Preset.c_str(), 0);
    av_opt_set(codec->priv_data, "profile", "high", 0);
    // The 8x8 transform is what makes a stream High profile; the fastest presets leave it off.
    av_opt_set(codec->priv_data, "x264-params", "8x8dct=1", 0);
    if (const int result = avcodec_open2(codec, encoder, nullptr); result < 0)
        return std::unexpected("The H.264 encoder refused the settings: " + libavErrorText(result));

    impl->stream = avformat_new_stream(impl->output.format, nullptr);
    if (!impl->stream)
        return std::unexpected("No video track could be added");
    impl->stream->time_base = codec->time_base;
    impl->stream->avg_frame_rate = codec->framerate;
    if (const int result = avcodec_parameters_from_context(impl->stream->codecpar, codec); result < 0)
        return std::unexpected("No video track could be added: " + libavErrorText(result));

    if (const int result = avio_open(&impl->output.format->pb, pathText.c_str(), AVIO_FLAG_WRITE); result < 0)
        return std::unexpected("The movie file couldn't be created: " + libavErrorText(result));
    impl->finished = false;
    AVDictionary* muxerOptions = nullptr;
    if (options.container == MovieContainer::mp4)
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(impl->output.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0)
        return std::unexpected("The movie couldn't be started: " + libavErrorText(header));

    impl->packet.reset(av_packet_alloc());
    if (!impl->packet)
        return std::unexpected("Out of memory");
    return H264MovieWriter(std::move(impl));
}

std::expected<void, std::string> H264MovieWriter::append(std::shared_ptr<const MediaTrackWriterPayload> picture)
{
    if (!m_impl)
        return std::unexpected("The movie is no longer being written");
    Impl& w = *m_impl;
    if (w.finished || w.failed)
        return std::unexpected("The movie is no longer being written");
    const auto* yuv = std::get_if<MediaTrackWriterYuvFrame>(picture.get());
    if (!yuv || !yuv->isWellFormed() || yuv->width != w.codec->width || yuv->height != w.codec->height)
        return std::unexpected("A picture doesn't fit the movie");
    // The encoder reads the planes where they are, for as long as it needs them.
    FramePtr frame = media_detail::sharedYuvFrame(std::move(picture));
    if (!frame)
        return std::unexpected("Out of memory");
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    frame->pts = w.framesWritten;
    const int sent = avcodec_send_frame(w.codec.get(), frame.get());
    if (sent < 0) {
        w.failed = true;
        return std::unexpected("Couldn't encode a picture: " + libavErrorText(sent));
    }
    ++w.framesWritten;
    if (auto drained = w.drain(); !drained) {
        w.failed = true;
        return drained;
    }
    return {};
}

std::expected<void, std::string> H264MovieWriter::finish()
{
    if (!m_impl)
        return std::unexpected("The movie is no longer being written");
    Impl& w = *m_impl;
    if (w.finished || w.failed)
        return std::unexpected("The movie is no longer being written");
    avcodec_send_frame(w.codec.get(), nullptr);
    if (auto drained = w.drain(); !drained) {
        w.failed = true;
        return drained;
    }
    if (const int result = av_write_trailer(w.output.format); result < 0) {
        w.failed = true;
        return std::unexpected("Couldn't complete the movie: " + libavErrorText(result));
    }
    if (w.output.format->pb && w.output.format->pb->error < 0) {
        w.failed = true;
        return std::unexpected("Couldn't write the movie: " + libavErrorText(w.output.format->pb->error));
    }
    if (const int closed = avio_closep(&w.output.format->pb); closed < 0) {
        w.failed = true;
        return std::unexpected("Couldn't write the movie: " + libavErrorText(closed));
    }
    w.finished = true;
    return {};
}

void H264MovieWriter::discard()
{
    if (!m_impl)
        return;
    Impl& w = *m_impl;
    if (!w.finished) {
        w.output.close();
        std::error_code ignored;
        std::filesystem::remove(w.path, ignored);
        w.finished = true;
    }
    w.failed = true;
    // Only the encoder and its frames are left to free.
    DiscardedEncoders::instance().close(std::shared_ptr<Impl>(std::move(m_impl)));
}

void H264MovieWriter::waitForDiscardedEncoders()
{
    DiscardedEncoders::instance().waitUntilClosed();
}

std::int64_t H264MovieWriter::framesWritten() const
{
    return m_impl ? m_impl->framesWritten : 0;
}

} // namespace pal
