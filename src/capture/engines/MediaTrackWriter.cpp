#include "capture/engines/MediaTrackWriter.h"

#include "platform/log/AppLog.h"
#include "capture/engines/SerialTaskQueue.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace pal {
namespace {

constexpr const char* reasonInvalid = "invalid sample";
constexpr const char* reasonOverflow = "pre-origin buffer overflow";
constexpr const char* reasonAppendFailed = "append failed";
constexpr const char* reasonNotReady = "input not ready";
constexpr const char* reasonUnavailable = "writer unavailable/failed";

MediaTrackWriter::BackendFactory defaultBackendFactory()
{
    return [](const std::filesystem::path& path, MediaTrackFileType fileType, MediaTrackMediaType mediaType,
              const MediaTrackOutputSettings& settings) {
        return openMediaTrackWriterBackend(path, fileType, mediaType, settings);
    };
}

MediaTrackWriterError::Kind errorKind(MediaTrackWriterBackendError::Kind kind)
{
    switch (kind) {
    case MediaTrackWriterBackendError::Kind::cannotCreateFile: return MediaTrackWriterError::Kind::fileCreationFailed;
    case MediaTrackWriterBackendError::Kind::cannotAddInput: return MediaTrackWriterError::Kind::cannotAddInput;
    case MediaTrackWriterBackendError::Kind::cannotStartWriting: return MediaTrackWriterError::Kind::cannotStartWriting;
    }
    return MediaTrackWriterError::Kind::cannotStartWriting;
}

} // namespace

std::string MediaTrackWriterError::description() const
{
    std::string text;
    switch (kind) {
    case Kind::fileCreationFailed: text = "The media file couldn't be created"; break;
    case Kind::cannotStartWriting: text = "The media file couldn't start writing"; break;
    case Kind::writingFailed: text = diskFull ? "The disk is full" : "The media file couldn't be completed"; break;
    case Kind::cannotAddInput: text = "The media track couldn't be added"; break;
    }
    return platformError && !platformError->empty() ? text + ": " + *platformError : text + ".";
}

struct MediaTrackWriter::State {
    MediaTrackOriginMode originMode;
    BackendFactory backendFactory;
    std::unique_ptr<MediaTrackWriterBackend> backend;
    bool hasStartedSession = false;
    std::optional<HostTime> origin;
    std::deque<MediaTrackWriterSample> pendingSamples;
    WriterStatistics stats;
    bool isClosed = false;
    std::shared_ptr<CaptureTimelineClock> timelineClock;
    std::function<void(HostTime)> onSessionStart;
    std::function<void(const MediaTrackWriterError&)> onWriteFailure;
    bool reportedWriteFailure = false;
    std::shared_ptr<std::atomic<std::int64_t>> endNs; // shared with the writer, which sets it from any thread

    static void reportDrop(std::int64_t count, const char* reason)
    {
        if (count == 1 || count % dropReportInterval == 0)
            AppLog::error(LogCategory::capture, "Writer dropped %{public}d sample(s) for %{public}s", {count, reason});
    }

    void logStatistics(const char* reason) const
    {
        const std::int64_t dropped = stats.invalidSamples + stats.preOriginSamples + stats.bufferOverflowSamples
            + stats.inputNotReadySamples + stats.appendFailureSamples;
        AppLog::info(LogCategory::capture,
                     "Writer %{public}s: received=%{public}d appended=%{public}d dropped=%{public}d invalid=%{public}d "
                     "preOrigin=%{public}d overflow=%{public}d backpressure=%{public}d appendFailure=%{public}d",
                     {reason, stats.receivedSamples, stats.appendedSamples, dropped, stats.invalidSamples,
                      stats.preOriginSamples, stats.bufferOverflowSamples, stats.inputNotReadySamples,
                      stats.appendFailureSamples});
    }

    void startSession(HostTime at)
    {
        if (hasStartedSession || !backend)
            return;
        backend->startSession(at.nanoseconds);
        hasStartedSession = true;
        if (onSessionStart)
            onSessionStart(at);
    }

