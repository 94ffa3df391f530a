#pragma once
// What the device frame inspector offers for a recording: the device class it came from, the
// frame models of that class, the model and colour in force, and the writes of its choices. Pure.

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "project/DeviceFrameSettings.h"
#include "project/RecordingProject.h"

#include <optional>
#include <string>
#include <vector>

namespace pal::deviceinspector {

// The class of the recorded phone or tablet; a recording of the computer's screen (and a class
// the program doesn't know) counts as a phone's.
DeviceClass recordedDeviceClass(const RecordingProject& project);

// The device named in "Recorded from …": its model name, else its class written with each word
// capitalised ("unknown" reads "Unknown"); none for a recording of the computer's screen.
std::optional<std::string> recordedDeviceName(const RecordingProject& project);

// Only phone recordings choose between the flat frame and the 3-D phone.
bool offersRenderModes(DeviceClass recordedClass);
// Whether the 3-D phone stands in for the model and orientation choices.
bool showsThreeDModel(DeviceClass recordedClass, const DeviceFrameSettings& settings);

std::vector<const DeviceFrameDefinition*> availableDefinitions(const DeviceFrameCatalog& catalog, DeviceClass recordedClass);
// The stored model, else the default model of the recorded class.
const DeviceFrameDefinition& currentDefinition(const DeviceFrameCatalog& catalog, const DeviceFrameSettings& settings,
                                               DeviceClass recordedClass);

// The settings to store, one write each, in order: the render mode (3-D then turns the device
// upright), and a model (its colour then goes back to the model's first).
std::vector<DeviceFrameSettings> renderModeWrites(const DeviceFrameSettings& settings, DeviceFrameRenderMode mode);
std::vector<DeviceFrameSettings> modelWrites(const DeviceFrameSettings& settings, const std::string& definitionID);

} // namespace pal::deviceinspector
