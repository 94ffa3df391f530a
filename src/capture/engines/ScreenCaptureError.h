#pragma once
// Why a screen capture couldn't start or didn't go on.

#include <string>

namespace pal {

struct ScreenCaptureError {
    enum class Kind {
        contentUnavailable,      // the display couldn't say what it shows
        cancelled,               // cancel() came while the start was under way
        streamFailedToStart,     // the capture stream couldn't be set up or started
        sourceNoLongerAvailable, // the display, window or area is gone, or the area doesn't lie on its display
        unsupportedSource,       // an iPhone or iPad is not a screen source
        writerPreparationFailed, // the screen movie couldn't be opened for writing
        streamStopped,           // the capture ended by itself
        notAllowed,              // the user turned down sharing the screen when the desktop asked
        captureUnavailable,      // this desktop offers no way to record the screen; the detail says what is missing
        otherSourceShared,       // the desktop shared another source than the one to record; the detail says what to do
    };
    Kind kind = Kind::streamFailedToStart;
    std::string detail; // the lower layer's own words, when it had some

    std::string description() const;
    bool operator==(const ScreenCaptureError&) const = default;
};

} // namespace pal
