#include "platform/media/ExactFrameGrabber.h"

#include "platform/media/MediaProbe.h"

#include <QTransform>

#include <cmath>
#include <optional>

namespace pal {
namespace {

// Our recordings put a key frame every 2 s, so decoding on over that stretch never costs more than
// seeking back to the key frame before the time would.
constexpr std::int64_t forwardReadLimitSeconds = 2;

bool withinForwardReach(const MediaTime& from, const MediaTime& to)
{
    if (to < from)
        return false;
    const MediaTime reach{from.value + forwardReadLimitSeconds * from.timescale, from.timescale};
    return to <= reach;
}

} // namespace

struct ExactFrameGrabber::Open {
    VideoFrameReader reader;
    int clockwiseQuarterTurns = 0;
    // The picture handed out last and, once read, the one after it (both as stored); the reader
    // continues after the later of the two.
    std::optional<VideoFrame> shown;
    std::optional<VideoFrame> ahead;
    bool atEnd = false;
};

ExactFrameGrabber::ExactFrameGrabber(std::filesystem::path path, VideoReadOptions options)
    : m_path(std::move(path)), m_options(std::move(options))
{
}

ExactFrameGrabber::ExactFrameGrabber(ExactFrameGrabber&&) noexcept = default;
ExactFrameGrabber& ExactFrameGrabber::operator=(ExactFrameGrabber&&) noexcept = default;
ExactFrameGrabber::~ExactFrameGrabber() = default;

std::expected<void, MediaError> ExactFrameGrabber::open()
{
    const auto info = probeMedia(m_path, m_options.open);
    if (!info)
        return std::unexpected(info.error());
    if (info->videoTracks.empty())
        return std::unexpected(MediaError::noVideoTrack);
    const int quarterTurns = int(std::lround(info->videoTracks.front().rotationDegrees / 90.0)) % 4;

    VideoReadOptions options = m_options;
    // The reader scales the stored picture, which a quarter turn later stands on its side.
    if (quarterTurns % 2 == 1)
        options.outputSize = m_options.outputSize.transposed();
    auto reader = VideoFrameReader::open(m_path, options);
    if (!reader)
        return std::unexpected(reader.error());
    m_open = std::make_unique<Open>(Open{std::move(*reader), quarterTurns, {}, {}, false});
    return {};
}

bool ExactFrameGrabber::endedBeforeItsIndex() const
{
    return m_open && m_open->atEnd && m_open->reader.endedBeforeItsIndex();
}

std::expected<VideoFrame, MediaError> ExactFrameGrabber::frameOnScreen(MediaTime time)
{
    Open& open = *m_open;
    if (open.shown && withinForwardReach(open.shown->time, time)) {
        for (;;) {
            if (!open.ahead) {
                if (open.atEnd)
                    return *open.shown;
                auto next = open.reader.readNext();
                if (!next)
                    return std::unexpected(next.error());
                if (!*next) {
                    open.atEnd = true;
                    return *open.shown;
                }
                open.ahead = std::move(**next);
            }
            if (time < open.ahead->time)
                return *open.shown;
            open.shown = std::move(open.ahead);
            open.ahead.reset();
        }
    }
    auto frame = open.reader.frameAt(time);
    if (!frame)
        return std::unexpected(frame.error());
    open.shown = std::move(*frame);
    open.ahead.reset();
    open.atEnd = false;
    return *open.shown;
}

std::expected<VideoFrame, MediaError> ExactFrameGrabber::firstFrom(MediaTime time)
{
    auto onScreen = frameOnScreen(time);
    if (!onScreen || !(onScreen->time < time)) // starts at the time, or the time is before the first frame
        return onScreen;
    Open& open = *m_open;
    if (!open.ahead && !open.atEnd) {
        auto next = open.reader.readNext();
        if (!next)
            return std::unexpected(next.error());
        if (*next)
            open.ahead = std::move(**next);
        else
            open.atEnd = true;
    }
    if (!open.ahead)
        return std::unexpected(MediaError::invalidRequest);
    open.shown = std::move(open.ahead);
    open.ahead.reset();
    return *open.shown;
}

VideoFrame ExactFrameGrabber::upright(const VideoFrame& frame) const
{
    const int turns = m_open->clockwiseQuarterTurns;
    if (turns == 0 || frame.image.isNull())
        return frame;
    // QTransform turns clockwise on screen for positive angles (y points down); quarter turns are exact.
    return VideoFrame{frame.image.transformed(QTransform().rotate(90.0 * turns)), frame.time};
}

std::expected<VideoFrame, MediaError> ExactFrameGrabber::copyImage(MediaTime time, Tolerance tolerance)
{
    if (!time.isValid())
        return std::unexpected(MediaError::invalidRequest);
    if (!m_open) {
        if (auto opened = open(); !opened)
            return std::unexpected(opened.error());
    }
    auto frame = tolerance == Tolerance::anyLater ? firstFrom(time) : frameOnScreen(time);
    if (!frame) {
        // Whatever state the failure left the decoder in, the next request starts from the file.
        m_open.reset();
        return std::unexpected(frame.error());
    }
    return upright(*frame);
}

} // namespace pal
