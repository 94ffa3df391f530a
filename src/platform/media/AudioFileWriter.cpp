#include "platform/media/AudioFileWriter.h"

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

namespace pal {

namespace {

using media_detail::CodecContextPtr;
using media_detail::DictionaryPtr;
using media_detail::FramePtr;
using media_detail::PacketPtr;

struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

std::unexpected<AudioFileWriteError> failure(std::string detail) { return std::unexpected(AudioFileWriteError{std::move(detail)}); }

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

    std::expected<void, AudioFileWriteError> encode(const AudioSamples& sound)
    {
        const int channels = sound.channelCount;
        const std::int64_t frames = std::int64_t(sound.frameCount());
        const int frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
        for (std::int64_t start = 0; start < frames; start += frameSize) {
            const int count = int(std::min<std::int64_t>(frameSize, frames - start));
            FramePtr frame(av_frame_alloc());
            frame->format = m_codec->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = m_codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout);
            if (const int result = av_frame_get_buffer(frame.get(), 0); result < 0)
                return failure(libavText(result));
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->data[c]);
                for (int i = 0; i < count; ++i)
                    plane[i] = sound.samples[std::size_t((start + i) * channels + c)];
            }
            frame->pts = start;
            if (const int result = avcodec_send_frame(m_codec, frame.get()); result < 0)
                return failure(libavText(result));
            if (auto drained = drain(frames); !drained)
                return drained;
        }
        avcodec_send_frame(m_codec, nullptr);
        return drain(frames);
    }

private:
    std::expected<void, AudioFileWriteError> drain(std::int64_t frameCount)
    {
        for (;;) {
            const int result = avcodec_receive_packet(m_codec, m_packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return failure(libavText(result));
            // The file's length is the sound's own: the last packet lasts exactly up to the last sample
            // given (the encoder's own figure can be off by a few samples), earlier ones a whole frame.
            if (m_packet->pts >= 0)
                m_packet->duration = std::clamp<std::int64_t>(frameCount - m_packet->pts, 0, m_codec->frame_size);
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            const int written = av_interleaved_write_frame(m_output, m_packet.get());
            if (written < 0)
                return failure(libavText(written));
        }
    }

    AVFormatContext* m_output;
    AVCodecContext* m_codec;
    AVStream* m_stream;
    PacketPtr m_packet;
};

std::expected<void, AudioFileWriteError> writeFile(const std::filesystem::path& path, const AudioSamples& sound, int bitRate)
{
    media_detail::quietenLibraryLog();
    if (sound.channelCount < 1 || sound.channelCount > 8 || sound.sampleRate < 8000 || sound.sampleRate > 96000
        || bitRate <= 0 || sound.samples.size() % std::size_t(sound.channelCount) != 0 || sound.samples.empty())
        return failure("the sound can't be encoded");

    AVFormatContext* rawOutput = nullptr;
    if (const int result = avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", nullptr); result < 0)
        return failure(libavText(result));
    OutputPtr output(rawOutput);

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return failure("the AAC encoder is missing");
    CodecContextPtr codec(avcodec_alloc_context3(aac));
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = sound.sampleRate;
    av_channel_layout_default(&codec->ch_layout, sound.channelCount);
    codec->bit_rate = bitRate;
    codec->time_base = AVRational{1, sound.sampleRate};
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int result = avcodec_open2(codec.get(), aac, nullptr); result < 0)
        return failure(libavText(result));

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream)
        return failure("no track could be added");
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    stream->time_base = codec->time_base;

    // Only the file protocol; the muxer reopens the URL to move its index to the front.
    const std::string url = "file:" + path.string();
    output->url = av_strdup(url.c_str());
    if (const int result = avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr); result < 0)
        return failure(libavText(result));
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "movflags", "+faststart", 0);
    // The edit list that states the length counts in the movie's time scale: at the default of
    // milliseconds a length that isn't whole milliseconds loses its last samples.
    av_dict_set_int(&rawOptions, "movie_timescale", sound.sampleRate, 0);
    DictionaryPtr options(rawOptions);
    rawOptions = options.release();
    const int header = avformat_write_header(output.get(), &rawOptions);
    options.reset(rawOptions);
    if (header < 0)
        return failure(libavText(header));

    Encoder encoder(output.get(), codec.get(), stream);
    if (auto encoded = encoder.encode(sound); !encoded)
        return encoded;
    if (const int result = av_write_trailer(output.get()); result < 0)
        return failure(libavText(result));
    if (const int result = avio_closep(&output->pb); result < 0)
        return failure(libavText(result));
    return {};
}

} // namespace

std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path, const AudioSamples& sound,
                                                           int bitRate)
{
    // Created exclusively here, so an existing file (or one made meanwhile) is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(std::error_code(errno, std::generic_category()).message());
    ::close(fd);
    std::error_code error;
    auto written = writeFile(path, sound, bitRate);
    if (!written)
        std::filesystem::remove(path, error);
    return written;
}

} // namespace pal
