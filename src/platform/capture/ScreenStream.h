#pragma once
// Pictures of part of the screen or of one window at a steady rate, ready for the movie writer: each
// frame is already in the movie's pixel form (YUV 4:2:0, BT.709) at the output size, stamped with
// CLOCK_MONOTONIC at the moment it was taken: when the display handed it over, which on a busy machine
// can be well after it was asked for. The pointer is never in the picture.
//
// A stream owns its threads, its connection to the display and its buffers. It takes at most one
// picture per period on absolute deadlines; a period whose deadline passed while the previous
// picture was still being taken (or had yet to be converted) is skipped and counted, never made up.
//
// Threads: open, start, stop and statistics are called from one owning thread. The frame and stop
// handlers are called on the stream's own threads, frames in the order taken; the stop handler at
// most once, and neither of them after stop() has returned.

#include "platform/capture/X11ScreenContent.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pal {

struct ScreenStreamError {
    enum class Kind {
        unavailable,  // this session offers no way to capture the screen
        sourceGone,   // the window or display went away
        failed,       // the display refused or lost the connection
    };
    Kind kind = Kind::failed;
    std::string description;
    bool operator==(const ScreenStreamError&) const = default;
};

// A rectangle of the screen, in root-window pixels.
struct ScreenRegionTarget {
    PixelRect rect;
    bool operator==(const ScreenRegionTarget&) const = default;
};

// One top-level client window, followed through moves, resizes and covering windows.
struct ScreenWindowTarget {
    std::uint32_t window = 0;
    bool operator==(const ScreenWindowTarget&) const = default;
};

// Above this the period is shorter than a picture takes to be taken; such a rate is a mistake.
inline constexpr int maximumFrameRate = 240;

struct ScreenStreamConfiguration {
    std::variant<ScreenRegionTarget, ScreenWindowTarget> target;
    int outputWidth = 0; // even, at least 2
    int outputHeight = 0;
    int frameRate = 60;
    static constexpr double defaultKeepAliveSeconds = 1.0;

    // Take a picture only when the screen changed there, with one at least every keepAliveSeconds and
    // a last one at stop, so the movie still spans the whole recording.
    bool picturesOnlyOnChange = true;
    double keepAliveSeconds = defaultKeepAliveSeconds;
    // Regions only: the windows of this process are left out of the picture (what lies under them is
    // shown instead), except the windows listed as kept.
    std::optional<int> excludedProcessID;
    std::vector<std::uint32_t> keptWindows;
    // Empty for $DISPLAY.
    std::string display;
};

struct ScreenStreamFrame {
    // The picture shows the screen as it was at some moment from requestedNs to timestampNs
    // (CLOCK_MONOTONIC): it was asked for at the one and handed over at the other. A stream that can't
    // tell the two apart gives the same time twice.
    std::int64_t timestampNs = 0;
    std::shared_ptr<const MediaTrackWriterPayload> picture; // a MediaTrackWriterYuvFrame of the output size
    std::int64_t requestedNs = 0;
};

struct ScreenStreamStatistics {
    std::int64_t deadlines = 0;       // periods that came due
    std::int64_t framesDelivered = 0;
    std::int64_t lateSkipped = 0;     // periods skipped because the picture before was late (or unconverted)
    std::int64_t unchangedSkipped = 0; // periods with nothing new on screen
    std::int64_t longestWaitNs = 0;    // the longest a picture took from being asked for to being handed over
    bool operator==(const ScreenStreamStatistics&) const = default;
};

class ScreenStream {
public:
    using FrameHandler = std::function<void(ScreenStreamFrame)>;
    using StopHandler = std::function<void(const ScreenStreamError&)>;

    // Stops and joins the thread.
    virtual ~ScreenStream() = default;

    // Starts taking pictures; the first one at once. Called once.
    virtual std::expected<void, ScreenStreamError> start(FrameHandler onFrame, StopHandler onStop) = 0;
    // Ends the stream and waits for its thread. Safe to repeat, and safe after the stream stopped by itself.
    virtual void stop() = 0;
    virtual ScreenStreamStatistics statistics() const = 0;
};

// Chooses the backend the session offers (X11 for now) and connects it. Checks the target, the output
// size and the rate, and fails with a readable reason instead of starting a stream that can't work.
std::expected<std::unique_ptr<ScreenStream>, ScreenStreamError> openScreenStream(const ScreenStreamConfiguration& configuration);

} // namespace pal
