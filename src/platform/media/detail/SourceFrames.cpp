#include "platform/media/detail/SourceFrames.h"

#include "platform/media/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

namespace pal::media_detail {
namespace {

// Frame times are compared with this much slack: a time on the 1/600 grid and the same instant in
// the stream's own time base may differ in the last bits once both are seconds.
constexpr double sameInstantSeconds = 1e-6;

// Forward decoding beyond a key frame this far ahead costs more than starting again from that key
// frame; short of it, a flush would cost the decoder threads' warm-up for nothing.
constexpr double keyFrameJumpSeconds = 0.25;
// Without a key frame index, decoding forward at most this far before seeking instead.
constexpr double unindexedForwardReachSeconds = 2.0;

// Each retry steps twice as far back, so this reaches any time a 64-bit value can hold.
constexpr int maxSeekAttempts = 62;

// While a move decodes its way to a picture, the frames nothing refers to that are gone before the
// picture are left out: they cost decoding and show nowhere.
class SkipUnreferencedBefore {
public:
    SkipUnreferencedBefore(StreamDecoder& decoder, double seconds) : m_decoder(decoder)
    {
        m_decoder.skipUnreferencedBefore(MediaTime::fromSeconds(seconds, 1'000'000));
    }
    ~SkipUnreferencedBefore() { m_decoder.skipUnreferencedBefore(std::nullopt); }
    SkipUnreferencedBefore(const SkipUnreferencedBefore&) = delete;
    SkipUnreferencedBefore& operator=(const SkipUnreferencedBefore&) = delete;

private:
    StreamDecoder& m_decoder;
};

} // namespace

std::expected<SourceFrames, MediaError> SourceFrames::open(const std::filesystem::path& path, int decoderThreadCount)
{
    const auto info = probeMedia(path);
    if (!info)
        return std::unexpected(info.error());
    if (info->videoTracks.empty())
        return std::unexpected(MediaError::noVideoTrack);
    const VideoTrackInfo& track = info->videoTracks.front();

    auto input = openMediaInput(path, MediaOpenOptions{}, StreamDetails::fromHeader);
    if (!input)
        return std::unexpected(input.error());
    auto decoder = StreamDecoder::open(std::move(*input), MediaType::video, decoderThreadCount);
    if (!decoder)
        return std::unexpected(decoder.error());

    SourceFrames frames;
    frames.m_path = path;
    frames.m_quarterTurns = int(std::lround(track.rotationDegrees / 90.0)) % 4;
    frames.m_uprightSize = frames.m_quarterTurns % 2 == 1 ? QSize(track.height, track.width)
                                                          : QSize(track.width, track.height);
    const AVStream* stream = decoder->stream();
    frames.m_streamStart = stream->start_time != AV_NOPTS_VALUE ? streamTime(stream, stream->start_time).seconds() : 0.0;
    frames.m_decoder.emplace(std::move(*decoder));
    return frames;
}

FramePtr referenceFrame(const AVFrame* frame)
{
    return FramePtr(frame ? av_frame_clone(frame) : nullptr);
}

std::optional<double> SourceFrames::aheadTime() const
{
    if (m_ahead.empty())
        return std::nullopt;
    return m_ahead.front().seconds;
}

void SourceFrames::showFirstAhead()
{
    m_shown = std::move(m_ahead.front().frame);
    m_shownTime = m_ahead.front().seconds;
    m_shownIsFirst = false;
    m_ahead.pop_front();
}

void SourceFrames::setKeyFramesOnly(bool keyFramesOnly)
{
    if (keyFramesOnly == m_keyFramesOnly)
        return;
    m_keyFramesOnly = keyFramesOnly;
    m_decoder->codec()->skip_frame = keyFramesOnly ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    // Frames decoded the other way don't continue this way: start again from a key frame.
    forget();
}

void SourceFrames::forget()
{
    m_shown.reset();
    m_shownIsFirst = false;
    m_ahead.clear();
    m_atEnd = false;
}

double SourceFrames::frameSeconds(const AVFrame* frame)
{
    if (const auto time = m_decoder->frameTime(frame))
        m_lastTime = time->seconds();
    return m_lastTime;
}

std::optional<double> SourceFrames::keyFrameAtOrBefore(double seconds) const
{
    // The index a demuxer keeps counts in decode times, which for the key frame that starts a
    // group is its presentation time or a little before: good enough to choose between seeking
    // and decoding on.
    auto* stream = const_cast<AVStream*>(m_decoder->stream());
    const AVRational base = stream->time_base;
    if (base.num <= 0 || base.den <= 0 || !std::isfinite(seconds))
        return std::nullopt;
    const auto timestamp = std::int64_t(std::floor(seconds * base.den / base.num));
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, timestamp, AVSEEK_FLAG_BACKWARD);
    if (!entry)
        return std::nullopt;
    return streamTime(stream, entry->timestamp).seconds();
}

std::expected<bool, MediaError> SourceFrames::readAhead()
{
    if (!m_ahead.empty())
        return true;
    return readFurther();
}

std::expected<bool, MediaError> SourceFrames::readFurther()
{
    if (m_atEnd)
        return false;
    const auto frame = m_decoder->next();
    if (!frame)
        return std::unexpected(frame.error());
    if (!*frame) {
        m_atEnd = true;
        return false;
    }
    Decoded decoded;
    if (auto kept = keepFrame(decoded.frame, *frame); !kept)
        return std::unexpected(kept.error());
    decoded.seconds = frameSeconds(decoded.frame.get());
    m_ahead.push_back(std::move(decoded));
    return true;
}

