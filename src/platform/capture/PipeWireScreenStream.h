#pragma once
// The PipeWire side of ScreenStream: the pictures of a monitor or window that the desktop's
// screen-cast portal shares, read from the portal's PipeWire node.
//
// The desktop sends a picture only when something on screen changed. The stream keeps the newest
// one and hands pictures on at the frame deadlines as the X11 stream does: the newest picture at the
// first deadline after it came, the last one again when nothing new came for keepAliveSeconds (or
// at every deadline when pictures are not limited to changes), and once more at stop. A recorded
// area is a rectangle cut from each picture.
//
// When the desktop sends pointer positions with the pictures, they go to a cursor feed as
// fractions of the recorded picture. Where the desktop marks the shown part of its pictures (a
// window's stream), only that part is recorded.
//
// Threads: PipeWire's own thread receives the pictures; the stream's thread converts and delivers
// them on the deadlines. open, setOutput, start, stop and statistics are called from one owning thread.

#include "platform/capture/ScreenCursorFeed.h"
#include "platform/capture/ScreenStream.h"
#include "platform/media/VideoPictureConverter.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

namespace pal {

class ScreenCastSession;

struct PipeWireScreenStreamConfiguration {
    int pipeWireFd = -1; // the portal's PipeWire connection; the stream takes it over
    std::uint32_t nodeID = 0;
    int frameRate = 60;
    bool picturesOnlyOnChange = true;
    std::shared_ptr<ScreenCastSession> session;  // kept open while the stream runs, closed after it
    std::shared_ptr<ScreenCursorFeed> cursorFeed; // none: pointer positions are ignored
};

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The pixels of a picture that a rectangle given in the source's logical units covers: the source
// spans logicalSize in those units and pictureSize in pixels. Edges are rounded to whole pixels and
// kept inside the picture; none when the rectangle doesn't lie on it or is empty.
std::optional<PixelRect> pictureCrop(double x, double y, double width, double height, double logicalWidth,
                                     double logicalHeight, PictureSize pictureSize);

class PipeWireScreenStream final : public ScreenStream {
public:
    // Connects to the node and waits (at most negotiationTimeoutMs) until the picture's format is
    // agreed and, within the same time, for the first picture.
    static std::expected<std::unique_ptr<PipeWireScreenStream>, ScreenStreamError>
    open(PipeWireScreenStreamConfiguration configuration, int negotiationTimeoutMs = 20'000);
    ~PipeWireScreenStream() override;

    // The size of the pictures the source sends, as agreed when the stream opened.
    PictureSize pictureSize() const;
    // The size of what the pictures show: a window's stream marks the window's part of a larger
    // picture. As of the newest picture (open() waits for the first).
    PictureSize shownSize() const;
    // What is recorded of each picture and at which size; before start(). crop: pixels of the picture,
    // none for the whole picture. Fails when the crop doesn't lie on the picture or the size is odd.
    std::expected<void, ScreenStreamError> setOutput(std::optional<PixelRect> crop, int outputWidth, int outputHeight,
                                                     PictureFit fit);

    std::expected<void, ScreenStreamError> start(FrameHandler onFrame, StopHandler onStop) override;
    void stop() override;
    ScreenStreamStatistics statistics() const override;
    // Pictures the desktop sent since the stream opened (the deadlines decide how many are recorded).
    std::int64_t picturesReceived() const;

private:
    struct Impl;
    explicit PipeWireScreenStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
