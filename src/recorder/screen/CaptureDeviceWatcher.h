#pragma once
// Tells when a camera or a microphone was plugged in or out, so the device lists can be read again:
// video nodes coming and going in the device folder, and the sound server adding or removing a
// recording source. Bursts (one device makes several nodes) arrive as one change. Main thread.

#include <QObject>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;

namespace pal {

class PulseSourceWatch;

class CaptureDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit CaptureDeviceWatcher(const QString& deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);
    ~CaptureDeviceWatcher() override;

    bool isWatchingSoundServer() const;

signals:
    void devicesChanged();

private:
    QFileSystemWatcher* m_folder;
    QTimer m_settle;
    std::unique_ptr<PulseSourceWatch> m_sound;
};

} // namespace pal
