#include "recording/StartablePrimaryVideoSession.h"

#include "capture/engines/IOSDeviceCaptureSession.h"
#include "capture/engines/ScreenCaptureSession.h"

namespace pal {
namespace {

class ScreenRecordingSession final : public StartablePrimaryVideoSession {
public:
    ScreenRecordingSession(CaptureConfiguration configuration, std::filesystem::path movie,
                           std::shared_ptr<CaptureTimelineClock> clock, ScreenCaptureEnvironment environment)
        : m_session(std::move(configuration), std::move(movie), std::move(clock), std::move(environment))
    {
    }

    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override
    {
        auto started = co_await m_session.start();
        if (!started)
            co_return std::unexpected(PrimarySessionStartError{started.error().description()});
        co_return std::expected<void, PrimarySessionStartError>{};
    }
    UnexpectedStopHandler onUnexpectedStop() const override { return m_session.onUnexpectedStop(); }
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override { m_session.setOnUnexpectedStop(std::move(handler)); }
    FirstFrameHandler onFirstFrame() const override { return m_session.onFirstFrame(); }
    void setOnFirstFrame(FirstFrameHandler handler) override { m_session.setOnFirstFrame(std::move(handler)); }
    QCoro::Task<PrimaryVideoStopResult> stop() override { return m_session.stop(); }
    QCoro::Task<> cancel() override { return m_session.cancel(); }
    void pauseRecording() override { m_session.pauseRecording(); }
    void resumeRecording() override { m_session.resumeRecording(); }

private:
    ScreenCaptureSession m_session;
};

class DeviceRecordingSession final : public StartablePrimaryVideoSession {
public:
    DeviceRecordingSession(std::string deviceID, std::filesystem::path movie)
        : m_deviceID(std::move(deviceID))
        , m_movie(std::move(movie))
    {
    }

    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override
    {
        const auto started = co_await m_session.start(m_deviceID, m_movie);
        if (!started)
            co_return std::unexpected(PrimarySessionStartError{
                std::string(description(started.error())),
                started.error() == IOSDeviceCaptureError::screenMirroringUnavailable});
        co_return std::expected<void, PrimarySessionStartError>{};
    }
    UnexpectedStopHandler onUnexpectedStop() const override { return m_session.onUnexpectedStop(); }
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override { m_session.setOnUnexpectedStop(std::move(handler)); }
    FirstFrameHandler onFirstFrame() const override { return m_session.onFirstFrame(); }
    void setOnFirstFrame(FirstFrameHandler handler) override { m_session.setOnFirstFrame(std::move(handler)); }
    QCoro::Task<PrimaryVideoStopResult> stop() override { return m_session.stop(); }
    QCoro::Task<> cancel() override { return m_session.cancel(); }
    void pauseRecording() override { m_session.pauseRecording(); }
    void resumeRecording() override { m_session.resumeRecording(); }

private:
    std::string m_deviceID;
    std::filesystem::path m_movie;
    IOSDeviceCaptureSession m_session;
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
