#include "platform/media/detail/MediaInput.h"

#include "platform/media/detail/MovieBoxes.h"
#include "platform/media/detail/MovieSampleTables.h"
#include "platform/media/detail/WaveInfoCheck.h"
#include "platform/system/UsableProcessors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>

namespace pal::media_detail {
namespace {

// Past this many unusable packets in a row the file is damaged beyond passing over.
constexpr int maxRefusedPacketsInARow = 256;

// An 8K picture in 16-bit RGBA is 285 MB, the largest single buffer reading takes.
constexpr std::size_t maxLibraryAllocationBytes = std::size_t(512) << 20;

// Decoded pictures a video decoder may hold at once grow with its threads; large pictures get fewer
// threads so that they stay within about this much memory.
constexpr std::int64_t decoderPictureBudgetBytes = std::int64_t(512) << 20;
constexpr int maxDecoderThreads = 16;

// The highest sound sample rate read, in hertz.
constexpr int maxSampleRate = 768'000;

bool isAcceptedCodec(AVCodecID id)
{
    switch (id) {
    // Movies: what recorders, phones and editing programs write.
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_PRORES:
    case AV_CODEC_ID_VP9:
    case AV_CODEC_ID_AV1:
    case AV_CODEC_ID_MJPEG:
    // Sound, in movies and in the audio files that can be imported.
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_OPUS:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW:
        return true;
    default:
        return false;
    }
}

bool isTrackOfType(const AVStream* stream, MediaType type)
{
    const AVMediaType wanted = type == MediaType::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    return stream->codecpar->codec_type == wanted && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

int videoDecoderThreads(const AVCodecParameters* parameters, int requested)
{
    // One thread more than the processors the process may run on (not the machine's count: a pinned
    // or confined process has fewer): frame threads wait on each other's rows, and the one more keeps
    // the processors busy. More only deepen the pipeline, and each picture out of it waits for every
    // one in it, which makes the first pictures after a seek or a start late.
    const int wanted = requested > 0 ? requested : std::clamp(usableProcessorCount() + 1, 1, maxDecoderThreads);
    // Three bytes a pixel covers 8-bit 4:4:4 and 10-bit 4:2:0 alike.
    const std::int64_t pictureBytes = std::int64_t(std::max(parameters->width, 1)) * std::max(parameters->height, 1) * 3;
    return int(std::clamp<std::int64_t>(decoderPictureBudgetBytes / pictureBytes, 1, wanted));
}

int interruptRequested(void* opaque)
{
    return static_cast<const InterruptState*>(opaque)->stopToken.stop_requested() ? 1 : 0;
}

bool isPlainDemuxerName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::expected<std::string, MediaError> demuxerWhitelist(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) {
        // A comma or a wildcard here would widen the list beyond what the caller meant.
        if (!isPlainDemuxerName(name))
            return std::unexpected(MediaError::invalidRequest);
        if (!list.empty())
            list += ',';
        list += name;
    }
    if (list.empty())
        return std::unexpected(MediaError::invalidRequest);
    return list;
}

bool allowsMovFamily(const std::vector<std::string>& demuxers)
{
    const auto movFamily = MediaOpenOptions::movFamilyDemuxers();
    return std::ranges::any_of(demuxers, [&](const std::string& name) { return std::ranges::find(movFamily, name) != movFamily.end(); });
}

// The sample tables of a movie are checked before the demuxer sizes its index from them: of every
// file, since the demuxer's probe finds a movie's boxes behind whatever the file starts with. A WAVE
// file's INFO entries are checked before the demuxer makes buffers of their stated sizes.
std::expected<void, MediaError> checkTablesBeforeDemuxing(const std::filesystem::path& path, bool movies, bool waves,
                                                          std::stop_token stop)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(errno == EACCES ? MediaError::permissionDenied : MediaError::damaged);
    struct stat info {};
    std::expected<void, MediaError> result;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = std::unexpected(MediaError::notMedia);
    else if (waves)
        result = checkWaveInfoEntries(fd, std::uint64_t(info.st_size));
    if (result && movies && S_ISREG(info.st_mode))
        result = checkMovieSampleTables(fd, std::uint64_t(info.st_size), std::move(stop));
    ::close(fd);
    return result;
}

std::expected<void, MediaError> checkLocalFile(const std::filesystem::path& path)
{
    if (path.empty() || !path.is_absolute())
        return std::unexpected(MediaError::invalidRequest);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return std::unexpected(MediaError::fileMissing);
    if (error)
        return std::unexpected(error.value() == EACCES ? MediaError::permissionDenied : MediaError::damaged);
    // Pipes and devices could block an open forever; directories aren't media.
    if (status.type() != std::filesystem::file_type::regular)
        return std::unexpected(MediaError::notMedia);
    return {};
}

} // namespace

