#pragma once
// A 128-bit identifier, written as 36-character hyphenated upper-case text and read in either case.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pal {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random version 4 identifier.
    static Uuid random();
    // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either letter case; anything else is refused.
    static std::optional<Uuid> fromString(std::string_view text);

    std::string toString() const; // upper case
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

} // namespace pal

template <>
struct std::hash<pal::Uuid> {
    std::size_t operator()(const pal::Uuid& id) const noexcept;
};
