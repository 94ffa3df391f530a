#include "platform/media/detail/AacEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace pal::media_detail {

std::expected<CodecContextPtr, std::string> makeAacEncoder(const AacOutputSettings& settings)
{
    if (settings.formatID != aacFormatID || settings.channelCount < 1 || settings.channelCount > 8
        || !(settings.sampleRate >= 8000.0 && settings.sampleRate <= 96000.0)
        || settings.sampleRate != std::floor(settings.sampleRate) || settings.encoderBitRate <= 0)
        return std::unexpected(std::string("The audio settings can't be encoded"));
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        return std::unexpected(std::string("The AAC encoder is missing"));
    CodecContextPtr codec(avcodec_alloc_context3(encoder));
    if (!codec)
        return std::unexpected(std::string("Out of memory"));
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = int(settings.sampleRate);
    av_channel_layout_default(&codec->ch_layout, int(settings.channelCount));
    codec->bit_rate = settings.encoderBitRate;
    codec->time_base = AVRational{1, codec->sample_rate};
    return codec;
}

} // namespace pal::media_detail