void quietenLibraryLog()
{
    // libav's informational chatter (encoder statistics at every close, stream details) stays out of
    // stderr; the warnings and errors of encoders and muxers still go there, for every file and at
    // whatever level the process has set, since they tell of timing and muxing faults.
    static std::once_flag once;
    std::call_once(once, [] {
        // The limit is the library's, for the whole process: no single allocation of a demuxer or
        // decoder misled by a damaged count may be larger than the largest picture we decode needs.
        av_max_alloc(maxLibraryAllocationBytes);
        av_log_set_callback([](void* context, int level, const char* format, va_list arguments) {
            if (level > AV_LOG_WARNING)
                return;
            // What goes wrong reading a file reaches the caller as a MediaError (a probe also refuses
            // decoders on purpose); only writing has faults that nothing else reports.
            const AVClass* avClass = context ? *static_cast<const AVClass* const*>(context) : nullptr;
            const AVClassCategory category =
                !avClass ? AV_CLASS_CATEGORY_NA : avClass->get_category ? avClass->get_category(context) : avClass->category;
            if (category == AV_CLASS_CATEGORY_DEMUXER || category == AV_CLASS_CATEGORY_DECODER
                || category == AV_CLASS_CATEGORY_INPUT)
                return;
            av_log_default_callback(context, level, format, arguments);
        });
    });
}

bool pictureFits(int width, int height)
{
    return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide
           && std::int64_t(width) * height <= maxPicturePixels;
}

MediaError demuxerError(int code)
{
    return code == AVERROR(ENOMEM) ? MediaError::damaged : mediaErrorFromAv(code, MediaError::damaged);
}

std::expected<void, MediaError> checkReadable(const AVStream* stream)
{
    const AVCodecParameters* parameters = stream->codecpar;
    if (!isAcceptedCodec(parameters->codec_id) || !avcodec_find_decoder(parameters->codec_id))
        return std::unexpected(MediaError::unsupportedCodec);
    // No recorder or converter makes sound at more than 768 kHz: a rate beyond is damage, which the
    // resampler would otherwise take at its word (a 91-byte WAVE file stating 1.5 GHz took 13 s).
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->sample_rate > maxSampleRate)
        return std::unexpected(MediaError::damaged);
    // An unknown size (0) is left to the decoder, which checks every picture it makes.
    const bool sizeStated = parameters->width > 0 || parameters->height > 0;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && sizeStated && !pictureFits(parameters->width, parameters->height))
        return std::unexpected(MediaError::pictureTooLarge);
    return {};
}

std::expected<int, MediaError> readableStream(const AVFormatContext* format, MediaType type)
{
    std::optional<MediaError> firstRefusal;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (!isTrackOfType(format->streams[i], type))
            continue;
        const auto readable = checkReadable(format->streams[i]);
        if (readable)
            return int(i);
        if (!firstRefusal)
            firstRefusal = readable.error();
    }
    if (firstRefusal)
        return std::unexpected(*firstRefusal);
    return std::unexpected(type == MediaType::video ? MediaError::noVideoTrack : MediaError::noAudioTrack);
}

