#include "capture/engines/ScreenCaptureSession.h"

#include "capture/engines/MediaTrackWriterFutures.h"
#include "capture/engines/ThreadPoolWork.h"
#include "platform/log/AppLog.h"

#include <QCoroFuture>
#include <QLoggingCategory>

#include <unistd.h>

#include <algorithm>
#include <type_traits>

namespace pal {
namespace {

// The time each picture was taken (CLOCK_MONOTONIC), for checking a movie against what was captured:
// off unless QT_LOGGING_RULES="app.pallastrome.capture.frames.debug=true" asks for it.
Q_LOGGING_CATEGORY(frameTimes, "app.pallastrome.capture.frames", QtInfoMsg)

// Wrapped: GCC 12's std::expected compares itself with anything its value converts from (here nullptr),
// which breaks inside a task of an expected holding a pointer.
struct OpenedStream {
    std::expected<std::unique_ptr<ScreenStream>, ScreenStreamError> result;
};

} // namespace

// What the capture threads reach: the coordinator's handlers and the system-audio writer once it runs.
struct ScreenCaptureSession::Handlers {
    std::mutex lock;
    UnexpectedStopHandler onUnexpectedStop;
    FirstFrameHandler onFirstFrame;
    std::shared_ptr<MediaTrackWriter> audioWriter;
    std::atomic<bool> audioEnded = false; // the system audio ended before the stop

