#include "capture/engines/CameraCapture.h"

#include "capture/engines/MediaTrackWriterFutures.h"
#include "platform/log/AppLog.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cctype>

namespace pal {

std::string_view CameraCapture::caseName(CaptureError error)
{
    switch (error) {
    case CaptureError::deviceNotFound: return "deviceNotFound";
    case CaptureError::cannotAddInput: return "cannotAddInput";
    case CaptureError::cannotAddOutput: return "cannotAddOutput";
    }
    return {};
}

CameraCapture::CameraCapture(std::shared_ptr<CameraBackend> backend, MediaTrackWriter::BackendFactory writerBackend)
    : m_backend(std::move(backend))
    , m_writer("app.pallastrome.CameraCapture.writer", MediaTrackOriginMode::externalOrigin, std::move(writerBackend))
{
}

CameraCapture::~CameraCapture()
{
    stopStream();
}

CameraCapturing::RuntimeErrorHandler CameraCapture::onRuntimeError() const
{
    const std::scoped_lock guard(m_lock);
    return m_onRuntimeError;
}

void CameraCapture::setOnRuntimeError(RuntimeErrorHandler handler)
{
    const std::scoped_lock guard(m_lock);
    m_onRuntimeError = std::move(handler);
}

void CameraCapture::setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock)
{
    m_writer.setTimelineClock(std::move(clock));
}

void CameraCapture::setOrigin(HostTime origin)
{
    m_writer.setOrigin(origin);
}

QCoro::Task<std::expected<void, CaptureInputError>> CameraCapture::start(std::string deviceID, std::filesystem::path outputPath)
{
    const auto devices = m_backend->devices();
    const auto device = std::ranges::find(devices, deviceID, &CameraDeviceInfo::id);
    if (device == devices.end())
        co_return std::unexpected(CaptureInputError{std::string(caseName(CaptureError::deviceNotFound))});

    auto stream = m_backend->open(deviceID, CameraPreset::high);
    if (!stream)
        co_return std::unexpected(CaptureInputError{stream.error()});
    const int width = evenSide((*stream)->width());
    const int height = evenSide((*stream)->height());
    const auto settings = h264OutputSettings(width, height, 30);
    if (auto ready = m_writer.prepare(outputPath, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video, settings); !ready)
        co_return std::unexpected(CaptureInputError{ready.error().description()});

    // Frames reach the writer from the stream's thread.
    CameraStreamHandlers handlers;
    handlers.onFrame = [this](CameraFrame frame) {
        MediaTrackWriterVideoFrame picture{frame.width, frame.height, frame.width * 4, std::move(frame.bgra)};
        MediaTrackWriterSample sample;
        sample.presentationTimeNs = frame.timestampNs;
        sample.payload = std::make_shared<const MediaTrackWriterPayload>(std::move(picture));
        m_writer.append(std::move(sample));
    };
    handlers.onError = [this](std::string reason) {
        AppLog::error(LogCategory::camera, "Camera session runtime error: %{public}s", {reason});
        if (const auto handler = onRuntimeError())
            handler(CaptureInputError{std::string(caseName(CaptureError::deviceNotFound)) + ": " + reason});
    };
    if (auto started = (*stream)->start(std::move(handlers)); !started)
        co_return std::unexpected(CaptureInputError{started.error()});
    {
        const std::scoped_lock guard(m_lock);
        m_stream = std::move(*stream);
    }
    AppLog::info(LogCategory::camera, "Camera capture started (%s)", {device->name});
    co_return std::expected<void, CaptureInputError>{};
}

void CameraCapture::stopStream()
{
    std::unique_ptr<CameraStream> stream;
    {
        const std::scoped_lock guard(m_lock);
        stream = std::move(m_stream);
    }
    stream.reset(); // joins the stream's thread: no frame arrives after this
}

QCoro::Task<std::expected<void, CaptureInputError>> CameraCapture::stop(std::optional<HostTime> endTime)
{
    const HostTime end = endTime.value_or(monotonicNow());
    m_writer.setEndTime(end);
    stopStream();
    QFuture<std::expected<void, MediaTrackWriterError>> finishing = finishWriter(m_writer, end);
    const auto finished = co_await finishing;
    if (!finished)
        co_return std::unexpected(CaptureInputError{finished.error().description()});
    co_return std::expected<void, CaptureInputError>{};
}

QCoro::Task<void> CameraCapture::cancel()
{
    stopStream();
    QFuture<void> cancelling = cancelWriter(m_writer);
    co_await cancelling;
}

} // namespace pal
