#pragma once
// One channel of float samples, row after row. Used where an operation needs more precision or
// fewer channels than the 8-bit image: alpha masks and shadows, and measuring kernels.

#include <vector>

namespace pal::imageops {

struct FloatPlane {
    int width = 0;
    int height = 0;
    std::vector<float> values; // width × height, row-major

    static FloatPlane filled(int width, int height, float value = 0.0f)
    {
        return {width, height, std::vector<float>(std::size_t(width) * std::size_t(height), value)};
    }
    float& at(int x, int y) { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    float at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    bool operator==(const FloatPlane&) const = default;
};

} // namespace pal::imageops
