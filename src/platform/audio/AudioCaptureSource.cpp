#include "platform/audio/AudioCaptureSource.h"

namespace pal {

std::string AudioCaptureError::description() const
{
    std::string text;
    switch (kind) {
    case Kind::serverUnavailable: text = "The sound server isn't running"; break;
    case Kind::noDefaultDevice: text = "No microphone is set as the default input"; break;
    case Kind::deviceUnavailable: text = "That microphone isn't connected"; break;
    case Kind::noMatchingApplication: text = "None of the chosen applications is running"; break;
    case Kind::streamRefused: text = "The sound server refused to record"; break;
    }
    return detail.empty() ? text + "." : text + ": " + detail;
}

} // namespace pal
