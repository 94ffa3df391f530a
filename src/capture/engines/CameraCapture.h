#pragma once
// Recording one camera into camera.mov while the screen is recorded. Frames go through a track writer that waits for the recording's origin; the
// file is H.264 at the camera's own rate and its even size.

#include "capture/engines/CaptureInputs.h"
#include "capture/engines/MediaTrackWriter.h"
#include "platform/capture/CameraDevices.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pal {

class CameraCapture final : public CameraCapturing {
public:
    enum class CaptureError { deviceNotFound, cannotAddInput, cannotAddOutput };
    static std::string_view caseName(CaptureError error);

    explicit CameraCapture(std::shared_ptr<CameraBackend> backend = v4l2CameraBackend(),
                           MediaTrackWriter::BackendFactory writerBackend = {});
    ~CameraCapture() override;

    RuntimeErrorHandler onRuntimeError() const override;
    void setOnRuntimeError(RuntimeErrorHandler handler) override;
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) override;
    QCoro::Task<std::expected<void, CaptureInputError>> start(std::string deviceID, std::filesystem::path outputPath) override;
    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end = std::nullopt) override;
    QCoro::Task<void> cancel() override;
    void setOrigin(HostTime origin) override;

    // The even recording size for a camera size: each side rounded down to even, at least 2.
    static int evenSide(int side) { return std::max(2, side - side % 2); }

    const MediaTrackWriter& writer() const { return m_writer; }

private:
    void stopStream();

    std::shared_ptr<CameraBackend> m_backend;
    MediaTrackWriter m_writer;
    mutable std::mutex m_lock; // the handler and the stream
    RuntimeErrorHandler m_onRuntimeError;
    std::unique_ptr<CameraStream> m_stream;
};

} // namespace pal
