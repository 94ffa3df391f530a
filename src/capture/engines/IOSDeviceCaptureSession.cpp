#include "capture/engines/IOSDeviceCaptureSession.h"

#include "platform/log/AppLog.h"

#include <QCoroFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {

using State = IOSDeviceCaptureSession::MovieRecordingState;
using StartResult = std::expected<HostTime, IOSDeviceCaptureError>;

// Everything the device's events touch; they may come on any thread, and after the session is gone.
struct IOSDeviceCaptureSession::Shared {
    std::unique_ptr<IOSScreenCaptureDevice> device;
    HostTimeSource clock;
    std::atomic<bool> isStoppingIntentionally = false;
    bool sessionRunning = false; // main thread

    mutable std::mutex lock; // guards the fields below; never held while calling out
    State movieState = State::idle;
    bool stopRequested = false;
    std::optional<HostTime> recordingStartTime;
    std::vector<std::shared_ptr<QPromise<StartResult>>> startWaiters;
    std::vector<std::shared_ptr<QPromise<void>>> finishWaiters;
    std::optional<std::string> recordingFinishError;
    UnexpectedStopHandler onUnexpectedStop;
    FirstFrameHandler onFirstFrame;

    UnexpectedStopHandler unexpectedStopHandler() const
    {
        std::scoped_lock guard(lock);
        return onUnexpectedStop;
    }

    void recordingStarted()
    {
        const HostTime t = clock();
        std::vector<std::shared_ptr<QPromise<StartResult>>> waiters;
        bool stopNow = false;
        FirstFrameHandler firstFrame;
        {
            std::scoped_lock guard(lock);
            recordingStartTime = t;
            waiters.swap(startWaiters);
            stopNow = stopRequested;
            movieState = stopNow ? State::finishing : State::recording;
            firstFrame = onFirstFrame;
        }
        if (firstFrame)
            firstFrame(t);
        for (auto& waiter : waiters) {
            waiter->addResult(StartResult(t));
            waiter->finish();
        }
        if (stopNow)
            device->stopRecording();
    }

    void recordingFinished(std::optional<std::string> error, bool complete)
    {
        const std::optional<std::string> finishError = complete ? std::nullopt : error;
        if (error && !isStoppingIntentionally) {
            AppLog::error(LogCategory::iosDevice, "iOS device recording stopped unexpectedly: %{public}s", {*error});
            if (const auto handler = unexpectedStopHandler())
                handler(PrimaryVideoError{*error});
        }
        std::vector<std::shared_ptr<QPromise<StartResult>>> starts;
        std::vector<std::shared_ptr<QPromise<void>>> finishes;
        {
            std::scoped_lock guard(lock);
            recordingFinishError = finishError;
            movieState = State::finished;
            starts.swap(startWaiters);
            finishes.swap(finishWaiters);
        }
        for (auto& waiter : starts) {
            waiter->addResult(StartResult(std::unexpected(IOSDeviceCaptureError::recordingDidNotStart)));
            waiter->finish();
        }
        for (auto& waiter : finishes)
            waiter->finish();
    }

    void runtimeError(std::optional<std::string> error)
    {
        AppLog::error(LogCategory::iosDevice, "iOS device session runtime error: %{public}s",
                      {error ? "Optional(" + *error + ")" : std::string("nil")});
        if (const auto handler = unexpectedStopHandler())
            handler(PrimaryVideoError{error ? *error : std::string(description(IOSDeviceCaptureError::deviceDisconnected))});
    }

    void disconnected()
    {
        AppLog::error(LogCategory::iosDevice, "iOS device disconnected during recording");
        if (const auto handler = unexpectedStopHandler())
            handler(PrimaryVideoError{std::string(description(IOSDeviceCaptureError::deviceDisconnected))});
    }

    // Completes with the start time, or fails as the recording state says.
    QFuture<StartResult> waitForRecordingStart()
    {
        auto promise = std::make_shared<QPromise<StartResult>>();
        auto future = promise->future();
        promise->start();
        std::scoped_lock guard(lock);
        switch (movieState) {
        case State::idle:
        case State::preparing:
        case State::starting: startWaiters.push_back(promise); break;
        case State::recording:
        case State::finishing:
            promise->addResult(StartResult(recordingStartTime.value_or(clock())));
            promise->finish();
            break;
        case State::finished:
            promise->addResult(StartResult(std::unexpected(IOSDeviceCaptureError::recordingDidNotStart)));
            promise->finish();
            break;
        }
        return future;
    }

    QFuture<void> requestMovieStopAndWaitForFinish()
    {
        std::vector<std::shared_ptr<QPromise<StartResult>>> cancelledStarts;
        bool stopMovie = false;
        auto promise = std::make_shared<QPromise<void>>();
        auto future = promise->future();
        promise->start();
        {
            std::scoped_lock guard(lock);
            stopRequested = true;
            if (movieState == State::idle || movieState == State::preparing) {
                movieState = State::finished;
                cancelledStarts.swap(startWaiters);
            } else if (movieState == State::recording) {
                movieState = State::finishing;
                stopMovie = true;
            }
            if (movieState == State::finished)
                promise->finish();
            else
                finishWaiters.push_back(promise);
        }
        for (auto& waiter : cancelledStarts) {
            waiter->addResult(StartResult(std::unexpected(IOSDeviceCaptureError::cancelled)));
            waiter->finish();
        }
        if (stopMovie)
            device->stopRecording();
        return future;
    }
};

