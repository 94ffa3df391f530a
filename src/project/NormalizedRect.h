#pragma once
// A rectangle in fractions of a reference rectangle (for an overlay, the canvas), origin top-left,
// y growing downward. Values outside 0...1 are kept as they are.

#include "project/Json.h"

namespace pal {

struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NormalizedRect&) const = default;
};

void readJson(const Json& j, NormalizedRect& out);
Json writeJson(const NormalizedRect& rect);

} // namespace pal
