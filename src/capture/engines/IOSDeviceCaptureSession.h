#pragma once
// The primary video session of a recording whose source is a cabled iPhone or iPad: the device's
// picture and sound recorded straight into the screen movie. It keeps its own recording state, so a
// stop or cancel that comes while the device is still starting waits for the start, then ends it.

#include "capture/engines/PrimaryVideoSession.h"
#include "platform/capture/IOSScreenCaptureDevice.h"

#include <QCoroTask>
#include <QFuture>

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

template <class T>
class QPromise;

namespace pal {

class IOSDeviceCaptureSession final : public PrimaryVideoSession {
public:
    enum class MovieRecordingState { idle, preparing, starting, recording, finishing, finished };

    explicit IOSDeviceCaptureSession(std::unique_ptr<IOSScreenCaptureDevice> device = makeIOSScreenCaptureDevice(),
                                     HostTimeSource clock = monotonicNow);
    ~IOSDeviceCaptureSession() override;

    // Opens the device, starts it and the movie; completes when the device reports the recording started.
    QCoro::Task<std::expected<void, IOSDeviceCaptureError>> start(std::string deviceID, std::filesystem::path movie);

    UnexpectedStopHandler onUnexpectedStop() const override;
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override;
    FirstFrameHandler onFirstFrame() const override;
    void setOnFirstFrame(FirstFrameHandler handler) override;
    QCoro::Task<PrimaryVideoStopResult> stop() override;
    QCoro::Task<> cancel() override;
    void pauseRecording() override;
    void resumeRecording() override;

    MovieRecordingState movieState() const;

private:
    struct Shared;
    QCoro::Task<> endCapture();
    std::shared_ptr<Shared> m_shared;
};

} // namespace pal
