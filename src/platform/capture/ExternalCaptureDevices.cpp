#include "platform/capture/ExternalCaptureDevices.h"

#include "platform/log/AppLog.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace pal {
namespace {

constexpr const char* lockdownLabel = "pallastrome";

struct DeviceListFreer {
    void operator()(idevice_info_t* list) const { idevice_device_list_extended_free(list); }
};
struct DeviceFreer {
    void operator()(idevice_private* device) const { idevice_free(device); }
};
struct LockdownFreer {
    void operator()(lockdownd_client_private* client) const { lockdownd_client_free(client); }
};
struct PlistFreer {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
struct TextFreer {
    void operator()(char* text) const { std::free(text); } // libplist hands out malloc'd text
};

std::optional<std::string> lockdownText(lockdownd_client_t client, const char* key)
{
    plist_t rawNode = nullptr;
    if (lockdownd_get_value(client, nullptr, key, &rawNode) != LOCKDOWN_E_SUCCESS || !rawNode)
        return std::nullopt;
    std::unique_ptr<void, PlistFreer> node(rawNode);
    if (plist_get_node_type(rawNode) != PLIST_STRING)
        return std::nullopt;
    char* rawText = nullptr;
    plist_get_string_val(rawNode, &rawText);
    std::unique_ptr<char, TextFreer> text(rawText);
    if (!rawText)
        return std::nullopt;
    return std::string(rawText);
}

std::optional<ExternalCaptureDeviceSnapshot> readDevice(const char* udid)
{
    idevice_t rawDevice = nullptr;
    if (idevice_new_with_options(&rawDevice, udid, IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS || !rawDevice)
        return std::nullopt;
    std::unique_ptr<idevice_private, DeviceFreer> device(rawDevice);
    // No handshake: the name and model can be read before the device trusts this computer.
    lockdownd_client_t rawClient = nullptr;
    if (lockdownd_client_new(rawDevice, &rawClient, lockdownLabel) != LOCKDOWN_E_SUCCESS || !rawClient)
        return std::nullopt;
    std::unique_ptr<lockdownd_client_private, LockdownFreer> client(rawClient);
    ExternalCaptureDeviceSnapshot snapshot;
    snapshot.uniqueID = udid;
    snapshot.localizedName = lockdownText(rawClient, "DeviceName").value_or(std::string());
    snapshot.modelID = lockdownText(rawClient, "ProductType");
    snapshot.formatMediaTypes = {CaptureMediaType::muxed};
    return snapshot;
}

} // namespace

std::vector<ExternalCaptureDeviceSnapshot> UsbIOSDeviceProvider::devices(CaptureMediaType mediaType)
{
    if (mediaType != CaptureMediaType::muxed)
        return {};
    idevice_info_t* rawList = nullptr;
    int count = 0;
    if (idevice_get_device_list_extended(&rawList, &count) != IDEVICE_E_SUCCESS || !rawList)
        return {}; // usbmuxd is not running: no cabled devices can be seen
    std::unique_ptr<idevice_info_t, DeviceListFreer> list(rawList);
    std::vector<ExternalCaptureDeviceSnapshot> found;
    for (int i = 0; i < count; ++i) {
        const idevice_info_t info = rawList[i];
        if (!info || !info->udid || info->conn_type != CONNECTION_USBMUXD)
            continue;
        if (auto snapshot = readDevice(info->udid))
            found.push_back(std::move(*snapshot));
        else
            AppLog::info(LogCategory::iosDevice, "Couldn't read the identity of a connected device");
    }
    return found;
}

} // namespace pal
