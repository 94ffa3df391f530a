#pragma once
// The SplitMix64 generator: a 64-bit counter stepped by a fixed odd constant and mixed into a
// well-spread number. Tiny state and exact integer arithmetic, so a seed reproduces the same
// sequence on every machine; it seeds procedural pictures and hashes pixel positions into noise.

#include <cstdint>

namespace pal::imageops {

struct SplitMix64Generator {
    std::uint64_t state = 0;

    std::uint64_t next()
    {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// One step from the given state: a well-mixed hash of the number.
inline std::uint64_t splitMix64(std::uint64_t value)
{
    return SplitMix64Generator{value}.next();
}

} // namespace pal::imageops