namespace {

// Kept out of the coroutines: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<void> runOnPool(std::function<void()> work)
{
    return QtConcurrent::run(std::move(work));
}

} // namespace

IOSDeviceCaptureSession::IOSDeviceCaptureSession(std::unique_ptr<IOSScreenCaptureDevice> device, HostTimeSource clock)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->device = std::move(device);
    m_shared->clock = std::move(clock);
}

IOSDeviceCaptureSession::~IOSDeviceCaptureSession() = default;

IOSDeviceCaptureSession::MovieRecordingState IOSDeviceCaptureSession::movieState() const
{
    std::scoped_lock guard(m_shared->lock);
    return m_shared->movieState;
}

PrimaryVideoSession::UnexpectedStopHandler IOSDeviceCaptureSession::onUnexpectedStop() const
{
    return m_shared->unexpectedStopHandler();
}

void IOSDeviceCaptureSession::setOnUnexpectedStop(UnexpectedStopHandler handler)
{
    std::scoped_lock guard(m_shared->lock);
    m_shared->onUnexpectedStop = std::move(handler);
}

PrimaryVideoSession::FirstFrameHandler IOSDeviceCaptureSession::onFirstFrame() const
{
    std::scoped_lock guard(m_shared->lock);
    return m_shared->onFirstFrame;
}

void IOSDeviceCaptureSession::setOnFirstFrame(FirstFrameHandler handler)
{
    std::scoped_lock guard(m_shared->lock);
    m_shared->onFirstFrame = std::move(handler);
}

QCoro::Task<std::expected<void, IOSDeviceCaptureError>> IOSDeviceCaptureSession::start(std::string deviceID,
                                                                                       std::filesystem::path movie)
{
    auto shared = m_shared;
    {
        std::scoped_lock guard(shared->lock);
        shared->recordingFinishError.reset();
        shared->stopRequested = false;
        shared->recordingStartTime.reset();
        shared->movieState = State::preparing;
    }
    shared->isStoppingIntentionally = false;

    const auto name = shared->device->deviceName(deviceID);
    if (!name)
        co_return std::unexpected(IOSDeviceCaptureError::noDeviceConnected);
    if (!shared->device->selectMuxedFormat(deviceID))
        co_return std::unexpected(IOSDeviceCaptureError::screenMirroringUnavailable);
    std::weak_ptr<Shared> weak = shared;
    IOSScreenCaptureDevice::Events events;
    events.recordingStarted = [weak] {
        if (auto s = weak.lock())
            s->recordingStarted();
    };
    events.recordingFinished = [weak](std::optional<std::string> error, bool complete) {
        if (auto s = weak.lock())
            s->recordingFinished(std::move(error), complete);
    };
    events.runtimeError = [weak](std::optional<std::string> error) {
        if (auto s = weak.lock())
            s->runtimeError(std::move(error));
    };
    events.disconnected = [weak] {
        if (auto s = weak.lock())
            s->disconnected();
    };
    if (auto configured = shared->device->configure(deviceID, std::move(events)); !configured)
        co_return std::unexpected(configured.error());

    shared->sessionRunning = true;
    QFuture<void> starting = runOnPool([device = shared->device.get()] { device->startRunning(); });
    co_await starting;

    bool overtaken = false;
    {
        std::scoped_lock guard(shared->lock);
        overtaken = shared->movieState != State::preparing || shared->stopRequested;
        if (!overtaken)
            shared->movieState = State::starting;
    }
    if (overtaken) {
        QFuture<void> stopping = runOnPool([device = shared->device.get()] {
            if (device->isRunning())
                device->stopRunning();
        });
        co_await stopping;
        shared->sessionRunning = false;
        co_return std::unexpected(IOSDeviceCaptureError::cancelled);
    }
    shared->device->startRecording(movie);

    QFuture<StartResult> waiting = shared->waitForRecordingStart();
    const StartResult started = co_await waiting;
    if (!started)
        co_return std::unexpected(started.error());
    AppLog::info(LogCategory::iosDevice, "iOS device capture started (%{public}s)", {*name});
    co_return std::expected<void, IOSDeviceCaptureError>{};
}

QCoro::Task<> IOSDeviceCaptureSession::endCapture()
{
    auto shared = m_shared;
    shared->isStoppingIntentionally = true;
    QFuture<void> finishing = shared->requestMovieStopAndWaitForFinish();
    co_await finishing;
    if (shared->sessionRunning) {
        QFuture<void> stopping = runOnPool([device = shared->device.get()] {
            if (device->isRunning())
                device->stopRunning();
        });
        co_await stopping;
        shared->sessionRunning = false;
    }
}

QCoro::Task<PrimaryVideoStopResult> IOSDeviceCaptureSession::stop()
{
    co_await endCapture();
    PrimaryVideoStopResult result;
    {
        std::scoped_lock guard(m_shared->lock);
        if (m_shared->recordingFinishError)
            result.screenMovieError = PrimaryVideoError{*m_shared->recordingFinishError};
    }
    co_return result;
}

QCoro::Task<> IOSDeviceCaptureSession::cancel()
{
    co_await endCapture();
}

void IOSDeviceCaptureSession::pauseRecording()
{
    if (m_shared->device->isRecording())
        m_shared->device->pauseRecording();
}

void IOSDeviceCaptureSession::resumeRecording()
{
    if (m_shared->device->isRecording())
        m_shared->device->resumeRecording();
}

} // namespace pal
