#pragma once
// The microphones to choose from. A microphone is a sound-server source that is not a monitor (a
// monitor records what the speakers play).

#include <string>
#include <vector>

namespace pal {

struct PulseSourceInfo;

struct MicrophoneDevice {
    std::string id;   // the source's server name
    std::string name; // its description
    bool operator==(const MicrophoneDevice&) const = default;
};

namespace MicrophoneDeviceProvider {

// The microphones the sound server offers now, by name (case-insensitive, in the user's locale;
// equal names keep the server's order). Empty when no server answers.
std::vector<MicrophoneDevice> availableDevices();
// The same from a listing already made.
std::vector<MicrophoneDevice> devices(const std::vector<PulseSourceInfo>& sources);

} // namespace MicrophoneDeviceProvider

} // namespace pal
