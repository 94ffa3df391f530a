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

#include <cmath>
#include <cstring>
#include <string>

namespace pal {

namespace {

// The library's own stage takes tempos in this range; others are made of several stages.
constexpr double stageMinimum = 0.5;
constexpr double stageMaximum = 100.0;

struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;

// Factors within the stage range whose product is the tempo.
std::vector<double> stageTempos(double tempo)
{
    std::vector<double> stages;
    while (tempo < stageMinimum) {
        stages.push_back(stageMinimum);
        tempo /= stageMinimum;
    }
    while (tempo > stageMaximum) {
        stages.push_back(stageMaximum);
        tempo /= stageMaximum;
    }
    stages.push_back(tempo);
    return stages;
}

} // namespace

struct AudioTempoFilter::Impl {
    GraphPtr graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    media_detail::FramePtr frame{av_frame_alloc()};
    double tempo = 1;
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t samplesIn = 0;
    bool finished = false;

    // Moves every frame the sink has ready into out.
    std::expected<void, MediaError> drain(std::vector<float>& out)
    {
        while (true) {
            const int got = av_buffersink_get_frame(sink, frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return std::unexpected(media_detail::mediaErrorFromAv(got, MediaError::decodingFailed));
            const auto* data = reinterpret_cast<const float*>(frame->data[0]);
            out.insert(out.end(), data, data + std::size_t(frame->nb_samples) * std::size_t(channelCount));
            av_frame_unref(frame.get());
        }
    }
};

AudioTempoFilter::AudioTempoFilter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioTempoFilter::AudioTempoFilter(AudioTempoFilter&&) noexcept = default;
AudioTempoFilter& AudioTempoFilter::operator=(AudioTempoFilter&&) noexcept = default;
AudioTempoFilter::~AudioTempoFilter() = default;

double AudioTempoFilter::tempo() const { return m_impl->tempo; }

std::expected<AudioTempoFilter, MediaError> AudioTempoFilter::create(double tempo, int sampleRate, int channelCount)
{
    if (!(tempo >= minimumTempo && tempo <= maximumTempo) || sampleRate < 1000 || sampleRate > 768000 || channelCount < 1
        || channelCount > 8)
        return std::unexpected(MediaError::invalidRequest);
    media_detail::quietenLibraryLog();

    auto impl = std::make_unique<Impl>();
    impl->tempo = tempo;
    impl->sampleRate = sampleRate;
    impl->channelCount = channelCount;
    impl->graph.reset(avfilter_graph_alloc());
    if (!impl->graph || !impl->frame)
        return std::unexpected(MediaError::outOfMemory);
    // The stretch needs no more than one thread; the player runs one of these per track.
    impl->graph->nb_threads = 1;

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channelCount);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    av_channel_layout_uninit(&layout);

    const std::string sourceArguments = "time_base=1/" + std::to_string(sampleRate) + ":sample_rate="
                                        + std::to_string(sampleRate) + ":sample_fmt=flt:channel_layout=" + layoutName;
    auto* graph = impl->graph.get();
    if (avfilter_graph_create_filter(&impl->source, avfilter_get_by_name("abuffer"), "in", sourceArguments.c_str(),
                                     nullptr, graph)
        < 0)
        return std::unexpected(MediaError::invalidRequest);
    AVFilterContext* previous = impl->source;
    int index = 0;
    for (const double stage : stageTempos(tempo)) {
        AVFilterContext* stretch = nullptr;
        char arguments[64];
        std::snprintf(arguments, sizeof arguments, "tempo=%.17g", stage);
        const std::string name = "tempo" + std::to_string(index++);
        if (avfilter_graph_create_filter(&stretch, avfilter_get_by_name("atempo"), name.c_str(), arguments, nullptr, graph)
                < 0
            || avfilter_link(previous, 0, stretch, 0) < 0)
            return std::unexpected(MediaError::invalidRequest);
        previous = stretch;
    }
    // The stages may pick another sample format inside; what comes out is what went in.
    AVFilterContext* format = nullptr;
    const std::string formatArguments = "sample_fmts=flt:sample_rates=" + std::to_string(sampleRate)
                                        + ":channel_layouts=" + layoutName;
    if (avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "format", formatArguments.c_str(),
                                     nullptr, graph)
            < 0
        || avfilter_link(previous, 0, format, 0) < 0)
        return std::unexpected(MediaError::invalidRequest);
    if (avfilter_graph_create_filter(&impl->sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph) < 0
        || avfilter_link(format, 0, impl->sink, 0) < 0)
        return std::unexpected(MediaError::invalidRequest);
    if (avfilter_graph_config(graph, nullptr) < 0)
        return std::unexpected(MediaError::invalidRequest);
    return AudioTempoFilter(std::move(impl));
}

std::expected<void, MediaError> AudioTempoFilter::process(std::span<const float> interleaved, std::vector<float>& out)
{
    Impl& impl = *m_impl;
    if (impl.finished)
        return std::unexpected(MediaError::invalidRequest);
    const auto frames = interleaved.size() / std::size_t(impl.channelCount);
    if (frames == 0)
        return {};
    media_detail::FramePtr input(av_frame_alloc());
    if (!input)
        return std::unexpected(MediaError::outOfMemory);
    input->format = AV_SAMPLE_FMT_FLT;
    input->sample_rate = impl.sampleRate;
    input->nb_samples = int(frames);
    input->pts = impl.samplesIn;
    av_channel_layout_default(&input->ch_layout, impl.channelCount);
    if (av_frame_get_buffer(input.get(), 0) < 0)
        return std::unexpected(MediaError::outOfMemory);
    std::memcpy(input->data[0], interleaved.data(), frames * std::size_t(impl.channelCount) * sizeof(float));
    impl.samplesIn += std::int64_t(frames);
    if (const int added = av_buffersrc_add_frame(impl.source, input.get()); added < 0)
        return std::unexpected(media_detail::mediaErrorFromAv(added, MediaError::decodingFailed));
    return impl.drain(out);
}

std::expected<void, MediaError> AudioTempoFilter::finish(std::vector<float>& out)
{
    Impl& impl = *m_impl;
    if (impl.finished)
        return {};
    impl.finished = true;
    if (const int ended = av_buffersrc_add_frame(impl.source, nullptr); ended < 0)
        return std::unexpected(media_detail::mediaErrorFromAv(ended, MediaError::decodingFailed));
    return impl.drain(out);
}

} // namespace pal