    void reportUnexpectedStop(const std::string& description, bool diskFull = false)
    {
        AppLog::error(LogCategory::capture, "Stream stopped unexpectedly: %{public}s", {description});
        UnexpectedStopHandler handler;
        {
            const std::scoped_lock guard(lock);
            handler = onUnexpectedStop;
        }
        if (handler)
            handler(PrimaryVideoError{description, diskFull});
    }
};

ScreenCaptureSession::ScreenCaptureSession(CaptureConfiguration configuration, std::filesystem::path outputURL,
                                           std::shared_ptr<CaptureTimelineClock> timelineClock,
                                           ScreenCaptureEnvironment environment)
    : m_configuration(std::move(configuration))
    , m_outputURL(std::move(outputURL))
    , m_timelineClock(std::move(timelineClock))
    , m_environment(std::move(environment))
    , m_videoWriter(std::make_shared<MediaTrackWriter>(videoWriterLabel, MediaTrackOriginMode::selfOriginating,
                                                       m_environment.videoWriterBackend))
    , m_handlers(std::make_shared<Handlers>())
{
    if (m_timelineClock)
        m_videoWriter->setTimelineClock(m_timelineClock);
    // A movie that can't be written any more (a full disk) ends the recording: nothing after it
    // would be kept.
    m_videoWriter->setOnWriteFailure([weak = std::weak_ptr(m_handlers)](const MediaTrackWriterError& error) {
        if (const auto handlers = weak.lock())
            handlers->reportUnexpectedStop(error.description(), error.diskFull);
    });
    // The first written frame starts the system-audio file too, then tells the coordinator.
    m_videoWriter->setOnSessionStart([weak = std::weak_ptr(m_handlers)](HostTime firstFrame) {
        const auto handlers = weak.lock();
        if (!handlers)
            return;
        std::shared_ptr<MediaTrackWriter> audioWriter;
        FirstFrameHandler onFirstFrame;
        {
            const std::scoped_lock guard(handlers->lock);
            audioWriter = handlers->audioWriter;
            onFirstFrame = handlers->onFirstFrame;
        }
        if (audioWriter)
            audioWriter->setOrigin(firstFrame);
        if (onFirstFrame)
            onFirstFrame(firstFrame);
    });
}

ScreenCaptureSession::~ScreenCaptureSession()
{
    {
        const std::scoped_lock guard(m_handlers->lock);
        m_handlers->onUnexpectedStop = nullptr;
        m_handlers->onFirstFrame = nullptr;
        m_handlers->audioWriter = nullptr;
    }
    m_stream.reset(); // stops and joins
    m_environment.systemAudio.reset();
    m_desktopIconCover.reset();
}

PrimaryVideoSession::UnexpectedStopHandler ScreenCaptureSession::onUnexpectedStop() const
{
    const std::scoped_lock guard(m_handlers->lock);
    return m_handlers->onUnexpectedStop;
}

PrimaryVideoSession::FirstFrameHandler ScreenCaptureSession::onFirstFrame() const
{
    const std::scoped_lock guard(m_handlers->lock);
    return m_handlers->onFirstFrame;
}

void ScreenCaptureSession::setOnUnexpectedStop(UnexpectedStopHandler handler)
{
    const std::scoped_lock guard(m_handlers->lock);
    m_handlers->onUnexpectedStop = std::move(handler);
}

void ScreenCaptureSession::setOnFirstFrame(FirstFrameHandler handler)
{
    const std::scoped_lock guard(m_handlers->lock);
    m_handlers->onFirstFrame = std::move(handler);
}

std::optional<std::uint32_t> ScreenCaptureSession::desktopIconCoverWindow() const
{
    return m_desktopIconCover ? m_desktopIconCover->window() : std::nullopt;
}

std::optional<ScreenStreamStatistics> ScreenCaptureSession::streamStatistics() const
{
    if (m_stream)
        return m_stream->statistics();
    return m_finalStreamStatistics;
}

bool ScreenCaptureSession::cancellationRequested()
{
    const std::scoped_lock guard(m_lifecycleLock);
    return m_cancellationRequested;
}

QCoro::Task<std::expected<void, ScreenCaptureError>> ScreenCaptureSession::prepareVideoWriter()
{
    const auto settings = h264OutputSettings(m_outputSize->width, m_outputSize->height, m_configuration.frameRate);
    auto preparing = onThreadPool([writer = m_videoWriter, path = m_outputURL, settings] {
        return writer->prepare(path, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video, settings);
    });
    co_await preparing.done;
    const auto prepared = preparing.take();
    if (!prepared)
        co_return std::unexpected(
            ScreenCaptureError{ScreenCaptureError::Kind::writerPreparationFailed, prepared.error().description()});
    co_return std::expected<void, ScreenCaptureError>{};
}

// The X display: what it shows is read here, the source found in it, and its stream opened.
QCoro::Task<std::expected<void, ScreenCaptureError>> ScreenCaptureSession::openDisplayStream()
{
    using Kind = ScreenCaptureError::Kind;
    // What the display shows right now.
    const std::string display = m_environment.display;
    const double ratio = m_environment.devicePixelRatio;
    auto reading = onThreadPool([display, ratio] { return readScreenContent(display.empty() ? nullptr : display.c_str(), ratio); });
    co_await reading.done;
    auto content = reading.take();
    if (!content)
        co_return std::unexpected(ScreenCaptureError{Kind::contentUnavailable, content.error()});
    if (cancellationRequested()) {
        auto failing = failCancelled();
        co_return co_await failing;
    }

    auto resolved = resolveCaptureSource(m_configuration.source, *content);
    if (!resolved)
        co_return std::unexpected(resolved.error());
    // A rate that can't be recorded is refused before anything is put up or opened.
    if (m_configuration.frameRate <= 0 || m_configuration.frameRate > maximumFrameRate)
        co_return std::unexpected(ScreenCaptureError{
            Kind::streamFailedToStart, "The frame rate " + std::to_string(m_configuration.frameRate) + " can't be recorded."});
    m_outputSize = resolved->outputSize;
    std::vector<std::uint32_t> keptWindows;
    if (resolved->display) {
        auto covering = prepareDesktopIconCover(*resolved->display);
        if (const auto cover = co_await covering)
            keptWindows.push_back(*cover);
    }

    auto preparing = prepareVideoWriter();
    if (auto prepared = co_await preparing; !prepared)
        co_return std::unexpected(prepared.error());

    ScreenStreamConfiguration stream;
    stream.outputWidth = m_outputSize->width;
    stream.outputHeight = m_outputSize->height;
    stream.frameRate = int(m_configuration.frameRate);
    stream.picturesOnlyOnChange = m_environment.picturesOnlyOnChange;
    stream.display = m_environment.display;
    if (const auto* rect = std::get_if<PixelRect>(&resolved->target)) {
        stream.target = ScreenRegionTarget{*rect};
        stream.excludedProcessID = m_environment.ownProcessID.value_or(int(::getpid()));
        stream.keptWindows = keptWindows;
    } else {
        stream.target = ScreenWindowTarget{std::get<std::uint32_t>(resolved->target)};
    }
    auto opening = onThreadPool([stream] { return OpenedStream{openScreenStream(stream)}; });
    co_await opening.done;
    auto opened = opening.take();
    if (!opened.result) {
        const ScreenStreamError& error = opened.result.error();
        const bool gone = error.kind == ScreenStreamError::Kind::sourceGone;
        co_return std::unexpected(
            ScreenCaptureError{gone ? Kind::sourceNoLongerAvailable : Kind::streamFailedToStart, error.description});
    }
    m_stream = std::move(*opened.result);
    co_return std::expected<void, ScreenCaptureError>{};
}

// A desktop that grants the source itself (and may ask the user first) opens the stream.
QCoro::Task<std::expected<void, ScreenCaptureError>> ScreenCaptureSession::openGrantedStream()
{
    using Kind = ScreenCaptureError::Kind;
    if (m_configuration.frameRate <= 0 || m_configuration.frameRate > maximumFrameRate)
        co_return std::unexpected(ScreenCaptureError{
            Kind::streamFailedToStart, "The frame rate " + std::to_string(m_configuration.frameRate) + " can't be recorded."});
    if (m_configuration.hidesDesktopIcons)
        AppLog::info(LogCategory::capture, "This desktop can't have its icons covered; recording them as they are");
    auto opening = m_environment.streamSource->open(m_configuration);
    auto opened = co_await opening;
    if (!opened)
        co_return std::unexpected(opened.error());
    m_stream = std::move(opened->stream);
    m_outputSize = opened->outputSize;
    if (cancellationRequested()) {
        auto failing = failCancelled();
        co_return co_await failing;
    }
    auto preparing = prepareVideoWriter();
    if (auto prepared = co_await preparing; !prepared)
        co_return std::unexpected(prepared.error());
    co_return std::expected<void, ScreenCaptureError>{};
}

QCoro::Task<std::expected<void, ScreenCaptureError>> ScreenCaptureSession::start()
{
    using Kind = ScreenCaptureError::Kind;
    {
        const std::scoped_lock guard(m_lifecycleLock);
        m_cancellationRequested = false;
    }
    if (m_environment.streamSource) {
        auto opening = openGrantedStream();
        if (auto opened = co_await opening; !opened)
            co_return std::unexpected(opened.error());
    } else {
        auto opening = openDisplayStream();
        if (auto opened = co_await opening; !opened)
            co_return std::unexpected(opened.error());
    }

    auto settingUpAudio = setUpSystemAudio();
    co_await settingUpAudio;
    if (cancellationRequested()) {
        auto failing = failCancelled();
        co_return co_await failing;
    }

    auto onFrame = [writer = m_videoWriter, traced = frameTimes().isDebugEnabled()](ScreenStreamFrame frame) {
        if (traced)
            qCDebug(frameTimes).noquote() << "Screen frame taken at" << frame.timestampNs << "ns, asked for at"
                                          << frame.requestedNs << "ns";
        writer->append(
            MediaTrackWriterSample{frame.timestampNs, frame.timestampNs, true, std::move(frame.picture), frame.requestedNs});
    };
    auto onStop = [weak = std::weak_ptr(m_handlers)](const ScreenStreamError& error) {
        if (const auto handlers = weak.lock())
            handlers->reportUnexpectedStop(ScreenCaptureError{Kind::streamStopped, error.description}.description());
    };
    if (auto started = m_stream->start(std::move(onFrame), std::move(onStop)); !started)
        co_return std::unexpected(ScreenCaptureError{Kind::streamFailedToStart, started.error().description});
    if (cancellationRequested()) {
        auto failing = failCancelled();
        co_return co_await failing;
    }

    AppLog::info(LogCategory::capture, "Screen capture started (%ldx%ld @ %ldfps, systemAudio: %{bool}d)",
                 {m_outputSize->width, m_outputSize->height, m_configuration.frameRate,
                  m_audioWriter ? "true" : "false"});
    co_return std::expected<void, ScreenCaptureError>{};
}

// A start overtaken by cancel(): what it made after the cancel went is released here.
QCoro::Task<std::expected<void, ScreenCaptureError>> ScreenCaptureSession::failCancelled()
{
    auto stoppingAudio = stopSystemAudio();
    co_await stoppingAudio;
    auto releasing = release();
    co_await releasing;
    co_return std::unexpected(ScreenCaptureError{ScreenCaptureError::Kind::cancelled, {}});
}

QCoro::Task<std::optional<std::uint32_t>> ScreenCaptureSession::prepareDesktopIconCover(const MonitorSnapshot& display)
{
    if (!m_configuration.hidesDesktopIcons)
        co_return std::nullopt;
    auto capturing = captureWallpaperSnapshot(display);
    auto image = co_await capturing;
    if (!image) {
        AppLog::error(LogCategory::capture, "Couldn't snapshot the wallpaper; recording with desktop icons visible");
        co_return std::nullopt;
    }
    m_desktopIconCover.emplace();
    m_desktopIconCover->show(std::move(*image));
    co_return m_desktopIconCover->window();
}

QCoro::Task<std::optional<X11WallpaperSnapshot>> ScreenCaptureSession::captureWallpaperSnapshot(const MonitorSnapshot& display)
{
    auto taking = onThreadPool([rect = display.bounds, name = m_environment.display] {
        return X11WallpaperSnapshot::take(rect, name.empty() ? nullptr : name.c_str());
    });
    co_await taking.done;
    auto snapshot = taking.take();
    if (!snapshot) {
        AppLog::error(LogCategory::capture, "Wallpaper snapshot failed: %{public}s", {snapshot.error()});
        co_return std::nullopt;
    }
    co_return std::move(*snapshot);
}

QCoro::Task<> ScreenCaptureSession::setUpSystemAudio()
{
    if (std::holds_alternative<SystemAudioOff>(m_configuration.systemAudioSelection))
        co_return;
    auto writer = std::make_shared<MediaTrackWriter>(audioWriterLabel, MediaTrackOriginMode::externalOrigin);
    if (m_timelineClock)
        writer->setTimelineClock(m_timelineClock);
    const std::filesystem::path file = m_outputURL.parent_path() / systemAudioFileName;
    const auto settings = aacOutputSettings(SystemAudioStream::channelCount, SystemAudioStream::sampleRate);
    auto preparing = onThreadPool([writer, file, settings] {
        return writer->prepare(file, MediaTrackFileType::m4a, MediaTrackMediaType::audio, settings);
    });
    co_await preparing.done;
    const auto prepared = preparing.take();
    if (!prepared) {
        dropSystemAudio(prepared.error().description());
        co_return;
    }
    if (!m_environment.systemAudio) {
        auto cancelling = cancelWriter(*writer);
        co_await cancelling;
        dropSystemAudio("No source of system audio is available on this desktop.");
        co_return;
    }
    auto onSample = [weak = std::weak_ptr(m_handlers)](MediaTrackWriterSample sample) {
        const auto handlers = weak.lock();
        if (!handlers)
            return;
        std::shared_ptr<MediaTrackWriter> audioWriter;
        {
            const std::scoped_lock guard(handlers->lock);
            audioWriter = handlers->audioWriter;
        }
        // Sound that arrives before the writer is installed is dropped.
        if (audioWriter)
            audioWriter->append(std::move(sample));
    };
    auto onStop = [weak = std::weak_ptr(m_handlers)](const SystemAudioStreamError& error) {
        if (const auto handlers = weak.lock()) {
            handlers->audioEnded = true;
            handlers->reportUnexpectedStop(error.description());
        }
    };
    auto starting = m_environment.systemAudio->start(m_configuration.systemAudioSelection, std::move(onSample), std::move(onStop));
    const auto started = co_await starting;
    if (!started) {
        auto cancelling = cancelWriter(*writer);
        co_await cancelling;
        dropSystemAudio(started.error().description());
        co_return;
    }
    m_systemAudioRunning = true;
    m_audioWriter = writer;
    const std::scoped_lock guard(m_handlers->lock);
    m_handlers->audioWriter = writer;
}

void ScreenCaptureSession::dropSystemAudio(const std::string& reason)
{
    AppLog::error(LogCategory::audio, "System audio capture unavailable, continuing without it: %{public}s", {reason});
}

QCoro::Task<> ScreenCaptureSession::stopSystemAudio()
{
    if (!m_systemAudioRunning || !m_environment.systemAudio)
        co_return;
    m_systemAudioRunning = false;
    auto stopping = m_environment.systemAudio->stop();
    co_await stopping;
}

QCoro::Task<> ScreenCaptureSession::stopStream()
{
    if (!m_stream)
        co_return;
    // Joining the capture thread waits for the picture being taken; not on the main thread.
    auto stream = std::shared_ptr<ScreenStream>(std::move(m_stream));
    auto stopping = onThreadPool([stream] {
        stream->stop();
        return true;
    });
    co_await stopping.done;
    m_finalStreamStatistics = stream->statistics();
    AppLog::info(LogCategory::capture,
                 "Stream statistics: deadlines=%{public}d delivered=%{public}d late=%{public}d unchanged=%{public}d "
                 "longestWaitNs=%{public}d",
                 {m_finalStreamStatistics->deadlines, m_finalStreamStatistics->framesDelivered,
                  m_finalStreamStatistics->lateSkipped, m_finalStreamStatistics->unchangedSkipped,
                  m_finalStreamStatistics->longestWaitNs});
}

void ScreenCaptureSession::removeDesktopIconCover()
{
    if (!m_desktopIconCover)
        return;
    m_desktopIconCover->remove();
    m_desktopIconCover.reset();
}

QCoro::Task<> ScreenCaptureSession::release()
{
    auto stopping = stopStream();
    co_await stopping;
    removeDesktopIconCover();
    auto cancellingVideo = cancelWriter(*m_videoWriter);
    co_await cancellingVideo;
    if (m_audioWriter) {
        auto cancellingAudio = cancelWriter(*m_audioWriter);
        co_await cancellingAudio;
    }
}

QCoro::Task<PrimaryVideoStopResult> ScreenCaptureSession::stop()
{
    // Every file of the recording ends at this moment (or where a clock paused for the stop says the
    // recording stopped): pictures taken later are left out, the movie's last picture lasts until
    // then and the sound is cut or filled to it.
    const HostTime end = m_timelineClock ? m_timelineClock->now() : monotonicNow();
    m_videoWriter->setEndTime(end);
    if (m_audioWriter)
        m_audioWriter->setEndTime(end);
    auto stoppingStream = stopStream();
    co_await stoppingStream;
    // The sound server hands sound over a little after it was heard: stopped after the pictures, the
    // sound reaches as far as they do.
    auto stoppingAudio = stopSystemAudio();
    co_await stoppingAudio;
    removeDesktopIconCover();

    PrimaryVideoStopResult result;
    const WriterStatistics pictures = m_videoWriter->statistics();
    result.droppedPictures = pictures.inputNotReadySamples;
    if (result.droppedPictures > 0)
        AppLog::error(LogCategory::capture, "The screen recording left out %{public}d of %{public}d pictures: the encoder fell behind",
                      {result.droppedPictures, pictures.receivedSamples});
    auto finishingVideo = finishWriter(*m_videoWriter, end);
    if (const auto video = co_await finishingVideo; !video) {
        AppLog::error(LogCategory::capture, "Failed to finalize screen recording: %{public}s", {video.error().description()});
        result.screenMovieError = PrimaryVideoError{video.error().description(), video.error().diskFull};
    } else {
        AppLog::info(LogCategory::capture, "Screen capture finalized at %s", {m_outputURL});
    }
    if (m_audioWriter) {
        // Sound that broke off ends where it did; nothing is made up after it.
        auto finishingAudio = finishWriter(*m_audioWriter, m_handlers->audioEnded ? std::nullopt : std::optional(end));
        if (const auto audio = co_await finishingAudio; !audio) {
            AppLog::error(LogCategory::audio, "Failed to finalize system audio recording: %{public}s",
                          {audio.error().description()});
            result.systemAudioError = PrimaryVideoError{audio.error().description(), audio.error().diskFull};
        }
    }
    co_return result;
}

QCoro::Task<> ScreenCaptureSession::cancel()
{
    if (m_environment.streamSource)
        m_environment.streamSource->cancelPending();
    auto stoppingAudio = stopSystemAudio();
    co_await stoppingAudio;
    {
        const std::scoped_lock guard(m_lifecycleLock);
        m_cancellationRequested = true;
    }
    auto releasing = release();
    co_await releasing;
}

} // namespace pal
