#pragma once
// The sound of other applications while the screen is recorded: of all of them (this program's own
// sound left out), or only of chosen ones. The screen capture session owns the system-audio file
// ("system-audio.m4a", AAC, 2 channels, 48 kHz) and its writer, which starts the file at the first
// video frame; a stream only delivers the sound.
//
// Threads: start and stop are called from the main thread. Sound goes to the sample handler from the
// stream's own thread(s), one chunk at a time in time order; an ending of its own is told through the
// stop handler. Neither handler is called once stop() has completed.

#include "capture/engines/CaptureConfiguration.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <QCoroTask>

#include <expected>
#include <functional>
#include <string>

namespace pal {

struct SystemAudioStreamError {
    enum class Kind {
        sourceNoLongerAvailable, // none of the chosen applications is running
        failedToStart,
        interrupted,             // the sound server went away during the recording
    };
    Kind kind = Kind::failedToStart;
    std::string detail;

    std::string description() const;
    bool operator==(const SystemAudioStreamError&) const = default;
};

class SystemAudioStream {
public:
    static constexpr int sampleRate = 48'000;
    static constexpr int channelCount = 2;

    // Each sample carries a MediaTrackWriterAudioChunk of channelCount interleaved float channels at
    // sampleRate, stamped with the CLOCK_MONOTONIC time (nanoseconds) of its first frame.
    using SampleHandler = std::function<void(MediaTrackWriterSample)>;
    using StopHandler = std::function<void(const SystemAudioStreamError&)>;

    // Stops if still running.
    virtual ~SystemAudioStream() = default;

    // Starts delivering the chosen sound (allApplications or selectedApplications, never off) and
    // completes once sound flows, or with the reason it can't.
    virtual QCoro::Task<std::expected<void, SystemAudioStreamError>> start(SystemAudioSelection selection,
                                                                           SampleHandler onSample, StopHandler onStop) = 0;
    // Stops delivering; completes when no handler runs any more. Never fails.
    virtual QCoro::Task<> stop() = 0;
};

} // namespace pal
