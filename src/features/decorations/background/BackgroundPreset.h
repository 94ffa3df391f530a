#pragma once
// The canvas backgrounds the application ships: two solid colours, four gradients and seven
// meshes. A project stores only the background value; the inspector finds the selected tile by
// matching that value against the presets.

#include "project/CanvasBackground.h"

#include <optional>
#include <span>
#include <string>

namespace pal {

struct BackgroundPreset {
    std::string id; // stable and unique over all three lists
    std::string name;
    CanvasBackground background;

    bool operator==(const BackgroundPreset&) const = default;

    static std::span<const BackgroundPreset> solidPresets();
    static std::span<const BackgroundPreset> gradientPresets();
    static std::span<const BackgroundPreset> meshPresets();

    // The first preset (solids, then gradients, then meshes) whose background equals the given
    // one exactly; nothing when none does.
    static std::optional<BackgroundPreset> preset(const CanvasBackground& matching);
};

} // namespace pal
