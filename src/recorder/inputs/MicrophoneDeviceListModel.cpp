#include "recorder/inputs/MicrophoneDeviceListModel.h"

#include "platform/audio/PulseSources.h"

#include <algorithm>

namespace pal {

MicrophoneDeviceList microphonesFrom(const PulseSourceList& listed)
{
    MicrophoneDeviceList list{MicrophoneDeviceProvider::devices(listed.sources), std::nullopt};
    if (std::ranges::any_of(list.devices, [&](const MicrophoneDevice& device) { return device.id == listed.defaultSourceName; }))
        list.defaultDeviceID = listed.defaultSourceName;
    return list;
}

MicrophoneDeviceList systemMicrophones()
{
    const auto listed = queryPulseSources();
    return listed ? microphonesFrom(*listed) : MicrophoneDeviceList{};
}

MicrophoneDeviceListModel::MicrophoneDeviceListModel(MicrophoneListSource provider, QObject* parent)
    : QObject(parent), m_provider(std::move(provider))
{
}

void MicrophoneDeviceListModel::setSelectedDeviceID(std::optional<std::string> id)
{
    if (id == m_selectedDeviceID)
        return;
    m_selectedDeviceID = std::move(id);
    emit selectedDeviceIDChanged();
}

void MicrophoneDeviceListModel::refresh()
{
    MicrophoneDeviceList list = m_provider();
    m_devices = std::move(list.devices);
    emit devicesChanged();
    const auto listed = [&](const std::optional<std::string>& id) {
        return id && std::ranges::any_of(m_devices, [&](const MicrophoneDevice& d) { return d.id == *id; });
    };
    if (listed(m_selectedDeviceID))
        return;
    if (listed(list.defaultDeviceID))
        setSelectedDeviceID(list.defaultDeviceID);
    else
        setSelectedDeviceID(m_devices.empty() ? std::nullopt : std::optional(m_devices.front().id));
}

} // namespace pal
