#include "capture/engines/CameraPreviewController.h"

#include "capture/engines/SerialTaskQueue.h"

#include <QMetaObject>
#include <QPointer>

namespace pal {

struct CameraPreviewLifecycle::State {
    mutable std::mutex generationLock; // held only to read or bump the generation
    std::uint64_t generation = 0;
    std::unique_ptr<CameraStream> active; // touched only on the queue
    std::atomic<bool> hasActive = false;

    std::uint64_t current() const
    {
        const std::scoped_lock guard(generationLock);
        return generation;
    }
};

CameraPreviewLifecycle::CameraPreviewLifecycle()
    : m_state(std::make_shared<State>())
    , m_queue(std::make_unique<SerialTaskQueue>("app.pallastrome.camera-preview-lifecycle"))
{
}

CameraPreviewLifecycle::~CameraPreviewLifecycle()
{
    replace({});
    m_queue.reset(); // runs what is queued: the last stream is stopped
}

std::uint64_t CameraPreviewLifecycle::replace(Opener opener)
{
    std::uint64_t g = 0;
    {
        const std::scoped_lock guard(m_state->generationLock);
        g = ++m_state->generation;
    }
    m_queue->async([state = m_state, g, opener = std::move(opener)] {
        state->active.reset();
        state->hasActive = false;
        if (!opener || state->current() != g)
            return;
        auto stream = opener();
        if (stream && state->current() == g) {
            state->active = std::move(stream);
            state->hasActive = true;
        }
        // An overtaken stream is destroyed here, which stops it.
    });
    return g;
}

void CameraPreviewLifecycle::drain()
{
    m_queue->sync([] {});
}

bool CameraPreviewLifecycle::hasActiveStream() const
{
    return m_state->hasActive;
}

CameraPreviewController::CameraPreviewController(std::shared_ptr<CameraBackend> backend, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_shownGeneration(std::make_shared<std::atomic<std::uint64_t>>(0))
{
}

CameraPreviewController::~CameraPreviewController()
{
    m_lifecycle.replace({});
}

void CameraPreviewController::start(std::optional<std::string> deviceID)
{
    if (deviceID == m_currentDeviceID)
        return;
    m_currentDeviceID = deviceID;
    m_picture = QImage();
    emit pictureChanged();
    if (!deviceID) {
        m_shownGeneration->store(m_lifecycle.replace({}));
        return;
    }
    QPointer<CameraPreviewController> self(this);
    auto shown = m_shownGeneration;
    auto backend = m_backend;
    const auto generation = std::make_shared<std::uint64_t>(0);
    *generation = m_lifecycle.replace([backend, id = *deviceID, self, shown, generation]() -> std::unique_ptr<CameraStream> {
        CameraStreamHandlers handlers;
        handlers.onFrame = [self, shown, generation](CameraFrame frame) {
            if (shown->load() != *generation)
                return;
            QImage image(frame.bgra.data(), frame.width, frame.height, frame.width * 4, QImage::Format_ARGB32);
            QImage mirrored = image.mirrored(true, false); // a deep copy, made on the camera's thread
            QMetaObject::invokeMethod(self.data(), [self, shown, generation, mirrored = std::move(mirrored)]() mutable {
                if (!self || shown->load() != *generation)
                    return;
                self->m_picture = std::move(mirrored);
                emit self->pictureChanged();
            }, Qt::QueuedConnection);
        };
        auto stream = backend->open(id, CameraPreset::medium);
        if (!stream || !(*stream)->start(std::move(handlers)))
            return nullptr;
        return std::move(*stream);
    });
    m_shownGeneration->store(*generation);
}

void CameraPreviewController::stop()
{
    m_currentDeviceID.reset();
    m_picture = QImage();
    emit pictureChanged();
    m_shownGeneration->store(m_lifecycle.replace({}));
}

} // namespace pal