MediaError mediaErrorFromAv(int code, MediaError fallback)
{
    switch (code) {
    case AVERROR(ENOENT): return MediaError::fileMissing;
    case AVERROR(EACCES):
    case AVERROR(EPERM): return MediaError::permissionDenied;
    case AVERROR(ENOMEM): return MediaError::outOfMemory;
    case AVERROR_EXIT: return MediaError::cancelled;
    case AVERROR_DECODER_NOT_FOUND: return MediaError::unsupportedCodec;
    case AVERROR_DEMUXER_NOT_FOUND: return MediaError::notMedia;
    default: return fallback;
    }
}

std::expected<MediaInput, MediaError> openMediaInput(const std::filesystem::path& path,
                                                     const MediaOpenOptions& options, StreamDetails details)
{
    quietenLibraryLog();
    if (options.stopToken.stop_requested())
        return std::unexpected(MediaError::cancelled);
    if (auto checked = checkLocalFile(path); !checked)
        return std::unexpected(checked.error());
    const auto whitelist = demuxerWhitelist(options.allowedDemuxers);
    if (!whitelist)
        return std::unexpected(whitelist.error());
    const bool movies = allowsMovFamily(options.allowedDemuxers);
    const bool waves = std::ranges::find(options.allowedDemuxers, "wav") != options.allowedDemuxers.end();
    if (movies || waves) {
        if (auto checked = checkTablesBeforeDemuxing(path, movies, waves, options.stopToken); !checked)
            return std::unexpected(checked.error());
    }

    MediaInput input;
    input.interrupt = std::make_unique<InterruptState>(InterruptState{options.stopToken});

    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return std::unexpected(MediaError::outOfMemory);
    context->interrupt_callback.callback = interruptRequested;
    context->interrupt_callback.opaque = input.interrupt.get();

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", whitelist->c_str(), 0);
    // Probing reads timings from packets and never decodes: no decoder is called "none", so none
    // opens, and a picture of any size costs nothing to probe.
    if (details == StreamDetails::probed)
        av_dict_set(&rawOptions, "codec_whitelist", "none", 0);
    // The explicit scheme keeps a colon inside the path from reading as a protocol name.
    const std::string url = "file:" + path.string();
    const int opened = avformat_open_input(&context, url.c_str(), nullptr, &rawOptions);
    // Whatever is left over was not applied; the guards must have been.
    const DictionaryPtr leftover(rawOptions);
    const bool guardsApplied = !av_dict_get(leftover.get(), "protocol_whitelist", nullptr, 0)
                               && !av_dict_get(leftover.get(), "format_whitelist", nullptr, 0)
                               && !av_dict_get(leftover.get(), "codec_whitelist", nullptr, 0);
    if (opened < 0) { // the context is freed on failure
        if (opened == AVERROR(ENOMEM))
            return std::unexpected(MediaError::damaged);
        const MediaError error = mediaErrorFromAv(opened, MediaError::notMedia);
        // The demuxer can't tell a movie cut before its index from a file that never was one.
        if (error == MediaError::notMedia && movies) {
            const auto file = MovieFile::open(path);
            if (file && isMovieCutShort(*file))
                return std::unexpected(MediaError::damaged);
        }
        return std::unexpected(error);
    }
    input.format.reset(context);
    if (!guardsApplied)
        return std::unexpected(MediaError::notMedia);

    if (details == StreamDetails::probed) {
        const int found = avformat_find_stream_info(context, nullptr);
        if (found < 0)
            return std::unexpected(demuxerError(found));
    }
    if (input.stopRequested())
        return std::unexpected(MediaError::cancelled);
    return input;
}

MediaTime streamTime(const AVStream* stream, std::int64_t timestamp)
{
    const AVRational base = stream->time_base;
    if (base.num == 1)
        return MediaTime{timestamp, base.den};
    return MediaTime{av_rescale_q(timestamp, base, AVRational{1, base.den}), base.den};
}

