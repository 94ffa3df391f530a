#include "platform/media/AudioTempoFilter.h"

#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pal {

namespace {

// One atempo instance reaches factors within these bounds; others are made of several.
constexpr double smallestStep = 0.5;
constexpr double largestStep = 100.0;
constexpr int maxTempoChannelCount = 8;
// Input is handed to the filter in frames of at most this many samples.
constexpr int inputFrameSamples = 4096;

struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphFreer>;

struct InOutFreer {
    void operator()(AVFilterInOut* inOut) const { avfilter_inout_free(&inOut); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutFreer>;

std::string number(double value)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string("1");
}

// "atempo=tempo=0.5,atempo=tempo=0.5,atempo=tempo=0.8" for 0.2.
std::string tempoChain(double speed)
{
    std::string chain;
    const auto add = [&](double step) {
        if (!chain.empty())
            chain += ',';
        chain += "atempo=tempo=" + number(step);
    };
    while (speed < smallestStep) {
        add(smallestStep);
        speed /= smallestStep;
    }
    while (speed > largestStep) {
        add(largestStep);
        speed /= largestStep;
    }
    add(speed);
    return chain + ",aformat=sample_fmts=flt";
}

} // namespace

struct AudioTempoFilter::Impl {
    GraphPtr graph;
    AVFilterContext* source = nullptr; // owned by the graph
    AVFilterContext* sink = nullptr;
    media_detail::FramePtr received{av_frame_alloc()};
    int channelCount = 0;
    int sampleRate = 0;
    std::int64_t samplesIn = 0;
    bool finished = false;

    std::expected<void, MediaError> collect(std::vector<float>& output);
};

std::expected<void, MediaError> AudioTempoFilter::Impl::collect(std::vector<float>& output)
{
    for (;;) {
        const int result = av_buffersink_get_frame(sink, received.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return {};
        if (result < 0)
            return std::unexpected(media_detail::mediaErrorFromAv(result, MediaError::decodingFailed));
        const auto* samples = reinterpret_cast<const float*>(received->data[0]);
        output.insert(output.end(), samples, samples + std::size_t(received->nb_samples) * std::size_t(channelCount));
        av_frame_unref(received.get());
    }
}

AudioTempoFilter::AudioTempoFilter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioTempoFilter::AudioTempoFilter(AudioTempoFilter&&) noexcept = default;
AudioTempoFilter& AudioTempoFilter::operator=(AudioTempoFilter&&) noexcept = default;
AudioTempoFilter::~AudioTempoFilter() = default;

int AudioTempoFilter::channelCount() const { return m_impl->channelCount; }

std::expected<AudioTempoFilter, MediaError> AudioTempoFilter::open(double speed, int sampleRate, int channelCount)
{
    if (!std::isfinite(speed) || !(speed > 0) || sampleRate < 1000 || sampleRate > 768000 || channelCount < 1
        || channelCount > maxTempoChannelCount)
        return std::unexpected(MediaError::invalidRequest);
    media_detail::quietenLibraryLog();

    auto impl = std::make_unique<Impl>();
    impl->channelCount = channelCount;
    impl->sampleRate = sampleRate;
    impl->graph.reset(avfilter_graph_alloc());
    if (!impl->graph || !impl->received)
        return std::unexpected(MediaError::outOfMemory);
    // The filter's own threads would only contend with the mix that calls it.
    impl->graph->nb_threads = 1;

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channelCount);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);
    const std::string sourceArguments = "time_base=1/" + std::to_string(sampleRate) + ":sample_rate="
        + std::to_string(sampleRate) + ":sample_fmt=flt:channel_layout=" + layoutName;
    if (avfilter_graph_create_filter(&impl->source, avfilter_get_by_name("abuffer"), "in", sourceArguments.c_str(),
                                     nullptr, impl->graph.get()) < 0
        || avfilter_graph_create_filter(&impl->sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                        impl->graph.get()) < 0)
        return std::unexpected(MediaError::unsupportedCodec);

    // Named from the chain's side: its input is fed by "in", its output feeds "out".
    InOutPtr chainInput(avfilter_inout_alloc());
    InOutPtr chainOutput(avfilter_inout_alloc());
    if (!chainInput || !chainOutput)
        return std::unexpected(MediaError::outOfMemory);
    chainInput->name = av_strdup("in");
    chainInput->filter_ctx = impl->source;
    chainOutput->name = av_strdup("out");
    chainOutput->filter_ctx = impl->sink;
    AVFilterInOut* outputs = chainInput.release();
    AVFilterInOut* inputs = chainOutput.release();
    const std::string chain = tempoChain(speed);
    const int parsed = avfilter_graph_parse_ptr(impl->graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(impl->graph.get(), nullptr) < 0)
        return std::unexpected(MediaError::unsupportedCodec);
    return AudioTempoFilter(std::move(impl));
}

std::expected<void, MediaError> AudioTempoFilter::push(std::span<const float> interleaved, std::vector<float>& output)
{
    Impl& impl = *m_impl;
    if (impl.finished || interleaved.size() % std::size_t(impl.channelCount) != 0)
        return std::unexpected(MediaError::invalidRequest);
    const std::size_t channels = std::size_t(impl.channelCount);
    for (std::size_t offset = 0; offset < interleaved.size();) {
        const int count = int(std::min<std::size_t>((interleaved.size() - offset) / channels, inputFrameSamples));
        media_detail::FramePtr frame(av_frame_alloc());
        if (!frame)
            return std::unexpected(MediaError::outOfMemory);
        frame->format = AV_SAMPLE_FMT_FLT;
        frame->nb_samples = count;
        frame->sample_rate = impl.sampleRate;
        av_channel_layout_default(&frame->ch_layout, impl.channelCount);
        frame->pts = impl.samplesIn;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return std::unexpected(MediaError::outOfMemory);
        std::copy_n(interleaved.begin() + std::ptrdiff_t(offset), std::size_t(count) * channels,
                    reinterpret_cast<float*>(frame->data[0]));
        if (const int added = av_buffersrc_add_frame_flags(impl.source, frame.get(), 0); added < 0)
            return std::unexpected(media_detail::mediaErrorFromAv(added, MediaError::decodingFailed));
        impl.samplesIn += count;
        offset += std::size_t(count) * channels;
        if (auto collected = impl.collect(output); !collected)
            return collected;
    }
    return {};
}

std::expected<void, MediaError> AudioTempoFilter::finish(std::vector<float>& output)
{
    Impl& impl = *m_impl;
    if (impl.finished)
        return {};
    impl.finished = true;
    if (const int closed = av_buffersrc_add_frame_flags(impl.source, nullptr, 0); closed < 0)
        return std::unexpected(media_detail::mediaErrorFromAv(closed, MediaError::decodingFailed));
    return impl.collect(output);
}

} // namespace pal
