#include "platform/media/GifFileWriter.h"

#include "platform/media/detail/LibavOutput.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <system_error>

namespace pal {
namespace {

using media_detail::CodecContextPtr;
using media_detail::libavErrorText;
using media_detail::FramePtr;
using media_detail::PacketPtr;

struct FilterGraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

// A palette made from the frame alone follows the picture as it changes (zooms, cuts); Bayer
// dithering keeps still areas still from frame to frame, where error diffusion would shimmer.
constexpr const char* paletteFilters =
    "split[a][b];[a]palettegen=stats_mode=single:max_colors=256:reserve_transparent=1[p];"
    "[b][p]paletteuse=new=1:dither=bayer:bayer_scale=3";

} // namespace

struct GifFileWriter::Impl {
    std::filesystem::path path;
    media_detail::OutputContext output;
    CodecContextPtr codec;
    AVStream* stream = nullptr;
    std::unique_ptr<AVFilterGraph, FilterGraphFreer> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    FramePtr input;
    FramePtr quantised;
    PacketPtr packet;
    std::int64_t nextPts = 0;
    bool finished = true;
    bool failed = false;

    ~Impl()
    {
        output.close();
        if (!finished) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    std::expected<void, std::string> writePackets()
    {
        for (;;) {
            const int result = avcodec_receive_packet(codec.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return {};
            if (result < 0)
                return std::unexpected("Couldn't encode a GIF frame: " + libavErrorText(result));
            // Each frame lasts until the next one's start on the hundredths grid, so the delays add
            // up to the exact length and the last frame is no exception.
            const std::int64_t start = av_rescale_q(packet->pts, codec->time_base, stream->time_base);
            const std::int64_t end = av_rescale_q(packet->pts + 1, codec->time_base, stream->time_base);
            packet->pts = packet->dts = start;
            packet->duration = end - start;
            packet->stream_index = stream->index;
            if (const int written = av_interleaved_write_frame(output.format, packet.get()); written < 0)
                return std::unexpected("Couldn't write the GIF: " + libavErrorText(written));
        }
    }

    // Takes what the palette filters have ready and encodes it.
    std::expected<void, std::string> encodeFiltered()
    {
        for (;;) {
            const int got = av_buffersink_get_frame(sink, quantised.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return {};
            if (got < 0)
                return std::unexpected("Couldn't reduce a frame's colours: " + libavErrorText(got));
            const int sent = avcodec_send_frame(codec.get(), quantised.get());
            av_frame_unref(quantised.get());
            if (sent < 0)
                return std::unexpected("Couldn't encode a GIF frame: " + libavErrorText(sent));
            if (auto written = writePackets(); !written)
                return written;
        }
    }

    std::expected<void, std::string> makeGraph(int width, int height, int fps)
    {
        graph.reset(avfilter_graph_alloc());
        if (!graph)
            return std::unexpected("Out of memory");
        graph->nb_threads = 1;
        char arguments[160];
        std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", width,
                      height, int(AV_PIX_FMT_BGRA), fps);
        if (const int r = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments, nullptr,
                                                       graph.get());
            r < 0)
            return std::unexpected("The colour filters couldn't be set up: " + libavErrorText(r));
        if (const int r = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                                       graph.get());
            r < 0)
            return std::unexpected("The colour filters couldn't be set up: " + libavErrorText(r));
        const enum AVPixelFormat sinkFormats[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        av_opt_set_int_list(sink, "pix_fmts", sinkFormats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);

        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        const int parsed = avfilter_graph_parse_ptr(graph.get(), paletteFilters, &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (parsed < 0)
            return std::unexpected("The colour filters couldn't be set up: " + libavErrorText(parsed));
        if (const int r = avfilter_graph_config(graph.get(), nullptr); r < 0)
            return std::unexpected("The colour filters couldn't be set up: " + libavErrorText(r));
        return {};
    }
};

GifFileWriter::GifFileWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
GifFileWriter::GifFileWriter(GifFileWriter&&) noexcept = default;
GifFileWriter& GifFileWriter::operator=(GifFileWriter&&) noexcept = default;
GifFileWriter::~GifFileWriter() = default;

std::expected<GifFileWriter, std::string> GifFileWriter::create(const std::filesystem::path& path, int width, int height,
                                                                int framesPerSecond)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || framesPerSecond < 1 || framesPerSecond > 100)
        return std::unexpected("The GIF's size or rate can't be written");
    // An empty file is taken over (the export creates its file to check the destination first).
    std::error_code existsError;
    const auto status = std::filesystem::symlink_status(path, existsError);
    if (std::filesystem::exists(status)
        && !(std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, existsError) == 0
             && !existsError))
        return std::unexpected("A file already exists there");
    media_detail::quietenLibraryLog();
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!encoder)
        return std::unexpected("The GIF encoder is missing");

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (auto graph = impl->makeGraph(width, height, framesPerSecond); !graph)
        return std::unexpected(graph.error());
    const std::string pathText = path.string();
    if (const int r = avformat_alloc_output_context2(&impl->output.format, nullptr, "gif", pathText.c_str()); r < 0)
        return std::unexpected("The GIF couldn't be set up: " + libavErrorText(r));

    impl->codec.reset(avcodec_alloc_context3(encoder));
    AVCodecContext* codec = impl->codec.get();
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_PAL8;
    codec->time_base = AVRational{1, framesPerSecond};
    codec->framerate = AVRational{framesPerSecond, 1};
    // Only the pixels that changed are stored, and each frame carries its own palette.
    av_opt_set(codec->priv_data, "gifflags", "+offsetting+transdiff", 0);
    av_opt_set_int(codec->priv_data, "global_palette", 0, 0);
    if (const int r = avcodec_open2(codec, encoder, nullptr); r < 0)
        return std::unexpected("The GIF encoder refused the settings: " + libavErrorText(r));

    impl->stream = avformat_new_stream(impl->output.format, nullptr);
    if (!impl->stream)
        return std::unexpected("The GIF couldn't be set up");
    impl->stream->time_base = codec->time_base;
    if (const int r = avcodec_parameters_from_context(impl->stream->codecpar, codec); r < 0)
        return std::unexpected("The GIF couldn't be set up: " + libavErrorText(r));
    if (const int r = avio_open(&impl->output.format->pb, pathText.c_str(), AVIO_FLAG_WRITE); r < 0)
        return std::unexpected("The GIF file couldn't be created: " + libavErrorText(r));
    impl->finished = false;
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "loop", "0", 0);
    const int header = avformat_write_header(impl->output.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0)
        return std::unexpected("The GIF couldn't be started: " + libavErrorText(header));

    impl->input.reset(av_frame_alloc());
    impl->quantised.reset(av_frame_alloc());
    impl->packet.reset(av_packet_alloc());
    if (!impl->input || !impl->quantised || !impl->packet)
        return std::unexpected("Out of memory");
    return GifFileWriter(std::move(impl));
}

