#include "platform/media/MovieJoiner.h"

#include "platform/media/detail/LibavOutput.h"
#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace pal {
namespace {

using Kind = MovieJoinError::Kind;

std::unexpected<MovieJoinError> failure(Kind kind, std::string detail = {})
{
    return std::unexpected(MovieJoinError{kind, std::move(detail)});
}

// The output file, removed unless the join completes.
struct Output {
    std::filesystem::path path;
    media_detail::OutputContext context;
    AVFormatContext*& format = context.format;
    bool complete = false;

    ~Output()
    {
        context.close();
        if (!complete && !path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

struct Source {
    media_detail::MediaInput input;
    int streamIndex = -1;
    AVStream* output = nullptr;
};

} // namespace

std::string MovieJoinError::description() const
{
    switch (kind) {
    case Kind::noVideoTrack: return "The rendered movie has no video track";
    case Kind::cancelled: return "The join was cancelled";
    case Kind::failed: break;
    }
    return detail.empty() ? std::string("mux failed") : detail;
}

std::expected<MovieJoinOutcome, MovieJoinError> joinMovieAndSound(const std::filesystem::path& video,
                                                                  const std::optional<std::filesystem::path>& sound,
                                                                  const std::filesystem::path& output,
                                                                  std::stop_token stopToken)
{
    media_detail::quietenLibraryLog();
    MediaOpenOptions openOptions;
    openOptions.stopToken = stopToken;
    auto videoInput = media_detail::openMediaInput(video, openOptions, media_detail::StreamDetails::fromHeader);
    if (!videoInput)
        return failure(videoInput.error() == MediaError::cancelled ? Kind::cancelled : Kind::failed,
                       std::string(mediaErrorDescription(videoInput.error())));
    Source videoSource{std::move(*videoInput)};
    const auto videoStream = media_detail::readOnlyStream(videoSource.input.format.get(), MediaType::video);
    if (!videoStream)
        return failure(Kind::noVideoTrack);
    videoSource.streamIndex = *videoStream;

    std::optional<Source> soundSource;
    if (sound) {
        // A sound file that can't be read leaves the movie silent: the video is what was asked for.
        if (auto input = media_detail::openMediaInput(*sound, openOptions, media_detail::StreamDetails::fromHeader)) {
            if (const auto stream = media_detail::readOnlyStream(input->format.get(), MediaType::audio))
                soundSource = Source{std::move(*input), *stream};
        }
    }

    std::error_code existsError;
    if (std::filesystem::exists(std::filesystem::symlink_status(output, existsError)))
        return failure(Kind::failed, "A file already exists at the output");
    Output out;
    const std::string pathText = output.string();
    if (const int result = avformat_alloc_output_context2(&out.format, nullptr, "mp4", pathText.c_str()); result < 0)
        return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(result));
    for (Source* source : {&videoSource, soundSource ? &*soundSource : nullptr}) {
        if (!source)
            continue;
        const AVStream* in = source->input.format->streams[source->streamIndex];
        source->output = avformat_new_stream(out.format, nullptr);
        if (!source->output)
            return failure(Kind::failed, "mux failed: no track could be added");
        if (const int result = avcodec_parameters_copy(source->output->codecpar, in->codecpar); result < 0)
            return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(result));
        source->output->codecpar->codec_tag = 0;
        source->output->time_base = in->time_base;
        source->output->avg_frame_rate = in->avg_frame_rate;
    }
    if (const int result = avio_open(&out.format->pb, pathText.c_str(), AVIO_FLAG_WRITE); result < 0)
        return failure(Kind::failed, "The output file couldn't be created: " + media_detail::libavErrorText(result));
    out.path = output;
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(out.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0)
        return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(header));

    // The video's end, to cut the sound at: the end of its last frame.
    const AVStream* videoIn = videoSource.input.format->streams[videoSource.streamIndex];
    const std::int64_t videoEnd = videoIn->duration > 0 ? videoIn->start_time == AV_NOPTS_VALUE
                                                              ? videoIn->duration
                                                              : videoIn->start_time + videoIn->duration
                                                        : std::numeric_limits<std::int64_t>::max();

    // Each source's next packet of its stream, or null at its end.
    struct Pending {
        Source* source = nullptr;
        media_detail::PacketPtr packet{av_packet_alloc()};
        bool ended = false;
    };
    std::vector<Pending> pending;
    pending.push_back(Pending{&videoSource});
    if (soundSource)
        pending.push_back(Pending{&*soundSource});
    const auto advance = [&](Pending& p) -> std::expected<void, MovieJoinError> {
        for (;;) {
            if (stopToken.stop_requested())
                return failure(Kind::cancelled);
            av_packet_unref(p.packet.get());
            const int read = av_read_frame(p.source->input.format.get(), p.packet.get());
            if (read == AVERROR_EOF) {
                p.ended = true;
                return {};
            }
            if (read < 0)
                return failure(read == AVERROR_EXIT ? Kind::cancelled : Kind::failed, "mux failed: " + media_detail::libavErrorText(read));
            if (p.packet->stream_index != p.source->streamIndex)
                continue;
            if (p.source != &videoSource) {
                // A sound packet starting at or after the video's end would only sound over nothing.
                const AVStream* in = p.source->input.format->streams[p.source->streamIndex];
                if (p.packet->pts == AV_NOPTS_VALUE
                    || av_compare_ts(p.packet->pts, in->time_base, videoEnd, videoIn->time_base) >= 0) {
                    p.ended = true;
                    return {};
                }
            }
            return {};
        }
    };
    for (Pending& p : pending) {
        if (!p.packet)
            return failure(Kind::failed, "Out of memory");
        if (auto read = advance(p); !read)
            return std::unexpected(read.error());
    }
    // Packets go out in time order across the tracks, so the file is interleaved as players expect.
    const auto packetTime = [](const Pending& p) {
        const AVStream* in = p.source->input.format->streams[p.source->streamIndex];
        const std::int64_t t = p.packet->dts != AV_NOPTS_VALUE ? p.packet->dts : p.packet->pts;
        return std::pair{t == AV_NOPTS_VALUE ? 0 : t, in->time_base};
    };
    for (;;) {
        Pending* next = nullptr;
        for (Pending& p : pending) {
            if (p.ended)
                continue;
            if (!next) {
                next = &p;
                continue;
            }
            const auto [t, base] = packetTime(p);
            const auto [nextT, nextBase] = packetTime(*next);
            if (av_compare_ts(t, base, nextT, nextBase) < 0)
                next = &p;
        }
        if (!next)
            break;
        const AVStream* in = next->source->input.format->streams[next->source->streamIndex];
        av_packet_rescale_ts(next->packet.get(), in->time_base, next->source->output->time_base);
        next->packet->stream_index = next->source->output->index;
        next->packet->pos = -1;
        if (const int written = av_interleaved_write_frame(out.format, next->packet.get()); written < 0)
            return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(written));
        if (auto read = advance(*next); !read)
            return std::unexpected(read.error());
    }

    MovieJoinOutcome outcome;
    outcome.audioJoined = soundSource.has_value();
    if (const int result = av_write_trailer(out.format); result < 0)
        return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(result));
    if (const int closed = avio_closep(&out.format->pb); closed < 0)
        return failure(Kind::failed, "mux failed: " + media_detail::libavErrorText(closed));
    out.complete = true;
    return outcome;
}

} // namespace pal