    void process(MediaTrackWriterSample sample)
    {
        if (isClosed)
            return;
        ++stats.receivedSamples;
        if (!sample.isDataReady || !sample.presentationTimeNs) {
            reportDrop(++stats.invalidSamples, reasonInvalid);
            return;
        }
        if (*sample.presentationTimeNs > endNs->load())
            return; // after the recording's end, as if in a pause that never ends
        if (timelineClock) {
            const HostTime time{*sample.presentationTimeNs};
            const HostTime earliest{std::min(sample.earliestContentNs.value_or(time.nanoseconds), time.nanoseconds)};
            const std::optional<HostTime> mapped = timelineClock->mappedSpan(earliest, time);
            if (!mapped)
                return; // inside a pause
            const std::int64_t shift = (time - *mapped).nanoseconds;
            sample.presentationTimeNs = *sample.presentationTimeNs - shift;
            if (sample.decodeTimeNs)
                sample.decodeTimeNs = *sample.decodeTimeNs - shift;
        }
        const HostTime time{*sample.presentationTimeNs};

        if (originMode == MediaTrackOriginMode::externalOrigin) {
            if (!origin) {
                pendingSamples.push_back(std::move(sample));
                boundPendingSamples(time);
                return;
            }
            if (time < *origin) {
                ++stats.preOriginSamples;
                return;
            }
            startSession(*origin);
        } else {
            startSession(time);
        }
        write(sample);
    }

    void boundPendingSamples(HostTime newest)
    {
        while (!pendingSamples.empty()) {
            const std::int64_t oldest = *pendingSamples.front().presentationTimeNs;
            if (pendingSamples.size() > pendingSampleLimit || oldest < newest.nanoseconds - pendingAgeLimitNs) {
                pendingSamples.pop_front();
                ++stats.bufferOverflowSamples;
            } else {
                break;
            }
        }
        stats.pendingSampleCount = std::int64_t(pendingSamples.size());
        if (stats.bufferOverflowSamples >= 1)
            reportDrop(stats.bufferOverflowSamples, reasonOverflow);
    }

    void write(const MediaTrackWriterSample& sample)
    {
        if (backend && backend->status() == MediaTrackWriterBackendStatus::writing) {
            if (!backend->isReadyForMoreData()) {
                reportDrop(++stats.inputNotReadySamples, reasonNotReady);
            } else if (backend->append(sample)) {
                ++stats.appendedSamples;
            } else {
                reportDrop(++stats.appendFailureSamples, reasonAppendFailed);
            }
            return;
        }
        reportDrop(++stats.appendFailureSamples, reasonUnavailable);
        reportWriteFailure();
    }

    void reportWriteFailure()
    {
        if (reportedWriteFailure || !backend || backend->status() != MediaTrackWriterBackendStatus::failed)
            return;
        reportedWriteFailure = true;
        const std::string detail = backend->errorDescription();
        const MediaTrackWriterError error{MediaTrackWriterError::Kind::writingFailed,
                                          detail.empty() ? std::nullopt : std::optional(detail), backend->failedForLackOfSpace()};
        AppLog::error(LogCategory::capture, "Writer stopped taking samples: %{public}s", {error.description()});
        if (onWriteFailure)
            onWriteFailure(error);
    }

    void applyOrigin(HostTime newOrigin)
    {
        if (originMode != MediaTrackOriginMode::externalOrigin || origin)
            return;
        origin = newOrigin;
        std::deque<MediaTrackWriterSample> taken;
        taken.swap(pendingSamples);
        stats.pendingSampleCount = 0;
        for (const auto& sample : taken) {
            if (HostTime{*sample.presentationTimeNs} >= newOrigin) {
                startSession(newOrigin);
                write(sample);
            } else {
                ++stats.preOriginSamples;
            }
        }
    }

    void discardPending()
    {
        stats.pendingSampleCount = std::int64_t(pendingSamples.size());
        pendingSamples.clear();
    }

    std::expected<void, MediaTrackWriterError> finish(std::optional<HostTime> endTime)
    {
        if (!backend || isClosed)
            return {}; // nothing was opened, or it is already closed
        isClosed = true;
        discardPending();
        if (!hasStartedSession) {
            backend->cancel(); // removes the empty file
            logStatistics("finish-empty");
            return {};
        }
        const bool hadRefusedSample = stats.appendFailureSamples > 0;
        if (endTime)
            backend->endSession((timelineClock ? timelineClock->mappedEnd(*endTime) : *endTime).nanoseconds);
        backend->finish();
        logStatistics("finish");
        if (backend->status() == MediaTrackWriterBackendStatus::completed && !hadRefusedSample)
            return {};
        const std::string detail = backend->errorDescription();
        return std::unexpected(MediaTrackWriterError{MediaTrackWriterError::Kind::writingFailed,
                                                     detail.empty() ? std::nullopt : std::optional(detail),
                                                     backend->failedForLackOfSpace()});
    }

