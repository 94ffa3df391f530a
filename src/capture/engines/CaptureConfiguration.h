#pragma once
// The description of one screen capture, handed from the coordinator to the screen capture session.

#include "capture/sources/CaptureSource.h"

#include <cstdint>
#include <set>
#include <string>
#include <variant>

namespace pal {

struct SystemAudioOff {
    bool operator==(const SystemAudioOff&) const = default;
};
struct SystemAudioAllApplications {
    bool operator==(const SystemAudioAllApplications&) const = default;
};
// Only the sound of these applications (their identities); order plays no part.
struct SystemAudioSelectedApplications {
    std::set<std::string> applicationIdentifiers;
    bool operator==(const SystemAudioSelectedApplications&) const = default;
};
using SystemAudioSelection = std::variant<SystemAudioOff, SystemAudioAllApplications, SystemAudioSelectedApplications>;

struct CaptureConfiguration {
    CaptureSource source;
    std::int64_t frameRate = 60;
    SystemAudioSelection systemAudioSelection = SystemAudioOff{};
    bool hidesDesktopIcons = false;
    bool operator==(const CaptureConfiguration&) const = default;
};

} // namespace pal
