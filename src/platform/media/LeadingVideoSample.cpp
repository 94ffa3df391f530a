#include "platform/media/LeadingVideoSample.h"

#include "platform/media/MovieEditList.h"
#include "platform/media/detail/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <string_view>

namespace pal {

std::expected<std::optional<LeadingVideoSample>, MediaError> readLeadingVideoSample(const std::filesystem::path& path,
                                                                                   const MediaOpenOptions& options)
{
    auto opened = media_detail::openVideoPackets(path, options);
    if (!opened)
        return std::unexpected(opened.error());
    media_detail::MediaInput* input = &opened->input;
    AVFormatContext* format = input->format.get();
    const int index = opened->streamIndex;
    const AVStream* stream = format->streams[index];
    const media_detail::PacketPtr& packet = opened->packet;
    for (;;) {
        if (input->stopRequested())
            return std::unexpected(MediaError::cancelled);
        const int read = av_read_frame(format, packet.get());
        if (read == AVERROR_EOF)
            return std::nullopt;
        if (read < 0)
            return std::unexpected(media_detail::demuxerError(read));
        if (packet->stream_index == index)
            break;
        av_packet_unref(packet.get());
    }

    const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (timestamp == AV_NOPTS_VALUE)
        return std::unexpected(MediaError::damaged);
    LeadingVideoSample sample;
    sample.presentationTime = media_detail::streamTime(stream, timestamp);
    if (packet->duration > 0)
        sample.duration = media_detail::streamTime(stream, packet->duration);

    // The demuxer's name lists the family it reads ("mov,mp4,m4a,...").
    if (std::string_view(format->iformat->name).starts_with("mov")) {
        const auto editStart = readFirstShownEditStart(path, std::uint32_t(stream->id));
        if (!editStart)
            return std::unexpected(editStart.error());
        sample.firstShownEditStart = *editStart;
    }
    if (input->stopRequested())
        return std::unexpected(MediaError::cancelled);
    return sample;
}

} // namespace pal
