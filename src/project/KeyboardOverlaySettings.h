#pragma once
// The keyboard-shortcut badge and key-sound choices of a project.

#include "project/Json.h"
#include "project/KeySoundPack.h"
#include "project/Uuid.h"

#include <optional>
#include <set>
#include <string>

namespace pal {

struct KeyboardOverlaySettings {
    static constexpr double defaultKeySoundVolume = 0.8;

    bool isVisible = true;
    double labelScale = 1.0; // the badge keeps it within 0.6...2.2 when drawing
    bool showsSingleKeys = false;
    std::set<Uuid> hiddenEventIDs;
    std::set<std::string> hiddenSignatures; // modifier symbols followed by the key label, e.g. "⇧⌘S"
    std::optional<KeySoundPack> keySoundPack; // absent reads as none
    std::optional<double> keySoundVolume;     // absent reads as 0.8
    std::optional<bool> keySoundIsDetached;   // absent reads as false
    std::optional<bool> shortcutsIsDetached;  // absent reads as false
    std::optional<double> displayDuration;    // seconds; absent reads as 1.2, drawn within 0.3...5.0

    static KeyboardOverlaySettings defaults() { return {}; }

    bool operator==(const KeyboardOverlaySettings&) const = default;
};

void readJson(const Json& j, KeyboardOverlaySettings& out);
Json writeJson(const KeyboardOverlaySettings& settings);

} // namespace pal
