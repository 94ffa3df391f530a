#include "capture/engines/CameraDeviceList.h"

#include "platform/system/TextBytes.h"

#include <algorithm>
#include <cctype>

namespace pal {

namespace {

bool namesAPhoneOrTablet(const std::string& deviceName)
{
    const std::string name = asciiLowercase(deviceName);
    return name.find("ipad") != std::string::npos || name.find("iphone") != std::string::npos;
}

} // namespace

std::vector<CameraDevice> CameraDeviceProvider::availableDevices() const
{
    std::vector<CameraDevice> devices;
    for (const auto& device : m_backend->devices())
        if (device.isContinuityCamera || !namesAPhoneOrTablet(device.name))
            devices.push_back({device.id, device.name});
    return devices;
}

CameraDeviceListModel::CameraDeviceListModel(CameraDeviceProvider provider, QObject* parent)
    : QObject(parent)
    , m_provider(std::move(provider))
{
}

void CameraDeviceListModel::setSelectedDeviceID(std::optional<std::string> id)
{
    m_selectedDeviceID = std::move(id);
    emit selectedDeviceIDChanged();
}

void CameraDeviceListModel::refresh()
{
    m_devices = m_provider.availableDevices();
    emit devicesChanged();
    if (m_selectedDeviceID &&
        std::ranges::any_of(m_devices, [&](const CameraDevice& d) { return d.id == *m_selectedDeviceID; }))
        return;
    setSelectedDeviceID(m_devices.empty() ? std::nullopt : std::optional(m_devices.front().id));
}

} // namespace pal
