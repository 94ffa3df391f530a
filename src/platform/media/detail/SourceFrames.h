#pragma once
// The decoding side of a player: one file's video track, positioned on the frame on screen at a
// file instant (the last frame that starts at or before it), forwards by decoding on, anywhere else
// by seeking to a key frame. Every wait between two frames asks whether to give up, so a newer
// request never queues behind an old one; a move that gives up stays on the last frame it decoded,
// so a later move forwards goes on from there. One thread uses it at a time.

#include "platform/media/MediaError.h"
#include "platform/media/detail/MediaInput.h"

#include <QSize>

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

struct AVFrame;

namespace pal::media_detail {

// Another reference to the frame's pictures (no copy); null when there is no memory for it.
FramePtr referenceFrame(const AVFrame* frame);

class SourceFrames {
public:
    using GiveUp = std::function<bool()>;
    enum class Outcome { ready, abandoned };

    static std::expected<SourceFrames, MediaError> open(const std::filesystem::path& path, int decoderThreadCount);

    // The frame on screen at the instant; the first frame for an instant before it.
    std::expected<Outcome, MediaError> moveTo(double seconds, const GiveUp& giveUp);
    // Any frame that starts within [seconds - before, seconds + after] will do: the one shown, the
    // next, or a key frame in the window; else the frame on screen at the instant.
    std::expected<Outcome, MediaError> moveNear(double seconds, double before, double after, const GiveUp& giveUp);

    // Whether a move forwards to the instant starts again from a key frame after the shown frame
    // instead of decoding on to it.
    bool seeksToReach(double seconds) const;

    // Key frames only: far cheaper, for fast playback. A change starts again from a key frame.
    void setKeyFramesOnly(bool keyFramesOnly);
    bool keyFramesOnly() const { return m_keyFramesOnly; }

    // Null until a move has succeeded.
    const AVFrame* shown() const { return m_shown.get(); }
    double shownTime() const { return m_shownTime; }
    // Decodes the frame after the shown one, unless it already is; false at the end of the file.
    std::expected<bool, MediaError> readAhead();
    // Decodes one frame more after those already decoded ahead of the shown one; false at the end.
    // Moves forwards take the frames decoded ahead before decoding on.
    std::expected<bool, MediaError> readFurther();
    // The start of the frame after the shown one, once it has been decoded.
    std::optional<double> aheadTime() const;
    // How many frames after the shown one are decoded.
    std::size_t aheadCount() const { return m_ahead.size(); }
    bool atEnd() const { return m_atEnd && m_ahead.empty(); }

    const std::filesystem::path& path() const { return m_path; }
    // Clockwise quarter turns that make the stored picture upright, and the upright size.
    int quarterTurns() const { return m_quarterTurns; }
    QSize uprightSize() const { return m_uprightSize; }
    std::int64_t framesDecoded() const { return m_decoder->framesDecoded(); }

private:
    SourceFrames() = default;

    std::expected<Outcome, MediaError> advanceTo(double seconds, const GiveUp& giveUp);
    std::expected<Outcome, MediaError> seekTo(double seconds, const GiveUp& giveUp);
    std::optional<double> keyFrameAtOrBefore(double seconds) const;
    double frameSeconds(const AVFrame* frame);
    // The first frame decoded ahead becomes the shown one.
    void showFirstAhead();
    void forget();

    std::filesystem::path m_path;
    std::optional<StreamDecoder> m_decoder;
    int m_quarterTurns = 0;
    QSize m_uprightSize;
    double m_streamStart = 0;
    bool m_keyFramesOnly = false;
    FramePtr m_shown;
    double m_shownTime = 0;
    // The shown frame is the file's first and stands for every instant before it too.
    bool m_shownIsFirst = false;
    struct Decoded {
        FramePtr frame;
        double seconds = 0;
    };
    // Frames after the shown one, in order.
    std::deque<Decoded> m_ahead;
    bool m_atEnd = false;
    double m_lastTime = 0;
};

} // namespace pal::media_detail
