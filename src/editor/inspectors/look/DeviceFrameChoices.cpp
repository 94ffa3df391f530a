#include "editor/inspectors/look/DeviceFrameChoices.h"

#include <QString>

namespace pal::deviceinspector {

DeviceClass recordedDeviceClass(const RecordingProject& project)
{
    if (!project.captureSource || !project.captureSource->device)
        return DeviceClass::iPhone;
    return deviceClassFromRaw(project.captureSource->device->deviceClass).value_or(DeviceClass::iPhone);
}

std::optional<std::string> recordedDeviceName(const RecordingProject& project)
{
    if (!project.captureSource || !project.captureSource->device)
        return std::nullopt;
    const auto& device = *project.captureSource->device;
    if (device.marketingName)
        return device.marketingName;
    QString name = QString::fromStdString(device.deviceClass).toLower();
    bool wordStart = true;
    for (QChar& c : name) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = c.toUpper();
        wordStart = false;
    }
    return name.toStdString();
}

bool offersRenderModes(DeviceClass recordedClass) { return recordedClass == DeviceClass::iPhone; }

bool showsThreeDModel(DeviceClass recordedClass, const DeviceFrameSettings& settings)
{
    return offersRenderModes(recordedClass) && settings.effectiveRenderMode() == DeviceFrameRenderMode::threeD;
}

std::vector<const DeviceFrameDefinition*> availableDefinitions(const DeviceFrameCatalog& catalog, DeviceClass recordedClass)
{
    std::vector<const DeviceFrameDefinition*> available;
    for (const DeviceFrameDefinition& definition : catalog.definitions())
        if (definition.deviceFamily == recordedClass)
            available.push_back(&definition);
    return available;
}

const DeviceFrameDefinition& currentDefinition(const DeviceFrameCatalog& catalog, const DeviceFrameSettings& settings,
                                               DeviceClass recordedClass)
{
    if (const DeviceFrameDefinition* stored = catalog.definition(settings.frameID))
        return *stored;
    return catalog.defaultDefinition(recordedClass);
}

std::vector<DeviceFrameSettings> renderModeWrites(const DeviceFrameSettings& settings, DeviceFrameRenderMode mode)
{
    DeviceFrameSettings changed = settings;
    changed.renderMode = mode;
    std::vector<DeviceFrameSettings> writes{changed};
    if (mode == DeviceFrameRenderMode::threeD) {
        changed.orientationMode = DeviceOrientationMode::portrait;
        writes.push_back(changed);
    }
    return writes;
}

std::vector<DeviceFrameSettings> modelWrites(const DeviceFrameSettings& settings, const std::string& definitionID)
{
    DeviceFrameSettings changed = settings;
    changed.frameID = definitionID;
    std::vector<DeviceFrameSettings> writes{changed};
    changed.colorID.reset();
    writes.push_back(changed);
    return writes;
}

} // namespace pal::deviceinspector
