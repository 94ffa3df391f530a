#include "platform/media/AudioFileWriter.h"

#include "platform/media/detail/AacEncoder.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace pal {

namespace {

using media_detail::CodecContextPtr;
using media_detail::DictionaryPtr;
using media_detail::FramePtr;
using media_detail::PacketPtr;
using Kind = AudioFileWriteError::Kind;

// The source is asked for this many encoder frames at a time.
constexpr int encoderFramesPerBlock = 8;

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

std::unexpected<AudioFileWriteError> failure(Kind kind, std::string detail)
{
    return std::unexpected(AudioFileWriteError{kind, std::move(detail)});
}

std::string libavText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class Encoder {
public:
    Encoder(AVFormatContext* output, AVCodecContext* codec, AVStream* stream)
        : m_output(output), m_codec(codec), m_stream(stream), m_packet(av_packet_alloc())
    {
    }

    std::expected<void, AudioFileWriteError> encode(const AudioBlockSource& source)
    {
        const int channels = m_codec->ch_layout.nb_channels;
        const int frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
        const std::size_t blockFrames = std::size_t(frameSize) * encoderFramesPerBlock;
        std::vector<float> block(blockFrames * std::size_t(channels));
        for (bool ended = false; !ended;) {
            const auto filled = source(block);
            if (!filled)
                return failure(Kind::stopped, "writing was stopped");
            const std::size_t frames = std::min(*filled, blockFrames);
            ended = frames < blockFrames;
            for (std::size_t start = 0; start < frames; start += std::size_t(frameSize)) {
                const int count = int(std::min<std::size_t>(std::size_t(frameSize), frames - start));
                if (auto sent = send(std::span(block).subspan(start * std::size_t(channels)), count); !sent)
                    return sent;
            }
        }
        avcodec_send_frame(m_codec, nullptr);
        return drain();
    }

private:
    std::expected<void, AudioFileWriteError> send(std::span<const float> interleaved, int count)
    {
        const int channels = m_codec->ch_layout.nb_channels;
        FramePtr frame(av_frame_alloc());
        frame->format = m_codec->sample_fmt;
        frame->nb_samples = count;
        frame->sample_rate = m_codec->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout);
        if (const int result = av_frame_get_buffer(frame.get(), 0); result < 0)
            return failure(Kind::writeFailed, libavText(result));
        for (int c = 0; c < channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < count; ++i)
                plane[i] = interleaved[std::size_t(i * channels + c)];
        }
        frame->pts = m_framesSent;
        m_framesSent += count;
        if (const int result = avcodec_send_frame(m_codec, frame.get()); result < 0)
            return failure(Kind::writeFailed, libavText(result));
        return drain();
    }

    std::expected<void, AudioFileWriteError> drain()
    {
        for (;;) {
            const int result = avcodec_receive_packet(m_codec, m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return failure(Kind::writeFailed, libavText(result));
            // The file's length is the sound's own: the last packet lasts exactly up to the last sample
            // given (the encoder's own figure can be off by a few samples), earlier ones a whole frame.
            // A packet comes out only after the encoder has had the sound it covers, so the frames sent
            // so far bound it.
            if (m_packet->pts >= 0)
                m_packet->duration = std::clamp<std::int64_t>(m_framesSent - m_packet->pts, 0, m_codec->frame_size);
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            const int written = av_interleaved_write_frame(m_output, m_packet.get());
            if (written < 0)
                return failure(Kind::writeFailed, libavText(written));
        }
    }

    AVFormatContext* m_output;
    AVCodecContext* m_codec;
    AVStream* m_stream;
    PacketPtr m_packet;
    std::int64_t m_framesSent = 0;
};

std::expected<void, AudioFileWriteError> writeFile(const std::filesystem::path& path, const AacOutputSettings& settings,
                                                   const AudioBlockSource& source)
{
    media_detail::quietenLibraryLog();
    auto codec = media_detail::makeAacEncoder(settings);
    if (!codec)
        return failure(Kind::cannotEncode, codec.error());

    AVFormatContext* rawOutput = nullptr;
    if (const int result = avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", nullptr); result < 0)
        return failure(Kind::cannotEncode, libavText(result));
    OutputPtr output(rawOutput);
    (*codec)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(codec->get(), (*codec)->codec, nullptr); result < 0)
        return failure(Kind::cannotEncode, libavText(result));

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return failure(Kind::cannotEncode, "no track could be added");
    avcodec_parameters_from_context(stream->codecpar, codec->get());
    stream->time_base = (*codec)->time_base;

    // Only the file protocol; the muxer reopens the URL to move its index to the front.
    const std::string url = "file:" + path.string();
    output->url = av_strdup(url.c_str());
    if (const int result = avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr); result < 0)
        return failure(Kind::writeFailed, libavText(result));
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "movflags", "+faststart", 0);
    // The edit list that states the length counts in the movie's time scale: at the default of
    // milliseconds a length that isn't whole milliseconds loses its last samples.
    av_dict_set_int(&rawOptions, "movie_timescale", (*codec)->sample_rate, 0);
    DictionaryPtr options(rawOptions);
    rawOptions = options.release();
    const int header = avformat_write_header(output.get(), &rawOptions);
    options.reset(rawOptions);
    if (header < 0)
        return failure(Kind::writeFailed, libavText(header));

    Encoder encoder(output.get(), codec->get(), stream);
    if (auto encoded = encoder.encode(source); !encoded)
        return encoded;
    if (const int result = av_write_trailer(output.get()); result < 0)
        return failure(Kind::writeFailed, libavText(result));
    if (const int result = avio_closep(&output->pb); result < 0)
        return failure(Kind::writeFailed, libavText(result));
    return {};
}

} // namespace

std::string AudioFileWriteError::description() const
{
    if (kind == Kind::stopped)
        return "Writing the sound file was stopped.";
    return "The sound file couldn't be written: " + detail + ".";
}

std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path,
                                                           const AacOutputSettings& settings,
                                                           const AudioBlockSource& source)
{
    // Created exclusively here, so an existing file (or one made meanwhile) is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(Kind::writeFailed, std::error_code(errno, std::generic_category()).message());
    ::close(fd);
    auto written = writeFile(path, settings, source);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return written;
}

std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path, const AudioSamples& sound,
                                                           int bitRate)
{
    if (sound.channelCount < 1 || sound.samples.empty() || sound.samples.size() % std::size_t(sound.channelCount) != 0)
        return failure(Kind::cannotEncode, "the sound can't be encoded");
    const std::span<const float> all(sound.samples);
    std::size_t next = 0;
    const auto source = [&](std::span<float> block) -> std::optional<std::size_t> {
        const std::size_t count = std::min(block.size(), all.size() - next);
        std::copy_n(all.begin() + std::ptrdiff_t(next), count, block.begin());
        next += count;
        return count / std::size_t(sound.channelCount);
    };
    const AacOutputSettings settings{.formatID = aacFormatID,
                                     .sampleRate = double(sound.sampleRate),
                                     .channelCount = sound.channelCount,
                                     .encoderBitRate = bitRate};
    return writeM4aAudioFile(path, settings, source);
}

} // namespace pal
