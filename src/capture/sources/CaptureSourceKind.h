#pragma once
// The kinds of thing a recording can capture, in the order they are listed everywhere.

#include "project/EnumRawValue.h"

namespace pal {

enum class CaptureSourceKind { display, window, area, iosDevice };

template <>
struct EnumRawValues<CaptureSourceKind> {
    static constexpr std::array<std::string_view, 4> values{"display", "window", "area", "iosDevice"};
};

} // namespace pal
