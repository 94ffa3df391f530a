#pragma once
// Single pictures of a movie's first video track at chosen times, turned upright by the track's
// display rotation, as premultiplied BGRA images with their presentation time.
//
// The file is opened at the first request and stays open. A request at or a little after the
// previous one decodes on from where that one stopped instead of seeking back to a key frame;
// the picture is the same either way. A read that fails closes the file, so the next request opens
// it afresh. One grabber is used by one thread at a time.

#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrameReader.h"

#include <expected>
#include <filesystem>
#include <memory>

namespace pal {

class ExactFrameGrabber {
public:
    enum class Tolerance {
        // The frame on screen at the time: the last one starting at or before it, or the first
        // frame for a time before it.
        none,
        // The frame starting at the time, else the first one starting after it. Fails with
        // invalidRequest when every frame starts before the time.
        anyLater,
    };

    // The options' output size is the upright size of the pictures (empty keeps the track's own).
    explicit ExactFrameGrabber(std::filesystem::path path, VideoReadOptions options = {});
    ExactFrameGrabber(ExactFrameGrabber&&) noexcept;
    ExactFrameGrabber& operator=(ExactFrameGrabber&&) noexcept;
    ~ExactFrameGrabber();

    std::expected<VideoFrame, MediaError> copyImage(MediaTime time, Tolerance tolerance = Tolerance::none);
    // The last picture came from reading to the end of a file that was cut short (see
    // VideoFrameReader::endedBeforeItsIndex): for a time past it the movie's picture is missing.
    bool endedBeforeItsIndex() const;

private:
    struct Open;

    std::expected<void, MediaError> open();
    std::expected<VideoFrame, MediaError> frameOnScreen(MediaTime time);
    std::expected<VideoFrame, MediaError> firstFrom(MediaTime time);
    VideoFrame upright(const VideoFrame& frame) const;

    std::filesystem::path m_path;
    VideoReadOptions m_options;
    std::unique_ptr<Open> m_open;
};

} // namespace pal
