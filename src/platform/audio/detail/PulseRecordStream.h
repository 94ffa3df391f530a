#pragma once
// One recording stream on the sound server, read as float frames stamped with the time they were
// heard. Every call is made with the connection's lock held (or on its event thread); the handlers
// run on the event thread.

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/CaptureSampleClock.h"
#include "platform/audio/detail/PulseConnection.h"

#include <pulse/stream.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal::pulse {

class PulseRecordStream {
public:
    struct Handlers {
        std::function<void(std::int64_t timeNs, std::span<const float> interleaved)> onFrames;
        // The server ended the stream (its device went away, its playback stream moved or ended).
        std::function<void(const std::string& reason)> onEnded;
    };

    struct Options {
        std::string streamName;
        std::string device;                         // the source's server name; empty: the server's choice
        std::optional<std::uint32_t> monitoredInput; // hear only this playback stream (device is its sink's monitor)
        bool startCorked = false;
    };

    // Starts connecting; readiness and failure arrive through state() and the handlers.
    static std::expected<std::unique_ptr<PulseRecordStream>, std::string> connect(PulseConnection& connection, const Options& options,
                                                                                AudioCaptureFormat format, Handlers handlers);
    // Disconnects without calling any handler.
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    pa_stream_state_t state() const { return pa_stream_get_state(m_stream); }
    void uncork();

private:
    PulseRecordStream(PulseConnection& connection, AudioCaptureFormat format, Handlers handlers);
    void readAvailable();
    void firstTimingArrived();
    std::int64_t measuredTimeOfNextFrame() const;

    PulseConnection& m_connection;
    AudioCaptureFormat m_format;
    Handlers m_handlers;
    pa_stream* m_stream = nullptr;
    CaptureSampleClock m_clock;
    bool m_ended = false;
    // The server's timing from before the first sound arrived can be far off (a monitor hears nothing
    // while its sink plays out what it rendered ahead, yet the old timing counts that time as heard),
    // so the first sound waits here for timing asked once it came.
    bool m_timed = false;
    pa_operation* m_timingRequest = nullptr;
    std::vector<float> m_untimed;
};

// CLOCK_MONOTONIC now, in nanoseconds: the clock of every captured frame.
std::int64_t monotonicNanoseconds();

} // namespace pal::pulse
