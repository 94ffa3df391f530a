#pragma once
// Hash helpers for records whose equality compares doubles exactly.

#include <cstddef>
#include <functional>

namespace pal {

// +0.0 and -0.0 compare equal, so both hash as +0.0.
inline std::size_t hashDouble(double value) noexcept
{
    return std::hash<double>{}(value == 0 ? 0.0 : value);
}

inline void hashCombine(std::size_t& seed, std::size_t value) noexcept
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace pal
