#pragma once
// Mouse clicks and mechanical key sounds, synthesised as short impacts exciting a few damped modes
// (the switch, the keycap, the plate and the case), with the switch's own click, bump or spring
// ping where the switch has one, and the quieter sound of the key coming back up.

#include <string>
#include <vector>

namespace soundgen {

constexpr int keySoundSampleRate = 44100;

struct MonoSound {
    std::vector<float> samples; // at keySoundSampleRate
};

enum class ClickKind { classic, soft };
MonoSound clickSound(ClickKind kind);

// The size of the key that is pressed: regular keys, and the wider keys whose stabilisers and longer
// caps make them sound deeper.
enum class KeyShape { regular, tab, backspace, enter, space };

struct KeyPack {
    std::string name; // the pack's folder name
    int index = 0;    // seeds the pack's variations
};

// The 17 packs, in the order of their folder names' enumeration.
std::vector<KeyPack> keyPacks();

// One recorded variation of a key press of that pack and shape; `variation` picks the take.
MonoSound keySound(const KeyPack& pack, KeyShape shape, int variation);

} // namespace soundgen
