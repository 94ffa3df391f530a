#pragma once
// A small device frame catalog for the device inspector's tests: two phone models (the first in two
// colours) and one tablet, no device of the unknown class. Pictures come from the catalog's
// fallback, so none need to exist.

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"

namespace pal::testing {

inline DeviceFrameDefinition lookTestDefinition(std::string id, DeviceClass family, std::string name,
                                                std::vector<std::pair<std::string, std::string>> colors)
{
    DeviceFrameDefinition definition;
    definition.id = std::move(id);
    definition.modelKey = definition.id;
    definition.deviceFamily = family;
    definition.displayName = std::move(name);
    for (auto& [colorID, colorName] : colors) {
        DeviceFrameColorOption option;
        option.id = colorID;
        option.displayName = colorName;
        definition.colors.push_back(std::move(option));
    }
    return definition;
}

inline DeviceFrameCatalog lookTestCatalog()
{
    return DeviceFrameCatalog({
        lookTestDefinition("iphone-a", DeviceClass::iPhone, "Phone A", {{"midnight", "Midnight"}, {"starlight", "Starlight"}}),
        lookTestDefinition("iphone-b", DeviceClass::iPhone, "Phone B", {{"graphite", "Graphite"}}),
        lookTestDefinition("ipad-c", DeviceClass::iPad, "Tablet C", {{"silver", "Silver"}, {"blue", "Blue"}}),
    });
}

} // namespace pal::testing