std::expected<SourceFrames::Outcome, MediaError> SourceFrames::moveTo(double seconds, const GiveUp& giveUp)
{
    if (!std::isfinite(seconds))
        return std::unexpected(MediaError::invalidRequest);
    const SkipUnreferencedBefore skipping(*m_decoder, seconds);
    const bool beforeShown = seconds + sameInstantSeconds < m_shownTime;
    if (!m_shown || (beforeShown && !m_shownIsFirst))
        return seekTo(seconds, giveUp);
    if (beforeShown)
        return Outcome::ready;
    // Frames decoded ahead already reach it.
    if (!m_ahead.empty() && seconds < m_ahead.back().seconds + sameInstantSeconds)
        return advanceTo(seconds, giveUp);
    return seeksToReach(seconds) ? seekTo(seconds, giveUp) : advanceTo(seconds, giveUp);
}

bool SourceFrames::seeksToReach(double seconds) const
{
    if (!m_shown || seconds <= m_shownTime)
        return false;
    if (!m_ahead.empty() && seconds < m_ahead.back().seconds + sameInstantSeconds)
        return false;
    if (const auto key = keyFrameAtOrBefore(seconds))
        return *key > m_shownTime + keyFrameJumpSeconds;
    return seconds - m_shownTime > unindexedForwardReachSeconds;
}

std::expected<SourceFrames::Outcome, MediaError> SourceFrames::moveNear(double seconds, double before, double after,
                                                                       const GiveUp& giveUp)
{
    if (!std::isfinite(seconds) || !(before >= 0) || !(after >= 0))
        return std::unexpected(MediaError::invalidRequest);
    const SkipUnreferencedBefore skipping(*m_decoder, seconds - before);
    const auto inWindow = [&](double time) {
        return time + sameInstantSeconds >= seconds - before && time - sameInstantSeconds <= seconds + after;
    };
    if (m_shown && inWindow(m_shownTime))
        return Outcome::ready;
    if (m_shown && m_shownTime < seconds) {
        auto ahead = readAhead();
        if (!ahead)
            return std::unexpected(ahead.error());
        if (*ahead && inWindow(m_ahead.front().seconds)) {
            showFirstAhead();
            return Outcome::ready;
        }
    }
    // A key frame inside the window is the cheapest picture there is.
    if (const auto key = keyFrameAtOrBefore(seconds + after); key && inWindow(*key)) {
        // Sought by the same instant that found it: the key frame's own index time, taken back from
        // seconds, can come out a hair before it and land on the key frame before.
        if (auto sought = m_decoder->seekBefore(*MediaTime::fromSeconds(seconds + after, 1'000'000)); !sought)
            return std::unexpected(sought.error());
        forget();
        auto first = readAhead();
        if (!first)
            return std::unexpected(first.error());
        if (*first && inWindow(m_ahead.front().seconds)) {
            showFirstAhead();
            return Outcome::ready;
        }
        forget();
    }
    return moveTo(seconds, giveUp);
}

std::expected<SourceFrames::Outcome, MediaError> SourceFrames::advanceTo(double seconds, const GiveUp& giveUp)
{
    for (;;) {
        auto ahead = readAhead();
        if (!ahead)
            return std::unexpected(ahead.error());
        if (!*ahead || m_ahead.front().seconds > seconds + sameInstantSeconds)
            return Outcome::ready;
        showFirstAhead();
        if (giveUp && giveUp())
            return Outcome::abandoned;
        // A frame that starts at the instant is on screen then, whatever comes after it: playback
        // asks for the instants at which frames start, and needn't wait for the next one's decoding.
        if (std::abs(m_shownTime - seconds) < sameInstantSeconds)
            return Outcome::ready;
    }
}

std::expected<SourceFrames::Outcome, MediaError> SourceFrames::seekTo(double seconds, const GiveUp& giveUp)
{
    // A key frame found by decode time can still show after the instant asked for (reordered
    // frames), and the data after it may be torn off: when nothing at or before the instant comes
    // out, the search starts again further back.
    double seekSeconds = seconds;
    double stepBack = 1;
    for (int attempt = 0;; ++attempt) {
        const auto seekTime = MediaTime::fromSeconds(seekSeconds, 1'000'000);
        if (!seekTime)
            return std::unexpected(MediaError::invalidRequest);
        if (auto sought = m_decoder->seekBefore(*seekTime); !sought) {
            forget();
            return std::unexpected(sought.error());
        }
        forget();
        const bool mayStepBack = seekSeconds > m_streamStart && attempt < maxSeekAttempts;
        bool startedTooLate = false;
        for (;;) {
            auto ahead = readAhead();
            if (!ahead) {
                forget();
                return std::unexpected(ahead.error());
            }
            if (!*ahead) {
                startedTooLate = !m_shown && mayStepBack;
                break;
            }
            if (m_ahead.front().seconds > seconds + sameInstantSeconds) {
                startedTooLate = !m_shown && mayStepBack;
                break;
            }
            showFirstAhead();
            // The decoder stands right after the shown frame: a later move can go on from it.
            if (giveUp && giveUp())
                return Outcome::abandoned;
        }
        if (startedTooLate) {
            seekSeconds = seconds - stepBack;
            stepBack *= 2;
            continue;
        }
        if (!m_shown) { // the instant is before the first frame: show the first
            if (m_ahead.empty())
                return std::unexpected(m_decoder->packetsSent() > 0 ? MediaError::damaged : MediaError::decodingFailed);
            showFirstAhead();
            m_shownIsFirst = true;
        }
        return Outcome::ready;
    }
}

} // namespace pal::media_detail
