#pragma once
// The records of the device frame catalog: a device model, its colours, and the picture of each
// colour in each orientation the catalog holds.

#include "capture/sources/IOSDevice.h"
#include "project/DeviceOrientationMode.h"
#include "project/NormalizedRect.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct PixelSize {
    double width = 0;
    double height = 0;

    bool operator==(const PixelSize&) const = default;
};

// One frame picture with its screen mask, in <DeviceFrames>/<relativeDirectory>/{frame,mask}.png.
struct DeviceFrameAsset {
    std::string relativeDirectory; // "/"-separated, e.g. "Apple iPhone/13/Midnight"
    NormalizedRect screenRect;     // the screen opening in fractions of the picture, origin top left
    PixelSize frameSize;           // the picture's size in pixels

    bool operator==(const DeviceFrameAsset&) const = default;
};

struct DeviceFrameColorOption {
    std::string id;
    std::string displayName;
    std::optional<std::string> hexColor; // the swatch, as the index writes it
    std::map<DeviceOrientationMode, DeviceFrameAsset> assets;

    bool operator==(const DeviceFrameColorOption&) const = default;
};

struct DeviceFrameDefinition {
    std::string id;       // "iphone-" or "ipad-" and the model key
    std::string modelKey; // the model's name in the index
    DeviceClass deviceFamily = DeviceClass::iPhone;
    std::string displayName;
    std::vector<DeviceFrameColorOption> colors; // in display order

    // The colour with that id; else the first colour; a definition without colours gives the
    // default option, which shows the catalog's fallback picture.
    const DeviceFrameColorOption& colorOption(const std::optional<std::string>& id) const;
    // The first colour whose name matches a recorded colour name (equal matching keys, or one
    // containing the other); none for no name or no match.
    std::optional<std::string> colorID(const std::optional<std::string>& matchingColorName) const;

    bool operator==(const DeviceFrameDefinition&) const = default;
};

} // namespace pal
