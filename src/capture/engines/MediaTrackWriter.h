#pragma once
// One recorded media file with one track (screen.mov, camera.mov, microphone.m4a, system-audio.m4a).
// Samples arrive from capture callbacks; the writer moves them back by the recording's paused time,
// decides where the file's timeline starts, drops what cannot be written (counting each drop by its
// cause) and finishes or abandons the file at the end.
//
// Threads: every field lives on the writer's own serial queue. append(), setOrigin(), finish() and
// cancel() return at once and do their work there, in call order; prepare(), setTimelineClock() and
// setOnSessionStart() run on it synchronously. Completions and onSessionStart are called on the queue.

#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/HostTime.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pal {

class SerialTaskQueue;

enum class MediaTrackOriginMode {
    selfOriginating, // the first sample starts the file's timeline (the screen movie)
    externalOrigin,  // samples wait for setOrigin(); the file starts there (sound, camera)
};

struct WriterStatistics {
    std::int64_t receivedSamples = 0;
    std::int64_t appendedSamples = 0;
    std::int64_t invalidSamples = 0;
    std::int64_t preOriginSamples = 0;
    std::int64_t bufferOverflowSamples = 0;
    std::int64_t inputNotReadySamples = 0;
    std::int64_t appendFailureSamples = 0;
    std::int64_t pendingSampleCount = 0;
    bool operator==(const WriterStatistics&) const = default;
};

struct MediaTrackWriterError {
    enum class Kind {
        fileCreationFailed, // the file itself could not be made (an existing file is never replaced)
        cannotStartWriting,
        writingFailed,
        cannotAddInput,
    };
    Kind kind = Kind::writingFailed;
    std::optional<std::string> platformError;
    bool diskFull = false; // the disk or the user's quota ran out of room
    std::string description() const;
    bool operator==(const MediaTrackWriterError&) const = default;
};

class MediaTrackWriter {
public:
    using BackendFactory = std::function<MediaTrackWriterBackendResult(
        const std::filesystem::path&, MediaTrackFileType, MediaTrackMediaType, const MediaTrackOutputSettings&)>;
    using FinishCompletion = std::function<void(std::expected<void, MediaTrackWriterError>)>;

    // Samples held before the origin: at most this many, and none older than the newest by more than
    // the age limit, so a late origin cannot make memory grow.
    static constexpr std::size_t pendingSampleLimit = 512;
    static constexpr std::int64_t pendingAgeLimitNs = 2'000'000'000;
    // A steady stream of drops logs the first one and then every this-many-th.
    static constexpr std::int64_t dropReportInterval = 120;

    MediaTrackWriter(std::string label, MediaTrackOriginMode originMode, BackendFactory backendFactory = {});
    // Safe from any thread, a completion of this writer included. Samples and origins not yet handled
    // are dropped, but a finish() or cancel() already asked for still runs to its end and reports what
    // really happened to the file.
    ~MediaTrackWriter();
    MediaTrackWriter(const MediaTrackWriter&) = delete;
    MediaTrackWriter& operator=(const MediaTrackWriter&) = delete;

    const std::string& label() const;
    MediaTrackOriginMode originMode() const { return m_originMode; }

    std::expected<void, MediaTrackWriterError> prepare(const std::filesystem::path& outputPath, MediaTrackFileType fileType,
                                                       MediaTrackMediaType mediaType, const MediaTrackOutputSettings& settings);
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock);
    void setOnSessionStart(std::function<void(HostTime)> callback);
    // Told once, on the writer's queue, when the file stops taking samples during the recording (the
    // disk filled up): what follows is dropped, so the owner can end the recording.
    void setOnWriteFailure(std::function<void(const MediaTrackWriterError&)> callback);

    void append(MediaTrackWriterSample sample);
    // The recording has ended at this host time: samples of later times are left out from now on,
    // whatever is still on its way. Safe from any thread.
    void setEndTime(HostTime end);
    void setOrigin(HostTime origin);
    // With an end time (a host time, moved by the clock like a sample's), the file ends exactly there.
    void finish(FinishCompletion completion, std::optional<HostTime> endTime = std::nullopt);
    void cancel(std::function<void()> completion);

    // The counters as they stand after everything queued so far.
    WriterStatistics statistics() const;

private:
    struct State;
    MediaTrackOriginMode m_originMode;
    std::shared_ptr<std::atomic<std::int64_t>> m_endNs;
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialTaskQueue> m_queue;
};

} // namespace pal
