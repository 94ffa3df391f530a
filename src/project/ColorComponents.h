#pragma once
// The stored colour: sRGB components, nominally 0...1, kept as read (nothing is clamped).

#include "project/Json.h"

#include <cstddef>
#include <functional>

namespace pal {

struct ColorComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    bool operator==(const ColorComponents&) const = default;
};

void readJson(const Json& j, ColorComponents& out);
Json writeJson(const ColorComponents& color);

} // namespace pal

template <>
struct std::hash<pal::ColorComponents> {
    std::size_t operator()(const pal::ColorComponents& color) const noexcept;
};
