#include "platform/media/AudioSampleReader.h"

#include "platform/media/detail/MediaInput.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

namespace pal {

using media_detail::StreamDecoder;

namespace {

constexpr int minSampleRate = 1000;
constexpr int maxSampleRate = 768000;
constexpr int maxChannelCount = 8;
// Decoded sound whose time is off from where the sound before it ended by more than this is placed
// at its own time: silence fills a gap, an overlap is cut. Smaller differences are rounding.
constexpr int placementToleranceDivisor = 1000; // 1 ms of the decoded rate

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
    }
    ~Impl()
    {
        av_channel_layout_uninit(&outputLayout);
        av_channel_layout_uninit(&inputLayout);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::expected<void, MediaError> prepareResampler(const AVFrame* frame);
    // Resamples the frame from its sample `skip` on; null drains what the resampler still holds.
    std::expected<std::vector<float>, MediaError> resample(const AVFrame* frame, int skip);
    // Where the decoded frame goes on the file's timeline: silence before it when its time is later
    // than where the sound so far ends; the count of its first samples to leave out when earlier.
    int place(const AVFrame* frame);
    // The end the file states for its sound, on the output grid; nothing when it doesn't say.
    std::optional<std::int64_t> statedEnd(const AVFrame* firstFrame) const;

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
    // Output sample index of the next output sample; set from the first decoded frame.
    std::optional<std::int64_t> position;
    // Decoded-rate sample index at which the next decoded frame should start.
    std::optional<std::int64_t> nextInputIndex;
    std::optional<std::int64_t> endIndex;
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
    // As many channels as the file has: each one kept as it is, none mixed into another.
    av_channel_layout_uninit(&outputLayout);
    if (inputLayout.nb_channels == channelCount) {
        if (av_channel_layout_copy(&outputLayout, &inputLayout) < 0)
            return std::unexpected(MediaError::outOfMemory);
    } else {
        av_channel_layout_default(&outputLayout, channelCount);
    }

    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(&context, &outputLayout, AV_SAMPLE_FMT_FLT, sampleRate, &inputLayout,
                                         AVSampleFormat(inputFormat), inputRate, 0, nullptr);
    resampler.reset(context);
    // A mono file sounds as loud in every channel as it was recorded; the resampler's own upmix would
    // lower it by 3 dB.
    bool matrixSet = true;
    if (made >= 0 && inputLayout.nb_channels == 1 && channelCount > 1) {
        const std::vector<double> everyChannelFull(std::size_t(channelCount), 1.0);
        matrixSet = swr_set_matrix(resampler.get(), everyChannelFull.data(), 1) >= 0;
    }
    // Fewer channels than the file has: the ITU down-mix (centre and surrounds at -3 dB, the LFE left
    // out), scaled so that no output channel takes more than the full level in all: the same tone in
    // every channel of a 5.1 or 7.1 file comes out as loud as it went in, not 2.4 or 3.1 times louder.
    if (made >= 0 && inputLayout.nb_channels > channelCount) {
        matrixSet = av_opt_set_double(resampler.get(), "clev", M_SQRT1_2, 0) >= 0
                    && av_opt_set_double(resampler.get(), "slev", M_SQRT1_2, 0) >= 0
                    && av_opt_set_double(resampler.get(), "lfe_mix_level", 0.0, 0) >= 0
                    && av_opt_set_double(resampler.get(), "rematrix_maxval", 1.0, 0) >= 0;
    }
    if (made < 0 || !matrixSet || swr_init(resampler.get()) < 0) {
        resampler.reset();
        return std::unexpected(MediaError::unsupportedCodec);
    }
    return {};
}

std::expected<std::vector<float>, MediaError> AudioSampleReader::Impl::resample(const AVFrame* frame, int skip)
{
    const int inputCount = frame ? frame->nb_samples - skip : 0;
    std::vector<const std::uint8_t*> input;
    if (frame) {
        const auto format = AVSampleFormat(frame->format);
        const int bytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int planes = planar ? frame->ch_layout.nb_channels : 1;
        const std::ptrdiff_t offset = std::ptrdiff_t(skip) * bytes * (planar ? 1 : frame->ch_layout.nb_channels);
        for (int p = 0; p < planes; ++p)
            input.push_back(frame->extended_data[p] + offset);
    }
    const int capacity = swr_get_out_samples(resampler.get(), inputCount);
    if (capacity < 0)
        return std::unexpected(MediaError::decodingFailed);
    std::vector<float> samples(std::size_t(capacity) * std::size_t(channelCount));
    std::uint8_t* output[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
    const int produced = swr_convert(resampler.get(), output, capacity, frame ? input.data() : nullptr, inputCount);
    if (produced < 0)
        return std::unexpected(media_detail::mediaErrorFromAv(produced, MediaError::decodingFailed));
    samples.resize(std::size_t(produced) * std::size_t(channelCount));
    return samples;
}

std::optional<std::int64_t> AudioSampleReader::Impl::statedEnd(const AVFrame* firstFrame) const
{
    const AVStream* stream = decoder.stream();
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
        return std::nullopt;
    // The duration counts from the stream's start, or from its first sound when the header has none.
    std::optional<MediaTime> start;
    if (stream->start_time != AV_NOPTS_VALUE)
        start = media_detail::streamTime(stream, stream->start_time);
    else
        start = decoder.frameTime(firstFrame);
    if (!start)
        return std::nullopt;
    const MediaTime duration = media_detail::streamTime(stream, stream->duration);
    return sampleIndexAt(*start, sampleRate) + sampleIndexAt(duration, sampleRate);
}

int AudioSampleReader::Impl::place(const AVFrame* frame)
{
    const auto time = decoder.frameTime(frame);
    const int rate = frame->sample_rate;
    if (!nextInputIndex) {
        const MediaTime start = time.value_or(MediaTime{0, 1});
        nextInputIndex = sampleIndexAt(start, rate);
        position = sampleIndexAt(start, sampleRate);
        endIndex = statedEnd(frame);
    }
    int skip = 0;
    if (time) {
        const std::int64_t gap = sampleIndexAt(*time, rate) - *nextInputIndex;
        const std::int64_t tolerance = std::max(1, rate / placementToleranceDivisor);
        if (gap > tolerance) {
            // A stretch the file doesn't have (a damaged or missing packet): silence keeps what
            // follows at its own time, up to an hour later. Up to a second of it goes through the
            // resampler, which keeps the sound around it continuous; a longer stretch starts this
            // run that much later instead, so that no run holds more silence than that (a damaged
            // time once made one run an hour of it, 1.4 GB).
            const std::int64_t silence = std::min<std::int64_t>(gap, std::int64_t(rate) * 3600);
            const std::int64_t injected = std::min<std::int64_t>(silence, rate);
            swr_inject_silence(resampler.get(), int(injected));
            *position += av_rescale(silence - injected, sampleRate, rate);
            *nextInputIndex += gap;
        } else if (gap < -tolerance) {
            skip = int(std::min<std::int64_t>(-gap, frame->nb_samples));
        }
    }
    *nextInputIndex += frame->nb_samples - skip;
    return skip;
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
            const int skip = impl.place(*frame);
            samples = impl.resample(*frame, skip);
        } else {
            impl.ended = true;
            if (impl.decoder.framesDecoded() == 0 && impl.decoder.packetsSent() > 0)
                return std::unexpected(MediaError::damaged); // packets went in, no sound came out
            if (!impl.resampler)
                break;
            samples = impl.resample(nullptr, 0);
        }
        if (!samples)
            return std::unexpected(samples.error());

        const std::int64_t runStart = *impl.position;
        std::int64_t frames = std::int64_t(samples->size()) / impl.channelCount;
        // Past the end the file states lies only the encoder's padding of its last packet.
        if (impl.endIndex && runStart + frames >= *impl.endIndex) {
            frames = std::max<std::int64_t>(0, *impl.endIndex - runStart);
            samples->resize(std::size_t(frames) * std::size_t(impl.channelCount));
            impl.ended = true;
        }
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

std::expected<AudioSamples, MediaError> readWholeSound(const std::filesystem::path& path,
                                                       const AudioReadOptions& options, std::size_t maxFrames)
{
    auto reader = AudioSampleReader::open(path, options);
    if (!reader)
        return std::unexpected(reader.error());
    AudioSamples sound;
    sound.channelCount = options.channelCount;
    sound.sampleRate = options.sampleRate;
    sound.time = options.start;
    const auto channels = std::size_t(options.channelCount);
    const std::int64_t first = sampleIndexAt(options.start, options.sampleRate);
    while (sound.frameCount() <= maxFrames) {
        auto run = reader->readNext();
        if (!run)
            return std::unexpected(run.error());
        if (!*run)
            break;
        // Runs follow each other; one that starts late is placed after silence.
        const auto at = std::size_t(std::max<std::int64_t>((*run)->time.value - first, 0)) * channels;
        if (sound.samples.size() < at)
            sound.samples.resize(std::min(at, (maxFrames + 1) * channels), 0.0f);
        sound.samples.insert(sound.samples.end(), (*run)->samples.begin(), (*run)->samples.end());
    }
    return sound;
}

} // namespace pal
