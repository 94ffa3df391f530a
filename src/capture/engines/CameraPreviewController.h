#pragma once
// The live, mirrored picture of the chosen camera that the recorder shows so people can frame
// themselves. Cameras are opened and closed on a lifecycle queue of their own, in request order, and
// only the newest request's camera is ever left running, however fast the choice changes.
// The controller lives on the main thread; pictures reach it there.

#include "platform/capture/CameraDevices.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pal {

class SerialTaskQueue;

// Starts and stops the preview's camera streams off the main thread. A stream starts only while its
// request is the newest; one overtaken while it was starting is stopped again at once.
class CameraPreviewLifecycle {
public:
    using Opener = std::function<std::unique_ptr<CameraStream>()>;
    CameraPreviewLifecycle();
    ~CameraPreviewLifecycle();

    // Replaces the running stream with what opener makes (none: just stop); returns the request's generation.
    std::uint64_t replace(Opener opener);
    // Waits until every request made so far has been handled (tests).
    void drain();
    bool hasActiveStream() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialTaskQueue> m_queue;
};

class CameraPreviewController : public QObject {
    Q_OBJECT
public:
    explicit CameraPreviewController(std::shared_ptr<CameraBackend> backend = v4l2CameraBackend(), QObject* parent = nullptr);
    ~CameraPreviewController() override;

    // Shows the camera (none: nothing). Asking again for the camera already asked for does nothing.
    void start(std::optional<std::string> deviceID);
    void stop();

    const std::optional<std::string>& currentDeviceID() const { return m_currentDeviceID; }
    // The newest picture, already mirrored; null when nothing shows.
    const QImage& picture() const { return m_picture; }
    CameraPreviewLifecycle& lifecycle() { return m_lifecycle; }

signals:
    void pictureChanged();

private:
    std::shared_ptr<CameraBackend> m_backend;
    std::optional<std::string> m_currentDeviceID;
    QImage m_picture;
    std::shared_ptr<std::atomic<std::uint64_t>> m_shownGeneration;
    CameraPreviewLifecycle m_lifecycle;
};

} // namespace pal
