#include "recording/RecordingProjectAssembly.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

RecordingProject compose(const ValidatedVideoInfo& screen, const std::string& screenName,
                         const RecordingAssemblyInputs& inputs, const DeviceFrameCatalog* catalog)
{
    // Halves round away from zero: 1279.5 is stored as 1280.
    const auto width = std::int64_t(std::llround(screen.width));
    const auto height = std::int64_t(std::llround(screen.height));

    DeviceFrameSettings deviceFrame = DeviceFrameSettings::defaultSettings();
    std::optional<CaptureSourceMetadata> captureSource = inputs.captureSource;
    if (captureSource && captureSource->type == CaptureSourceMetadata::Kind::iosDevice && captureSource->device) {
        CaptureSourceMetadata::DeviceInfo& device = *captureSource->device;
        const DeviceClass deviceClass = deviceClassFromRaw(device.deviceClass).value_or(DeviceClass::unknown);
        // A square picture counts as portrait.
        const auto orientation = height < width ? DeviceOrientationMode::landscapeLeft : DeviceOrientationMode::portrait;
        const DeviceFrameCatalog& frames = catalog ? *catalog : DeviceFrameCatalog::shared();
        const DeviceFrameDefinition* found = frames.definition(device.modelIdentifier, device.marketingName);
        const DeviceFrameDefinition& definition = found ? *found : frames.defaultDefinition(deviceClass);
        deviceFrame = DeviceFrameSettings{
            .enabled = true,
            .frameID = definition.id,
            .colorID = definition.colorID(device.detectedColor),
            .scale = 1.0,
            .orientationMode = orientation,
            .renderMode = std::nullopt,
        };
        device.orientation = orientation;
    }

    ProjectMedia media;
    media.screen = screenName;
    media.embeddedScreenAudioEnabled = inputs.embeddedScreenAudioEnabled;

    return RecordingProject::make(Uuid::random(), inputs.createdAt, std::move(media),
                                  SourceMetadata{width, height, std::max<std::int64_t>(inputs.frameRate, 1)},
                                  std::move(captureSource), inputs.recoveryInfo, TrimRange{0, screen.duration},
                                  CanvasSettings::newProjectSettings(), CursorSettings::newProjectSettings(),
                                  CameraSettings::defaultSettings(), deviceFrame, CropRegion::fullFrame(), {}, {}, {},
                                  {}, {}, std::nullopt, AudioDuckingSettings::defaults(), {},
                                  KeyboardOverlaySettings::defaults(), {});
}

} // namespace

RecordingProject composeRecordedProject(const ValidatedVideoInfo& screen, const std::string& screenName,
                                        const RecordingAssemblyInputs& inputs, const DeviceFrameCatalog& catalog)
{
    return compose(screen, screenName, inputs, &catalog);
}

RecordingProject composeRecordedProject(const ValidatedVideoInfo& screen, const std::string& screenName,
                                        const RecordingAssemblyInputs& inputs)
{
    return compose(screen, screenName, inputs, nullptr);
}

std::expected<RecordingProject, RecordingMediaValidationError> assembleFromRecording(
    const std::filesystem::path& screenFile, const RecordingAssemblyInputs& inputs, const DeviceFrameCatalog& catalog)
{
    const auto screen = RecordingMediaValidator::validateVideo(screenFile);
    if (!screen)
        return std::unexpected(screen.error());
    return composeRecordedProject(*screen, screenFile.filename().string(), inputs, catalog);
}

std::expected<RecordingProject, RecordingMediaValidationError> assembleFromRecording(
    const std::filesystem::path& screenFile, const RecordingAssemblyInputs& inputs)
{
    const auto screen = RecordingMediaValidator::validateVideo(screenFile);
    if (!screen)
        return std::unexpected(screen.error());
    return composeRecordedProject(*screen, screenFile.filename().string(), inputs);
}

} // namespace pal
