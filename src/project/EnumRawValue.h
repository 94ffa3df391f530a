#pragma once
// Enumerations stored as text: each one lists its raw values once, in case order, by
// specialising EnumRawValues. Matching is exact, letter case included.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pal {

template <class E>
struct EnumRawValues; // specialise with: static constexpr std::array<std::string_view, N> values{...};

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires { EnumRawValues<E>::values; };

template <RawValueEnum E>
constexpr std::string_view rawValue(E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < EnumRawValues<E>::values.size() ? EnumRawValues<E>::values[index] : std::string_view{};
}

template <RawValueEnum E>
constexpr std::optional<E> enumFromRawValue(std::string_view text)
{
    const auto& values = EnumRawValues<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == text)
            return static_cast<E>(i);
    return std::nullopt;
}

// Every case, in case order.
template <RawValueEnum E>
constexpr auto allCases()
{
    std::array<E, EnumRawValues<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

} // namespace pal
