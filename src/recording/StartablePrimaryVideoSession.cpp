#include "recording/StartablePrimaryVideoSession.h"

#include "capture/engines/IOSDeviceCaptureSession.h"
#include "capture/engines/ScreenCaptureSession.h"

namespace pal {
namespace {

// Hands every call but the start to the engine's own session.
template <class Session>
class EngineSession : public StartablePrimaryVideoSession {
public:
    UnexpectedStopHandler onUnexpectedStop() const override { return session().onUnexpectedStop(); }
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override { session().setOnUnexpectedStop(std::move(handler)); }
    FirstFrameHandler onFirstFrame() const override { return session().onFirstFrame(); }
    void setOnFirstFrame(FirstFrameHandler handler) override { session().setOnFirstFrame(std::move(handler)); }
    QCoro::Task<PrimaryVideoStopResult> stop() override { return session().stop(); }
    QCoro::Task<> cancel() override { return session().cancel(); }
    void pauseRecording() override { session().pauseRecording(); }
    void resumeRecording() override { session().resumeRecording(); }

protected:
    virtual Session& session() const = 0;
};

class ScreenRecordingSession final : public EngineSession<ScreenCaptureSession> {
public:
    ScreenRecordingSession(CaptureConfiguration configuration, std::filesystem::path movie,
                           std::shared_ptr<CaptureTimelineClock> clock, ScreenCaptureEnvironment environment)
        : m_session(std::make_unique<ScreenCaptureSession>(std::move(configuration), std::move(movie), std::move(clock),
                                                           std::move(environment)))
    {
    }

    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override
    {
        auto started = co_await m_session->start();
        if (!started)
            co_return std::unexpected(PrimarySessionStartError{
                started.error().description(), false,
                started.error().kind == ScreenCaptureError::Kind::sourceNoLongerAvailable});
        co_return std::expected<void, PrimarySessionStartError>{};
    }

private:
    ScreenCaptureSession& session() const override { return *m_session; }
    std::unique_ptr<ScreenCaptureSession> m_session;
};

class DeviceRecordingSession final : public EngineSession<IOSDeviceCaptureSession> {
public:
    DeviceRecordingSession(std::string deviceID, std::filesystem::path movie)
        : m_deviceID(std::move(deviceID))
        , m_movie(std::move(movie))
        , m_session(std::make_unique<IOSDeviceCaptureSession>())
    {
    }

    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override
    {
        const auto started = co_await m_session->start(m_deviceID, m_movie);
        if (!started)
            co_return std::unexpected(PrimarySessionStartError{
                std::string(description(started.error())),
                started.error() == IOSDeviceCaptureError::screenMirroringUnavailable});
        co_return std::expected<void, PrimarySessionStartError>{};
    }

private:
    IOSDeviceCaptureSession& session() const override { return *m_session; }
    std::string m_deviceID;
    std::filesystem::path m_movie;
    std::unique_ptr<IOSDeviceCaptureSession> m_session;
};

} // namespace

std::unique_ptr<StartablePrimaryVideoSession> makeScreenRecordingSession(CaptureConfiguration configuration,
                                                                         std::filesystem::path movie,
                                                                         std::shared_ptr<CaptureTimelineClock> clock,
                                                                         ScreenCaptureEnvironment environment)
{
    return std::make_unique<ScreenRecordingSession>(std::move(configuration), std::move(movie), std::move(clock),
                                                    std::move(environment));
}

std::unique_ptr<StartablePrimaryVideoSession> makeDeviceRecordingSession(std::string deviceID, std::filesystem::path movie)
{
    return std::make_unique<DeviceRecordingSession>(std::move(deviceID), std::move(movie));
}

} // namespace pal
