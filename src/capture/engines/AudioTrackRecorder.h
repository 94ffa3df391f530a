#pragma once
// Sound from one capture source into one AAC file, through a track writer that waits for the
// recording's origin: what the microphone and the system-audio captures have in common. The owner
// says how to open its source and how to name what went wrong.
//
// Threads: start, stop and cancel are called on the main thread (opening and closing the source run
// on the thread pool); the failure handler is called on the source's thread.

#include "capture/engines/CaptureInputs.h"
#include "capture/engines/MediaTrackWriter.h"
#include "platform/audio/AudioCaptureSource.h"

#include <QCoroTask>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pal {

class AudioTrackRecorder {
public:
    using SourceOpener = std::function<AudioCaptureResult()>;
    using ErrorNamer = std::function<CaptureInputError(const AudioCaptureError&)>;

    AudioTrackRecorder(std::string writerLabel, AudioCaptureFormat format);
    // Stops the source; the file keeps what was flushed.
    ~AudioTrackRecorder();
    AudioTrackRecorder(const AudioTrackRecorder&) = delete;
    AudioTrackRecorder& operator=(const AudioTrackRecorder&) = delete;

    // Called once when the source ends by itself. Set before start().
    void setOnFailure(std::function<void(const std::string& reason)> handler) { m_onFailure = std::move(handler); }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) { m_writer.setTimelineClock(std::move(clock)); }
    void setOrigin(HostTime origin) { m_writer.setOrigin(origin); }

    // Opens the source, prepares the file and starts the sound flowing into it; on success, the
    // description of what is recorded. A cancel() while this waits makes it fail.
    QCoro::Task<std::expected<std::string, CaptureInputError>> start(SourceOpener open, ErrorNamer nameError,
                                                                     std::filesystem::path outputPath);
    // Stops the source and completes the file, which ends at `end` (none: the time of this call):
    // sound heard after it, while the source is still being closed, is left out.
    QCoro::Task<std::expected<void, MediaTrackWriterError>> stop(std::optional<HostTime> end = std::nullopt);
    // Stops the source and abandons the file.
    QCoro::Task<void> cancel();

    const MediaTrackWriter& writer() const { return m_writer; }

private:
    QCoro::Task<void> stopSource();

    AudioCaptureFormat m_format;
    MediaTrackWriter m_writer;
    std::function<void(const std::string&)> m_onFailure;
    std::shared_ptr<AudioCaptureSource> m_source;
    std::uint64_t m_generation = 0; // moved on by cancel, so a start still waiting knows
    std::atomic<std::int64_t> m_endNs{std::numeric_limits<std::int64_t>::max()}; // read on the source's thread
    std::atomic<bool> m_sourceFailed = false; // its sound ended before the stop
};

} // namespace pal

namespace pal {

// Writes the message with the reason at error level in the audio category.
void logRuntimeError(std::string_view message, const std::string& reason);

// The operations the microphone and the system-audio captures share, over one recorder. The runtime
// failure is logged with the owner's message (one %{public}s for the reason) before the handler runs.
template <class Interface>
class AudioCaptureInput : public Interface {
public:
    using RuntimeErrorHandler = CaptureInputControl::RuntimeErrorHandler;

    AudioCaptureInput(std::string writerLabel, AudioCaptureFormat format, std::string_view runtimeErrorLog)
        : m_recorder(std::move(writerLabel), format)
    {
        m_recorder.setOnFailure([this, runtimeErrorLog](const std::string& reason) {
            logRuntimeError(runtimeErrorLog, reason);
            if (const auto handler = onRuntimeError())
                handler(CaptureInputError{reason});
        });
    }

    RuntimeErrorHandler onRuntimeError() const override
    {
        const std::scoped_lock guard(m_lock);
        return m_onRuntimeError;
    }
    void setOnRuntimeError(RuntimeErrorHandler handler) override
    {
        const std::scoped_lock guard(m_lock);
        m_onRuntimeError = std::move(handler);
    }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) override { m_recorder.setTimelineClock(std::move(clock)); }
    void setOrigin(HostTime origin) override { m_recorder.setOrigin(origin); }

    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end = std::nullopt) override
    {
        auto stopping = m_recorder.stop(end);
        const auto finished = co_await stopping;
        if (!finished)
            co_return std::unexpected(CaptureInputError{finished.error().description()});
        co_return std::expected<void, CaptureInputError>{};
    }
    QCoro::Task<void> cancel() override
    {
        auto cancelling = m_recorder.cancel();
        co_await cancelling;
    }

    const MediaTrackWriter& writer() const { return m_recorder.writer(); }

protected:
    // Opens with the owner's opener; errors named by the owner.
    QCoro::Task<std::expected<std::string, CaptureInputError>> startRecording(AudioTrackRecorder::SourceOpener open,
                                                                              AudioTrackRecorder::ErrorNamer nameError,
                                                                              std::filesystem::path outputPath)
    {
        auto starting = m_recorder.start(std::move(open), std::move(nameError), std::move(outputPath));
        co_return co_await starting;
    }

private:
    mutable std::mutex m_lock; // the handler, which the capture's thread reads
    RuntimeErrorHandler m_onRuntimeError;
    AudioTrackRecorder m_recorder; // last: stopped before the handler goes
};

} // namespace pal
