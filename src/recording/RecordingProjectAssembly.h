#pragma once
// A new project from the screen recording of a package, with the program's default look. Finishing
// a recording and rebuilding an interrupted one both start here; an imported video starts from the
// same composition.

#include "project/CaptureSourceMetadata.h"
#include "project/IsoDate.h"
#include "project/ProjectRecoveryInfo.h"
#include "project/RecordingProject.h"
#include "recording/RecordingMediaValidator.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pal {

class DeviceFrameCatalog;

struct RecordingAssemblyInputs {
    std::int64_t frameRate = 0; // stored as at least 1
    std::optional<CaptureSourceMetadata> captureSource;
    std::optional<bool> embeddedScreenAudioEnabled; // the screen file carries the device's own sound
    Timestamp createdAt;
    std::optional<ProjectRecoveryInfo> recoveryInfo; // only when an interrupted recording is rebuilt
};

// The project for a screen file already validated: `screenName` is its package-relative name. Pure.
// A cabled device with device details gets a frame of its model in the orientation of the picture;
// every other source gets none.
RecordingProject composeRecordedProject(const ValidatedVideoInfo& screen, const std::string& screenName,
                                        const RecordingAssemblyInputs& inputs, const DeviceFrameCatalog& catalog);
// The same with the program's catalog, read only when a device's frame is needed.
RecordingProject composeRecordedProject(const ValidatedVideoInfo& screen, const std::string& screenName,
                                        const RecordingAssemblyInputs& inputs);

// Validates the screen file and composes its project; the validation's error is the only failure.
// Reads the file's header, so it blocks. The catalog defaults to the program's own.
std::expected<RecordingProject, RecordingMediaValidationError> assembleFromRecording(
    const std::filesystem::path& screenFile, const RecordingAssemblyInputs& inputs);
std::expected<RecordingProject, RecordingMediaValidationError> assembleFromRecording(
    const std::filesystem::path& screenFile, const RecordingAssemblyInputs& inputs, const DeviceFrameCatalog& catalog);

} // namespace pal
