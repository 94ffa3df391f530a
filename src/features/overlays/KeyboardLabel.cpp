#include "features/overlays/KeyboardLabel.h"

namespace pal {

std::string modifierNames(RecordedKeyModifiers set)
{
    struct Member {
        RecordedKeyModifiers bit;
        const char* name;
    };
    static constexpr Member order[] = {
        {RecordedKeyModifiers::control, "Ctrl+"},
        {RecordedKeyModifiers::option, "Alt+"},
        {RecordedKeyModifiers::shift, "Shift+"},
        {RecordedKeyModifiers::command, "Super+"},
    };
    std::string out;
    for (const auto& m : order)
        if (set.contains(m.bit))
            out += m.name;
    return out;
}

std::string keyboardLabel(const KeyboardEvent& event)
{
    return modifierNames(event.modifiers) + event.keyLabel;
}

} // namespace pal
