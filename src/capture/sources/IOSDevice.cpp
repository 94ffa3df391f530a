#include "capture/sources/IOSDevice.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <utility>

namespace pal {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 105> marketingNames = {{
    {"iPhone10,1", "iPhone 8"},
    {"iPhone10,4", "iPhone 8"},
    {"iPhone10,2", "iPhone 8 Plus"},
    {"iPhone10,5", "iPhone 8 Plus"},
    {"iPhone10,3", "iPhone X"},
    {"iPhone10,6", "iPhone X"},
    {"iPhone11,2", "iPhone XS"},
    {"iPhone11,4", "iPhone XS Max"},
    {"iPhone11,6", "iPhone XS Max"},
    {"iPhone11,8", "iPhone XR"},
    {"iPhone12,1", "iPhone 11"},
    {"iPhone12,3", "iPhone 11 Pro"},
    {"iPhone12,5", "iPhone 11 Pro Max"},
    {"iPhone12,8", "iPhone SE (2nd generation)"},
    {"iPhone13,1", "iPhone 12 mini"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone14,4", "iPhone 13 mini"},
    {"iPhone14,5", "iPhone 13"},
    {"iPhone14,6", "iPhone SE (3rd generation)"},
    {"iPhone14,7", "iPhone 14"},
    {"iPhone14,8", "iPhone 14 Plus"},
    {"iPhone15,2", "iPhone 14 Pro"},
    {"iPhone15,3", "iPhone 14 Pro Max"},
    {"iPhone15,4", "iPhone 15"},
    {"iPhone15,5", "iPhone 15 Plus"},
    {"iPhone16,1", "iPhone 15 Pro"},
    {"iPhone16,2", "iPhone 15 Pro Max"},
    {"iPhone17,1", "iPhone 16 Pro"},
    {"iPhone17,2", "iPhone 16 Pro Max"},
    {"iPhone17,3", "iPhone 16"},
    {"iPhone17,4", "iPhone 16 Plus"},
    {"iPhone17,5", "iPhone 16e"},
    {"iPhone18,1", "iPhone 17 Pro"},
    {"iPhone18,2", "iPhone 17 Pro Max"},
    {"iPhone18,3", "iPhone 17"},
    {"iPhone18,4", "iPhone Air"},
    {"iPhone18,5", "iPhone 17e"},
    {"iPad7,5", "iPad (6th generation)"},
    {"iPad7,6", "iPad (6th generation)"},
    {"iPad7,11", "iPad (7th generation)"},
    {"iPad7,12", "iPad (7th generation)"},
    {"iPad11,6", "iPad (8th generation)"},
    {"iPad11,7", "iPad (8th generation)"},
    {"iPad12,1", "iPad (9th generation)"},
    {"iPad12,2", "iPad (9th generation)"},
    {"iPad13,18", "iPad"},
    {"iPad13,19", "iPad"},
    {"iPad15,7", "iPad"},
    {"iPad15,8", "iPad"},
    {"iPad14,1", "iPad mini"},
    {"iPad14,2", "iPad mini"},
    {"iPad16,1", "iPad mini"},
    {"iPad16,2", "iPad mini"},
    {"iPad13,1", "iPad Air 11-inch"},
    {"iPad13,2", "iPad Air 11-inch"},
    {"iPad13,16", "iPad Air 11-inch"},
    {"iPad13,17", "iPad Air 11-inch"},
    {"iPad14,8", "iPad Air 11-inch"},
    {"iPad14,9", "iPad Air 11-inch"},
    {"iPad15,3", "iPad Air 11-inch"},
    {"iPad15,4", "iPad Air 11-inch"},
    {"iPad16,8", "iPad Air 11-inch"},
    {"iPad16,9", "iPad Air 11-inch"},
    {"iPad14,10", "iPad Air 13-inch"},
    {"iPad14,11", "iPad Air 13-inch"},
    {"iPad15,5", "iPad Air 13-inch"},
    {"iPad15,6", "iPad Air 13-inch"},
    {"iPad16,10", "iPad Air 13-inch"},
    {"iPad16,11", "iPad Air 13-inch"},
    {"iPad8,1", "iPad Pro 11-inch"},
    {"iPad8,2", "iPad Pro 11-inch"},
    {"iPad8,3", "iPad Pro 11-inch"},
    {"iPad8,4", "iPad Pro 11-inch"},
    {"iPad8,9", "iPad Pro 11-inch"},
    {"iPad8,10", "iPad Pro 11-inch"},
    {"iPad13,4", "iPad Pro 11-inch"},
    {"iPad13,5", "iPad Pro 11-inch"},
    {"iPad13,6", "iPad Pro 11-inch"},
    {"iPad13,7", "iPad Pro 11-inch"},
    {"iPad14,3", "iPad Pro 11-inch"},
    {"iPad14,4", "iPad Pro 11-inch"},
    {"iPad16,3", "iPad Pro 11-inch"},
    {"iPad16,4", "iPad Pro 11-inch"},
    {"iPad17,1", "iPad Pro 11-inch"},
    {"iPad17,2", "iPad Pro 11-inch"},
    {"iPad8,5", "iPad Pro 12.9-inch"},
    {"iPad8,6", "iPad Pro 12.9-inch"},
    {"iPad8,7", "iPad Pro 12.9-inch"},
    {"iPad8,8", "iPad Pro 12.9-inch"},
    {"iPad8,11", "iPad Pro 12.9-inch"},
    {"iPad8,12", "iPad Pro 12.9-inch"},
    {"iPad13,8", "iPad Pro 12.9-inch"},
    {"iPad13,9", "iPad Pro 12.9-inch"},
    {"iPad13,10", "iPad Pro 12.9-inch"},
    {"iPad13,11", "iPad Pro 12.9-inch"},
    {"iPad14,5", "iPad Pro 12.9-inch"},
    {"iPad14,6", "iPad Pro 12.9-inch"},
    {"iPad16,5", "iPad Pro 13-inch"},
    {"iPad16,6", "iPad Pro 13-inch"},
    {"iPad17,3", "iPad Pro 13-inch"},
    {"iPad17,4", "iPad Pro 13-inch"},
}};

const std::map<std::string_view, std::string_view>& marketingNameTable()
{
    // Built once, on first use; static initialisation makes concurrent first use safe.
    static const std::map<std::string_view, std::string_view> table(marketingNames.begin(), marketingNames.end());
    return table;
}

// Whole text is prefix, one or more digits, a comma, one or more digits.
bool isModelIdentifier(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    const auto allDigits = [](std::string_view part) {
        if (part.empty())
            return false;
        for (const char c : part)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    return allDigits(text.substr(0, comma)) && allDigits(text.substr(comma + 1));
}

bool containsText(const std::string& lowered, std::string_view needle)
{
    return lowered.find(needle) != std::string::npos;
}

} // namespace

std::string_view rawValue(DeviceClass deviceClass)
{
    switch (deviceClass) {
    case DeviceClass::iPhone: return "iPhone";
    case DeviceClass::iPad: return "iPad";
    case DeviceClass::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<DeviceClass> deviceClassFromRaw(std::string_view raw)
{
    for (const DeviceClass deviceClass : {DeviceClass::iPhone, DeviceClass::iPad, DeviceClass::unknown})
        if (rawValue(deviceClass) == raw)
            return deviceClass;
    return std::nullopt;
}

std::string_view rawValue(DeviceConnectionType)
{
    return "usb";
}

DeviceClass IOSDeviceDiscovery::classifyModelIdentifier(const std::optional<std::string>& modelIdentifier)
{
    if (!modelIdentifier)
        return DeviceClass::unknown;
    if (isModelIdentifier(*modelIdentifier, "iPhone"))
        return DeviceClass::iPhone;
    if (isModelIdentifier(*modelIdentifier, "iPad"))
        return DeviceClass::iPad;
    return DeviceClass::unknown;
}

std::string IOSDeviceDiscovery::nameKey(std::string_view name)
{
    // Case folding plus canonical decomposition with the combining marks dropped folds both case and
    // accents, whatever the locale.
    const QString decomposed = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char32_t codePoint = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
            ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
            : decomposed.at(i).unicode();
        const qsizetype width = codePoint > 0xFFFF ? 2 : 1;
        if (QChar::isLetterOrNumber(codePoint))
            key += decomposed.mid(i, width);
        i += width - 1;
    }
    return key.toLower().toStdString();
}

std::optional<std::string> IOSDeviceDiscovery::marketingName(std::string_view modelIdentifier)
{
    const auto& table = marketingNameTable();
    const auto found = table.find(modelIdentifier);
    if (found == table.end())
        return std::nullopt;
    return std::string(found->second);
}

std::size_t IOSDeviceDiscovery::marketingNameCount()
{
    return marketingNameTable().size();
}

std::optional<ExternalCaptureDeviceSnapshot>
IOSDeviceDiscovery::matchModelDevice(const ExternalCaptureDeviceSnapshot& screenDevice, DeviceClass deviceClass,
                                     const std::vector<ExternalCaptureDeviceSnapshot>& modelDevices)
{
    std::vector<const ExternalCaptureDeviceSnapshot*> candidates;
    for (const auto& device : modelDevices)
        if (classifyModelIdentifier(device.modelID) == deviceClass)
            candidates.push_back(&device);
    const std::string screenKey = nameKey(screenDevice.localizedName);
    const ExternalCaptureDeviceSnapshot* nameMatch = nullptr;
    int nameMatches = 0;
    for (const auto* candidate : candidates) {
        if (nameKey(candidate->localizedName).starts_with(screenKey)) {
            nameMatch = candidate;
            ++nameMatches;
        }
    }
    if (nameMatches == 1)
        return *nameMatch;
    if (candidates.size() == 1)
        return *candidates.front();
    return std::nullopt;
}

std::vector<IOSDevice> IOSDeviceDiscovery::discoverDevices() const
{
    // Each device once, keyed by identifier; one seen again under another media type replaces the
    // earlier entry in place.
    std::vector<ExternalCaptureDeviceSnapshot> devices;
    for (const CaptureMediaType mediaType : {CaptureMediaType::muxed, CaptureMediaType::video}) {
        for (auto& device : m_provider.devices(mediaType)) {
            auto same = std::find_if(devices.begin(), devices.end(),
                                     [&](const auto& known) { return known.uniqueID == device.uniqueID; });
            if (same != devices.end())
                *same = std::move(device);
            else
                devices.push_back(std::move(device));
        }
    }

    std::vector<ExternalCaptureDeviceSnapshot> modelDevices;
    for (const auto& device : devices)
        if (classifyModelIdentifier(device.modelID) != DeviceClass::unknown)
            modelDevices.push_back(device);

    std::vector<IOSDevice> found;
    for (const auto& device : devices) {
        const bool showsScreen = std::find(device.formatMediaTypes.begin(), device.formatMediaTypes.end(),
                                           CaptureMediaType::muxed) != device.formatMediaTypes.end();
        if (!showsScreen)
            continue;
        std::string lowered = QString::fromStdString(device.localizedName).toLower().toStdString();
        DeviceClass nameClass;
        if (containsText(lowered, "ipad"))
            nameClass = DeviceClass::iPad;
        else if (containsText(lowered, "iphone"))
            nameClass = DeviceClass::iPhone;
        else
            continue;
        const auto model = matchModelDevice(device, nameClass, modelDevices);
        const std::optional<std::string> modelIdentifier = model ? model->modelID : std::nullopt;
        const DeviceClass modelClass = classifyModelIdentifier(modelIdentifier);
        found.push_back(IOSDevice{
            .id = device.uniqueID,
            .name = device.localizedName,
            .deviceClass = modelClass != DeviceClass::unknown ? modelClass : nameClass,
            .modelIdentifier = modelIdentifier,
            .marketingName = modelIdentifier ? marketingName(*modelIdentifier) : std::nullopt,
            .detectedColorName = std::nullopt,
            .connectionType = DeviceConnectionType::usb,
        });
    }
    return found;
}

} // namespace pal
