#pragma once
// The microphones the user chooses from, and the choice. A refresh keeps a choice that is still
// listed, else moves it to the system's default input, else to the first microphone. Main thread only.

#include "capture/engines/MicrophoneDevice.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct MicrophoneDeviceList {
    std::vector<MicrophoneDevice> devices; // sorted by name
    std::optional<std::string> defaultDeviceID;
    bool operator==(const MicrophoneDeviceList&) const = default;
};

using MicrophoneListSource = std::function<MicrophoneDeviceList()>;

struct PulseSourceList;

// The sound server's inputs that are real microphones (monitors of outputs left out), sorted by name;
// a default that is a monitor counts as no default, so a "microphone" never records what plays.
// Empty when no server answers.
MicrophoneDeviceList microphonesFrom(const PulseSourceList& listed);
MicrophoneDeviceList systemMicrophones();

class MicrophoneDeviceListModel : public QObject {
    Q_OBJECT
public:
    explicit MicrophoneDeviceListModel(MicrophoneListSource provider = systemMicrophones, QObject* parent = nullptr);

    const std::vector<MicrophoneDevice>& devices() const { return m_devices; }
    const std::optional<std::string>& selectedDeviceID() const { return m_selectedDeviceID; }
    // Any value is taken, listed or not; the menu only offers listed ones.
    void setSelectedDeviceID(std::optional<std::string> id);
    void refresh();

signals:
    // After every refresh, even when the list is the same.
    void devicesChanged();
    void selectedDeviceIDChanged();

private:
    MicrophoneListSource m_provider;
    std::vector<MicrophoneDevice> m_devices;
    std::optional<std::string> m_selectedDeviceID;
};

} // namespace pal
