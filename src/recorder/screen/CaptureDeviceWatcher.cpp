#include "recorder/screen/CaptureDeviceWatcher.h"

#include "platform/audio/PulseSources.h"

#include <QFileSystemWatcher>

namespace pal {

CaptureDeviceWatcher::CaptureDeviceWatcher(const QString& deviceFolder, QObject* parent)
    : QObject(parent), m_folder(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(250);
    connect(&m_settle, &QTimer::timeout, this, &CaptureDeviceWatcher::devicesChanged);
    m_folder->addPath(deviceFolder);
    connect(m_folder, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    m_sound = std::make_unique<PulseSourceWatch>([this] {
        // From the sound server's thread: hand over to the main thread.
        QMetaObject::invokeMethod(&m_settle, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    });
}

CaptureDeviceWatcher::~CaptureDeviceWatcher()
{
    m_sound.reset(); // stops its thread before the timer it posts to goes
}

bool CaptureDeviceWatcher::isWatchingSoundServer() const
{
    return m_sound && m_sound->isWatching();
}

} // namespace pal
