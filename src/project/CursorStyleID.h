#pragma once
// The drawn cursor's style; stored by its raw value.

#include "project/EnumRawValue.h"

namespace pal {

enum class CursorStyleID { classic, blob, needle, toy, confetti, bubble };

template <>
struct EnumRawValues<CursorStyleID> {
    static constexpr std::array<std::string_view, 6> values{"Classic", "Blob", "Needle", "Toy", "Confetti", "Bubble"};
};

} // namespace pal
