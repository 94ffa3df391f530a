#pragma once
// How deleting a clip piece treats the time it covered.

#include "project/EnumRawValue.h"

namespace pal {

enum class SliceDeleteMode {
    ripple, // close the gap: everything later moves back
    lift,   // leave the gap empty
};

template <>
struct EnumRawValues<SliceDeleteMode> {
    static constexpr std::array<std::string_view, 2> values{"ripple", "lift"};
};

} // namespace pal