    void cancel()
    {
        if (isClosed)
            return;
        isClosed = true;
        discardPending();
        if (backend)
            backend->cancel();
        logStatistics("cancel");
    }
};

MediaTrackWriter::MediaTrackWriter(std::string label, MediaTrackOriginMode originMode, BackendFactory backendFactory)
    : m_originMode(originMode)
    , m_endNs(std::make_shared<std::atomic<std::int64_t>>(std::numeric_limits<std::int64_t>::max()))
    , m_state(std::make_shared<State>())
    , m_queue(std::make_unique<SerialTaskQueue>(std::move(label)))
{
    m_state->originMode = originMode;
    m_state->endNs = m_endNs;
    m_state->backendFactory = backendFactory ? std::move(backendFactory) : defaultBackendFactory();
}

MediaTrackWriter::~MediaTrackWriter()
{
    m_state.reset(); // queued samples now find the writer gone, unless a finish or cancel holds it
    m_queue.reset();
}

const std::string& MediaTrackWriter::label() const
{
    return m_queue->label();
}

std::expected<void, MediaTrackWriterError> MediaTrackWriter::prepare(const std::filesystem::path& outputPath,
                                                                     MediaTrackFileType fileType, MediaTrackMediaType mediaType,
                                                                     const MediaTrackOutputSettings& settings)
{
    std::expected<void, MediaTrackWriterError> result;
    m_queue->sync([&] {
        State& state = *m_state;
        auto opened = state.backendFactory(outputPath, fileType, mediaType, settings);
        if (!opened) {
            result = std::unexpected(MediaTrackWriterError{errorKind(opened.error().kind), opened.error().description()});
            return;
        }
        state.backend = std::move(*opened);
        state.hasStartedSession = false;
        state.origin.reset();
        state.pendingSamples.clear();
        state.isClosed = false;
        state.reportedWriteFailure = false;
        state.endNs->store(std::numeric_limits<std::int64_t>::max());
        state.stats = WriterStatistics{};
    });
    return result;
}

void MediaTrackWriter::setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock)
{
    m_queue->sync([&] { m_state->timelineClock = std::move(clock); });
}

void MediaTrackWriter::setOnSessionStart(std::function<void(HostTime)> callback)
{
    m_queue->sync([&] { m_state->onSessionStart = std::move(callback); });
}

void MediaTrackWriter::setOnWriteFailure(std::function<void(const MediaTrackWriterError&)> callback)
{
    m_queue->sync([&] { m_state->onWriteFailure = std::move(callback); });
}

void MediaTrackWriter::append(MediaTrackWriterSample sample)
{
    m_queue->async([weak = std::weak_ptr(m_state), sample = std::move(sample)]() mutable {
        if (const auto state = weak.lock())
            state->process(std::move(sample));
    });
}

void MediaTrackWriter::setEndTime(HostTime end)
{
    m_endNs->store(end.nanoseconds);
}

void MediaTrackWriter::setOrigin(HostTime origin)
{
    m_queue->async([weak = std::weak_ptr(m_state), origin] {
        if (const auto state = weak.lock())
            state->applyOrigin(origin);
    });
}

// Finishing and cancelling hold the state: a file asked to be completed is completed (with every
// sample queued before), even when the writer is released before the queue gets there.
void MediaTrackWriter::finish(FinishCompletion completion, std::optional<HostTime> endTime)
{
    m_queue->async([state = m_state, completion = std::move(completion), endTime] {
        auto result = state->finish(endTime);
        if (completion)
            completion(std::move(result));
    });
}

void MediaTrackWriter::cancel(std::function<void()> completion)
{
    m_queue->async([state = m_state, completion = std::move(completion)] {
        state->cancel();
        if (completion)
            completion();
    });
}

WriterStatistics MediaTrackWriter::statistics() const
{
    WriterStatistics stats;
    m_queue->sync([&] { stats = m_state->stats; });
    return stats;
}

} // namespace pal
