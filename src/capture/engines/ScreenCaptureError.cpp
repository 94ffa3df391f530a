#include "capture/engines/ScreenCaptureError.h"

namespace pal {

std::string ScreenCaptureError::description() const
{
    const auto withDetail = [&](std::string text) { return detail.empty() ? text + "." : text + ": " + detail; };
    switch (kind) {
    case Kind::contentUnavailable: return withDetail("Couldn't find out what the screen shows");
    case Kind::cancelled: return "The screen capture was cancelled.";
    case Kind::streamFailedToStart: return withDetail("The screen capture couldn't start");
    case Kind::sourceNoLongerAvailable: return withDetail("The display, window or area to record is no longer available");
    case Kind::unsupportedSource: return "An iPhone or iPad can't be recorded as a screen.";
    case Kind::writerPreparationFailed: return withDetail("The screen recording file couldn't be opened");
    case Kind::streamStopped: return withDetail("The screen capture stopped");
    case Kind::notAllowed: return "Sharing the screen was not allowed.";
    case Kind::captureUnavailable: return withDetail("This desktop offers no screen capture");
    case Kind::otherSourceShared: return withDetail("The desktop shared another source");
    }
    return detail;
}

} // namespace pal
