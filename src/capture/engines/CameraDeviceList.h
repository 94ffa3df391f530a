#pragma once
// The cameras the user chooses from, and the choice.

#include "platform/capture/CameraDevices.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct CameraDevice {
    std::string id;
    std::string name;
    bool operator==(const CameraDevice&) const = default;
};

// The cameras to offer: a phone's own screen is a capture source of its own, so devices named after
// a phone or tablet are left out unless they are lent as cameras.
class CameraDeviceProvider {
public:
    explicit CameraDeviceProvider(std::shared_ptr<CameraBackend> backend = v4l2CameraBackend()) : m_backend(std::move(backend)) {}
    std::vector<CameraDevice> availableDevices() const;

private:
    std::shared_ptr<CameraBackend> m_backend;
};

// The listed cameras and the chosen one. Main thread only.
class CameraDeviceListModel : public QObject {
    Q_OBJECT
public:
    explicit CameraDeviceListModel(CameraDeviceProvider provider = CameraDeviceProvider(), QObject* parent = nullptr);
    const std::vector<CameraDevice>& devices() const { return m_devices; }
    const std::optional<std::string>& selectedDeviceID() const { return m_selectedDeviceID; }
    void setSelectedDeviceID(std::optional<std::string> id);
    // Lists again; keeps the choice while it is still listed, else takes the first camera (or none).
    void refresh();

signals:
    void devicesChanged();
    void selectedDeviceIDChanged();

private:
    CameraDeviceProvider m_provider;
    std::vector<CameraDevice> m_devices;
    std::optional<std::string> m_selectedDeviceID;
};

} // namespace pal
