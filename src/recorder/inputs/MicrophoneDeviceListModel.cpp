#include "recorder/inputs/MicrophoneDeviceListModel.h"

#include "platform/audio/PulseSources.h"

#include <QCollator>
#include <QString>

#include <algorithm>

namespace pal {

MicrophoneDeviceList microphonesFrom(const PulseSourceList& listed)
{
    MicrophoneDeviceList list;
    for (const PulseSourceInfo& source : listed.sources) {
        if (source.isMonitor)
            continue;
        list.devices.push_back({source.name, source.description.empty() ? source.name : source.description});
        if (source.name == listed.defaultSourceName)
            list.defaultDeviceID = source.name;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.devices.begin(), list.devices.end(), [&](const MicrophoneDevice& a, const MicrophoneDevice& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return list;
}

MicrophoneDeviceList systemMicrophones()
{
    const auto listed = queryPulseSources();
    return listed ? microphonesFrom(*listed) : MicrophoneDeviceList{};
}

MicrophoneDeviceListModel::MicrophoneDeviceListModel(MicrophoneDeviceProvider provider, QObject* parent)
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
