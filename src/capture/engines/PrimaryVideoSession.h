#pragma once
// The one source of a recording's video, as the recording coordinator drives it: the screen capture
// session for a display, a window or an area, and the iPhone or iPad capture for a cabled device.
//
// Threads: everything is called from the main thread. The two handlers are set before the session
// starts and are called on a capture thread; the coordinator moves to the main thread itself.

#include "capture/engines/HostTime.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace pal {

struct PrimaryVideoError {
    std::string description;
    bool diskFull = false; // the recording's files ran out of room
    bool operator==(const PrimaryVideoError&) const = default;
};

// How finishing the media files went: each error is absent when its file was completed, or when
// the recording had no such file.
struct PrimaryVideoStopResult {
    std::optional<PrimaryVideoError> screenMovieError;
    std::optional<PrimaryVideoError> systemAudioError;
    std::int64_t droppedPictures = 0; // taken but left out of the movie: the encoder fell behind
    bool operator==(const PrimaryVideoStopResult&) const = default;
};

class PrimaryVideoSession {
public:
    using UnexpectedStopHandler = std::function<void(const PrimaryVideoError&)>;
    using FirstFrameHandler = std::function<void(HostTime)>;

    virtual ~PrimaryVideoSession() = default;

    // Called when the source's capture ends by itself with an error (a closed window, a lost display).
    virtual UnexpectedStopHandler onUnexpectedStop() const = 0;
    virtual void setOnUnexpectedStop(UnexpectedStopHandler handler) = 0;
    // Called once, with the recording-clock time of the first frame written into the movie.
    virtual FirstFrameHandler onFirstFrame() const = 0;
    virtual void setOnFirstFrame(FirstFrameHandler handler) = 0;

    // Ends capture and finishes the media files. Never fails; the result tells how each file went.
    virtual QCoro::Task<PrimaryVideoStopResult> stop() = 0;
    // Ends capture and abandons the media files. Never fails.
    virtual QCoro::Task<> cancel() = 0;

    virtual void pauseRecording() = 0;
    virtual void resumeRecording() = 0;
};

} // namespace pal