std::expected<void, MediaError> keepFrame(FramePtr& into, AVFrame* frame)
{
    if (!into)
        into.reset(av_frame_alloc());
    if (!into)
        return std::unexpected(MediaError::outOfMemory);
    av_frame_unref(into.get());
    av_frame_move_ref(into.get(), frame);
    return {};
}

std::expected<int, MediaError> readOnlyStream(AVFormatContext* format, MediaType type)
{
    const auto chosen = readableStream(format, type);
    if (!chosen)
        return std::unexpected(chosen.error());
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == *chosen ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return *chosen;
}

std::expected<VideoPackets, MediaError> openVideoPackets(const std::filesystem::path& path, const MediaOpenOptions& options)
{
    auto input = openMediaInput(path, options, StreamDetails::fromHeader);
    if (!input)
        return std::unexpected(input.error());
    const auto chosen = readOnlyStream(input->format.get(), MediaType::video);
    if (!chosen)
        return std::unexpected(chosen.error());
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return std::unexpected(MediaError::outOfMemory);
    return VideoPackets{std::move(*input), *chosen, std::move(packet)};
}

std::expected<StreamDecoder, MediaError> StreamDecoder::open(MediaInput input, MediaType type, int threadCount)
{
    AVFormatContext* format = input.format.get();
    const auto chosen = readOnlyStream(format, type);
    if (!chosen)
        return std::unexpected(chosen.error());
    const int index = *chosen;

    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return std::unexpected(MediaError::unsupportedCodec);

    StreamDecoder decoder;
    decoder.m_codec.reset(avcodec_alloc_context3(codec));
    decoder.m_packet.reset(av_packet_alloc());
    decoder.m_frame.reset(av_frame_alloc());
    if (!decoder.m_codec || !decoder.m_packet || !decoder.m_frame)
        return std::unexpected(MediaError::outOfMemory);
    if (avcodec_parameters_to_context(decoder.m_codec.get(), stream->codecpar) < 0)
        return std::unexpected(MediaError::unsupportedCodec);
    decoder.m_codec->pkt_timebase = stream->time_base;
    decoder.m_codec->max_pixels = maxPicturePixels;
    decoder.m_codec->thread_count =
        type == MediaType::video ? videoDecoderThreads(stream->codecpar, threadCount) : threadCount;
    if (const int opened = avcodec_open2(decoder.m_codec.get(), codec, nullptr); opened < 0)
        return std::unexpected(mediaErrorFromAv(opened, MediaError::unsupportedCodec));

    decoder.m_streamIndex = index;
    decoder.m_input = std::move(input);
    return decoder;
}

const AVStream* StreamDecoder::stream() const
{
    return m_input.format->streams[m_streamIndex];
}

MediaError StreamDecoder::decoderError(int code) const
{
    // The decoder refuses pictures above max_pixels; say so rather than "couldn't decode".
    if (m_codec->width > 0 && m_codec->height > 0 && !pictureFits(m_codec->width, m_codec->height))
        return MediaError::pictureTooLarge;
    return mediaErrorFromAv(code, MediaError::decodingFailed);
}

