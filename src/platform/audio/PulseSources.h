#pragma once
// The sound server's recording sources, asked once over a short-lived connection: what the
// microphone list and the microphone permission probe are built from.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct PulseSourceInfo {
    std::string name; // the server's identifier of the source
    std::string description; // the name people see
    bool isMonitor = false; // records what a sink plays, not a microphone
    bool operator==(const PulseSourceInfo&) const = default;
};

struct PulseSourceList {
    std::string defaultSourceName;
    std::vector<PulseSourceInfo> sources; // in the server's order
};

// Fails with a readable reason when no server answers within the timeout.
std::expected<PulseSourceList, std::string> queryPulseSources(std::chrono::milliseconds timeout = std::chrono::seconds(2));

// A program playing through the sound server now, as its playback stream describes it.
struct PulseAudioClient {
    std::string binary;         // the executable's name, empty when the stream doesn't say
    std::string name;           // the name the program gives itself, may be empty
    std::optional<long long> processID;
    bool operator==(const PulseAudioClient&) const = default;
};

// Calls onChange, on a thread of its own, whenever the server adds or removes a recording source
// (a microphone plugged in or out), until destroyed. Does nothing when no server answers.
class PulseSourceWatch {
public:
    explicit PulseSourceWatch(std::function<void()> onChange);
    ~PulseSourceWatch();
    PulseSourceWatch(const PulseSourceWatch&) = delete;
    PulseSourceWatch& operator=(const PulseSourceWatch&) = delete;
    // Whether the subscription reached the server.
    bool isWatching() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// One entry per playback stream, in the server's order; fails as queryPulseSources does.
std::expected<std::vector<PulseAudioClient>, std::string> queryPulsePlayingClients(
    std::chrono::milliseconds timeout = std::chrono::seconds(2));

} // namespace pal

namespace pal {

// A sound server that answers and has at least one source that is a real input (not a monitor).
std::expected<void, std::string> probeMicrophone();

} // namespace pal
