#include "platform/media/MediaProbe.h"

#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace pal {
namespace {

using media_detail::streamTime;

double rateOf(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

int displayRotationDegrees(const AVStream* stream)
{
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix gives the counter-clockwise angle; display wants the clockwise turn.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise))
        return 0;
    const long degrees = std::lround(-counterClockwise) % 360;
    return int(degrees < 0 ? degrees + 360 : degrees);
}

bool isPlayedTrack(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_AUDIO || (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC));
}

// Where the last sound or picture track ends by its own sample table, in AV_TIME_BASE units from
// time 0; nothing when no such track knows its length.
std::optional<std::int64_t> tracksEnd(const AVFormatContext* format)
{
    std::optional<std::int64_t> latest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (!isPlayedTrack(stream) || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
            continue;
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE
                                       ? av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q)
                                       : 0;
        const std::int64_t length = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
        if (length == AV_NOPTS_VALUE || start == AV_NOPTS_VALUE || length > INT64_MAX / 2 || std::abs(start) > INT64_MAX / 2)
            continue;
        latest = std::max(latest.value_or(INT64_MIN), start + length);
    }
    return latest;
}

std::optional<MediaTime> assetDuration(const AVFormatContext* format)
{
    if (format->duration != AV_NOPTS_VALUE) {
        // What lies before time 0 (an encoder's priming behind the edit list) is never shown.
        const bool startsEarly = format->start_time != AV_NOPTS_VALUE && format->start_time < 0;
        const std::int64_t stated = format->duration + (startsEarly ? format->start_time : 0);
        // The file's header only states a length; the tracks' sample tables hold what can be played.
        // A header claiming more than a second past every track (damaged or made up: a two-second
        // movie that says it lasts seven weeks) gives way to the tracks.
        if (const auto tracks = tracksEnd(format); tracks && *tracks > 0 && stated - *tracks > AV_TIME_BASE)
            return MediaTime{*tracks, AV_TIME_BASE};
        return MediaTime{stated, AV_TIME_BASE};
    }
    std::optional<MediaTime> longest;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->duration == AV_NOPTS_VALUE)
            continue;
        const MediaTime duration = streamTime(stream, stream->duration);
        if (!longest || duration > *longest)
            longest = duration;
    }
    return longest;
}

} // namespace

std::expected<MediaAssetInfo, MediaError> probeMedia(const std::filesystem::path& path, const MediaOpenOptions& options)
{
    auto input = media_detail::openMediaInput(path, options, media_detail::StreamDetails::probed);
    if (!input)
        return std::unexpected(input.error());
    const AVFormatContext* format = input->format.get();

    MediaAssetInfo info;
    info.duration = assetDuration(format);
    // Tracks the readers would refuse (a codec the program doesn't read, pictures beyond the bound)
    // are left out; a file with nothing else is refused for the first of them.
    std::optional<MediaError> firstRefusal;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (!isPlayedTrack(stream))
            continue;
        const bool isVideo = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
        if (const auto readable = media_detail::checkReadable(stream); !readable) {
            firstRefusal = firstRefusal.value_or(readable.error());
            continue;
        }
        if (isVideo) {
            VideoTrackInfo track;
            track.streamIndex = int(i);
            track.width = parameters->width;
            track.height = parameters->height;
            track.rotationDegrees = displayRotationDegrees(stream);
            track.nominalFrameRate = rateOf(stream->r_frame_rate);
            track.averageFrameRate = rateOf(stream->avg_frame_rate);
            const AVRational aspect = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                                           : parameters->sample_aspect_ratio;
            if (const double ratio = rateOf(aspect); ratio > 0 && std::isfinite(ratio))
                track.sampleAspectRatio = ratio;
            if (stream->start_time != AV_NOPTS_VALUE)
                track.firstSampleTime = streamTime(stream, stream->start_time);
            info.videoTracks.push_back(track);
        } else {
            info.audioTracks.push_back(AudioTrackInfo{
                .streamIndex = int(i),
                .sampleRate = parameters->sample_rate,
                .channelCount = parameters->ch_layout.nb_channels,
            });
        }
    }
    if (info.videoTracks.empty() && info.audioTracks.empty() && firstRefusal)
        return std::unexpected(*firstRefusal);
    return info;
}

std::expected<ReadableVideoExtent, MediaError> readableVideoExtent(const std::filesystem::path& path,
                                                                   const MediaOpenOptions& options)
{
    auto opened = media_detail::openVideoPackets(path, options);
    if (!opened)
        return std::unexpected(opened.error());
    const media_detail::MediaInput& input = opened->input;
    AVFormatContext* format = input.format.get();
    const int chosen = opened->streamIndex;
    const AVStream* stream = format->streams[chosen];
    AVPacket* packet = opened->packet.get();

    // Shown ends of the whole packets, and the decode end of the last one: with reordered pictures
    // a picture shown before that decode end came in a packet already read.
    std::optional<std::int64_t> shownEnd;
    std::optional<std::int64_t> decodedEnd;
    bool cutShort = false;
    for (;;) {
        if (input.stopRequested())
            return std::unexpected(MediaError::cancelled);
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            cutShort = read != AVERROR_EOF;
            break;
        }
        if (packet->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(packet);
            cutShort = true;
            break;
        }
        const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == chosen && pts != AV_NOPTS_VALUE) {
            const std::int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
            const std::int64_t length = std::max<std::int64_t>(packet->duration, 0);
            shownEnd = std::max(shownEnd.value_or(pts + length), pts + length);
            decodedEnd = dts + length;
        }
        av_packet_unref(packet);
    }

    ReadableVideoExtent extent;
    extent.cutShort = cutShort;
    if (cutShort) {
        extent.end = shownEnd ? streamTime(stream, std::min(*shownEnd, *decodedEnd)) : MediaTime{0, 1};
        return extent;
    }
    // A whole file: its last picture lasts as long as the track says, which may outlast the packets'
    // own durations.
    std::optional<std::int64_t> end = shownEnd;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        end = std::max(end.value_or(start + stream->duration), start + stream->duration);
    }
    extent.end = end ? streamTime(stream, *end) : MediaTime{0, 1};
    return extent;
}

} // namespace pal
