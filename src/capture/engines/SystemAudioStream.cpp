#include "capture/engines/SystemAudioStream.h"

namespace pal {

std::string SystemAudioStreamError::description() const
{
    std::string text;
    switch (kind) {
    case Kind::sourceNoLongerAvailable: text = "None of the chosen applications is running"; break;
    case Kind::failedToStart: text = "System audio couldn't be recorded"; break;
    case Kind::interrupted: text = "System audio recording was interrupted"; break;
    }
    return detail.empty() ? text + "." : text + ": " + detail;
}

} // namespace pal