std::expected<void, std::string> GifFileWriter::append(const std::uint8_t* bgra, int bytesPerRow)
{
    Impl& w = *m_impl;
    if (w.finished || w.failed)
        return std::unexpected("The GIF is no longer being written");
    AVFrame* frame = w.input.get();
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = w.codec->width;
    frame->height = w.codec->height;
    if (const int r = av_frame_get_buffer(frame, 0); r < 0) {
        w.failed = true;
        return std::unexpected("Out of memory");
    }
    const std::size_t rowBytes = std::size_t(frame->width) * 4;
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0], bgra + std::ptrdiff_t(y) * bytesPerRow,
                    rowBytes);
    frame->pts = w.nextPts++;
    if (const int r = av_buffersrc_add_frame_flags(w.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF); r < 0) {
        w.failed = true;
        return std::unexpected("Couldn't reduce a frame's colours: " + libavErrorText(r));
    }
    av_frame_unref(frame);
    if (auto encoded = w.encodeFiltered(); !encoded) {
        w.failed = true;
        return encoded;
    }
    return {};
}

std::expected<void, std::string> GifFileWriter::finish()
{
    Impl& w = *m_impl;
    if (w.finished || w.failed)
        return std::unexpected("The GIF is no longer being written");
    const auto fail = [&](std::string text) {
        w.failed = true;
        return std::unexpected(std::move(text));
    };
    // The muxer learns a frame's delay from the next frame's start; the last one's is told outright.
    if (w.nextPts > 0) {
        const std::int64_t lastStart = av_rescale_q(w.nextPts - 1, w.codec->time_base, w.stream->time_base);
        const std::int64_t end = av_rescale_q(w.nextPts, w.codec->time_base, w.stream->time_base);
        av_opt_set_int(w.output.format->priv_data, "final_delay", end - lastStart, 0);
    }
    if (const int r = av_buffersrc_add_frame_flags(w.source, nullptr, 0); r < 0)
        return fail("Couldn't reduce a frame's colours: " + libavErrorText(r));
    if (auto encoded = w.encodeFiltered(); !encoded)
        return fail(encoded.error());
    avcodec_send_frame(w.codec.get(), nullptr);
    if (auto written = w.writePackets(); !written)
        return fail(written.error());
    if (const int r = av_write_trailer(w.output.format); r < 0)
        return fail("Couldn't complete the GIF: " + libavErrorText(r));
    if (const int r = avio_closep(&w.output.format->pb); r < 0)
        return fail("Couldn't write the GIF: " + libavErrorText(r));
    w.finished = true;
    return {};
}

} // namespace pal
