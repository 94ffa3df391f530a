#include "platform/media/AudioSampleReader.h"

#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace pal {

using media_detail::StreamDecoder;

namespace {

constexpr int minSampleRate = 1000;
constexpr int maxSampleRate = 768000;
constexpr int maxChannelCount = 8;

// The sample frame at a time on a 1/rate grid, rounded to the nearest.
std::int64_t sampleIndexAt(MediaTime time, int rate)
{
    const __int128 scaled = static_cast<__int128>(time.value) * rate;
    const __int128 half = time.timescale / 2;
    const __int128 rounded = scaled >= 0 ? (scaled + half) / time.timescale : -((-scaled + half) / time.timescale);
    return std::int64_t(rounded);
}

} // namespace

struct AudioSampleReader::Impl {
    Impl(StreamDecoder decoder, const AudioReadOptions& options)
        : decoder(std::move(decoder)),
          sampleRate(options.sampleRate),
          channelCount(options.channelCount),
          firstWantedIndex(sampleIndexAt(options.start, options.sampleRate))
    {
        av_channel_layout_default(&outputLayout, channelCount);
    }
    ~Impl()
    {
        av_channel_layout_uninit(&outputLayout);
        av_channel_layout_uninit(&inputLayout);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::expected<void, MediaError> prepareResampler(const AVFrame* frame);
    std::expected<std::vector<float>, MediaError> resample(const AVFrame* frame);

    StreamDecoder decoder;
    int sampleRate;
    int channelCount;
    std::int64_t firstWantedIndex;
    AVChannelLayout outputLayout{};
    // What the resampler was built for.
    AVChannelLayout inputLayout{};
    int inputRate = 0;
    int inputFormat = AV_SAMPLE_FMT_NONE;
    media_detail::SwrContextPtr resampler;
    // Sample frame index of the next output sample; set from the first decoded frame.
    std::optional<std::int64_t> position;
    bool ended = false;
};

std::expected<void, MediaError> AudioSampleReader::Impl::prepareResampler(const AVFrame* frame)
{
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
        return std::unexpected(MediaError::outOfMemory);

    const bool unchanged = resampler && inputRate == frame->sample_rate && inputFormat == frame->format
                           && av_channel_layout_compare(&inputLayout, &layout) == 0;
    if (unchanged) {
        av_channel_layout_uninit(&layout);
        return {};
    }
    av_channel_layout_uninit(&inputLayout);
    inputLayout = layout;
    inputRate = frame->sample_rate;
    inputFormat = frame->format;

    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLT, sampleRate, &inputLayout,
                                         AVSampleFormat(inputFormat), inputRate, 0, nullptr);
    resampler.reset(context);
    if (made < 0 || swr_init(resampler.get()) < 0) {
        resampler.reset();
        return std::unexpected(MediaError::unsupportedCodec);
    }
    return {};
}

// Null drains what the resampler still holds.
std::expected<std::vector<float>, MediaError> AudioSampleReader::Impl::resample(const AVFrame* frame)
{
    const int inputCount = frame ? frame->nb_samples : 0;
    const int capacity = swr_get_out_samples(resampler.get(), inputCount);
    if (capacity < 0)
        return std::unexpected(MediaError::decodingFailed);
    std::vector<float> samples(std::size_t(capacity) * std::size_t(channelCount));
    std::uint8_t* output[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
    const int produced = swr_convert(resampler.get(), output, capacity,
                                     frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                     inputCount);
    if (produced < 0)
        return std::unexpected(media_detail::mediaErrorFromAv(produced, MediaError::decodingFailed));
    samples.resize(std::size_t(produced) * std::size_t(channelCount));
    return samples;
}

AudioSampleReader::AudioSampleReader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioSampleReader::AudioSampleReader(AudioSampleReader&&) noexcept = default;
AudioSampleReader& AudioSampleReader::operator=(AudioSampleReader&&) noexcept = default;
AudioSampleReader::~AudioSampleReader() = default;

std::expected<AudioSampleReader, MediaError> AudioSampleReader::open(const std::filesystem::path& path,
                                                                     const AudioReadOptions& options)
{
    const bool rateOk = options.sampleRate >= minSampleRate && options.sampleRate <= maxSampleRate;
    const bool channelsOk = options.channelCount >= 1 && options.channelCount <= maxChannelCount;
    if (!rateOk || !channelsOk || !options.start.isValid())
        return std::unexpected(MediaError::invalidRequest);
    auto input = media_detail::openMediaInput(path, options.open, media_detail::StreamDetails::fromHeader);
    if (!input)
        return std::unexpected(input.error());
    auto decoder = StreamDecoder::open(std::move(*input), MediaType::audio, 1);
    if (!decoder)
        return std::unexpected(decoder.error());
    if (options.start > MediaTime{0, 1}) {
        if (auto sought = decoder->seekBefore(options.start); !sought)
            return std::unexpected(sought.error());
    }
    return AudioSampleReader(std::make_unique<Impl>(std::move(*decoder), options));
}

std::expected<std::optional<AudioSamples>, MediaError> AudioSampleReader::readNext()
{
    Impl& impl = *m_impl;
    while (!impl.ended) {
        const auto frame = impl.decoder.next();
        if (!frame)
            return std::unexpected(frame.error());
        std::expected<std::vector<float>, MediaError> samples;
        if (*frame) {
            if (auto prepared = impl.prepareResampler(*frame); !prepared)
                return std::unexpected(prepared.error());
            if (!impl.position) {
                const auto time = impl.decoder.frameTime(*frame);
                impl.position = time ? sampleIndexAt(*time, impl.sampleRate) : 0;
            }
            samples = impl.resample(*frame);
        } else {
            impl.ended = true;
            if (impl.decoder.framesDecoded() == 0 && impl.decoder.packetsSent() > 0)
                return std::unexpected(MediaError::damaged); // packets went in, no sound came out
            if (!impl.resampler)
                break;
            samples = impl.resample(nullptr);
        }
        if (!samples)
            return std::unexpected(samples.error());

        const std::int64_t runStart = *impl.position;
        const auto frames = std::int64_t(samples->size()) / impl.channelCount;
        *impl.position += frames;
        const std::int64_t skipped = std::clamp<std::int64_t>(impl.firstWantedIndex - runStart, 0, frames);
        if (skipped == frames)
            continue;
        samples->erase(samples->begin(), samples->begin() + skipped * impl.channelCount);
        return AudioSamples{
            .samples = std::move(*samples),
            .channelCount = impl.channelCount,
            .sampleRate = impl.sampleRate,
            .time = MediaTime{runStart + skipped, impl.sampleRate},
        };
    }
    return std::nullopt;
}

} // namespace pal