std::expected<AVFrame*, MediaError> StreamDecoder::next()
{
    // A packet the decoder can't use (the torn tail of a recording cut off by a crash, a damaged
    // sample) is passed over, as a player would; the frames around it still count. A decoder that
    // refuses everything it is given is a real failure.
    int refusedInARow = 0;
    for (;;) {
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0) {
            if (m_codec->codec_type == AVMEDIA_TYPE_VIDEO && !pictureFits(m_frame->width, m_frame->height))
                return std::unexpected(MediaError::pictureTooLarge);
            ++m_framesDecoded;
            return m_frame.get();
        }
        if (received == AVERROR_EOF)
            return nullptr;
        if (received == AVERROR_INVALIDDATA && ++refusedInARow <= maxRefusedPacketsInARow)
            continue;
        if (received != AVERROR(EAGAIN))
            return std::unexpected(decoderError(received));
        if (m_drainSent) // a decoder that wants more after draining has nothing left
            return nullptr;
        if (stopRequested())
            return std::unexpected(MediaError::cancelled);

        const int read = av_read_frame(m_input.format.get(), m_packet.get());
        if (read == AVERROR_EOF) {
            m_endedBeforeItsIndex = indexReachesPastTheFile();
            m_drainSent = true;
            if (avcodec_send_packet(m_codec.get(), nullptr) < 0)
                return nullptr;
            continue;
        }
        if (read < 0)
            return std::unexpected(demuxerError(read));
        if (m_packet->stream_index == m_streamIndex) {
            ++m_packetsSent;
            // The decoder reads the level as it takes each packet, also with frame threads.
            const AVDiscard asked = m_codec->skip_frame;
            // A picture stays on screen until the next one, however long its packet says it lasts
            // (a recording holds a picture only where the screen changed): it is not needed only
            // when a later picture, already sent, still comes at or before the time.
            if (m_skipUnreferencedBefore && asked < AVDISCARD_NONREF && m_packet->pts != AV_NOPTS_VALUE
                && m_latestSentPts && m_packet->pts < *m_latestSentPts
                && streamTime(stream(), *m_latestSentPts).seconds() <= m_skipUnreferencedBefore->seconds())
                m_codec->skip_frame = AVDISCARD_NONREF;
            if (m_packet->pts != AV_NOPTS_VALUE)
                m_latestSentPts = m_latestSentPts ? std::max(*m_latestSentPts, m_packet->pts) : m_packet->pts;
            const int sent = avcodec_send_packet(m_codec.get(), m_packet.get());
            m_codec->skip_frame = asked;
            av_packet_unref(m_packet.get());
            if (sent == AVERROR_INVALIDDATA && ++refusedInARow <= maxRefusedPacketsInARow)
                continue;
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return std::unexpected(decoderError(sent));
        } else {
            av_packet_unref(m_packet.get());
        }
    }
}

bool StreamDecoder::indexReachesPastTheFile() const
{
    AVIOContext* io = m_input.format->pb;
    const std::int64_t fileSize = io ? avio_size(io) : -1;
    if (fileSize <= 0)
        return false;
    const AVStream* indexed = stream();
    const int entries = avformat_index_get_entries_count(indexed);
    for (int i = entries - 1; i >= 0; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(indexed), i);
        if (entry && entry->pos + entry->size > fileSize)
            return true;
    }
    return false;
}

std::expected<void, MediaError> StreamDecoder::seekBefore(MediaTime time)
{
    if (!time.isValid())
        return std::unexpected(MediaError::invalidRequest);
    if (stopRequested())
        return std::unexpected(MediaError::cancelled);
    const AVRational base = stream()->time_base;
    // Rounded down, so the key frame found is never after the time asked for.
    const __int128 numerator = static_cast<__int128>(time.value) * base.den;
    const __int128 denominator = static_cast<__int128>(time.timescale) * base.num;
    __int128 ticks = numerator / denominator;
    if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0))
        --ticks;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min() + 1;
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    const std::int64_t target = ticks < lowest ? lowest : ticks > highest ? highest : std::int64_t(ticks);

    int sought = avformat_seek_file(m_input.format.get(), m_streamIndex, std::numeric_limits<std::int64_t>::min(),
                                    target, target, 0);
    if (sought < 0) // before the first key frame: start from the beginning
        sought = avformat_seek_file(m_input.format.get(), m_streamIndex, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::min(), highest, 0);
    if (sought < 0)
        return std::unexpected(demuxerError(sought));
    avcodec_flush_buffers(m_codec.get());
    m_drainSent = false;
    m_latestSentPts.reset();
    return {};
}

std::optional<MediaTime> StreamDecoder::frameTime(const AVFrame* frame) const
{
    const std::int64_t timestamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                   : frame->pts;
    if (timestamp == AV_NOPTS_VALUE)
        return std::nullopt;
    return streamTime(stream(), timestamp);
}

} // namespace pal::media_detail
