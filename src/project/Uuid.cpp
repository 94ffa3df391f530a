#include "project/Uuid.h"

#include "platform/system/TextBytes.h"

#include <sys/random.h>

#include <cstring>
#include <random>

namespace pal {
namespace {

constexpr bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

Uuid Uuid::random()
{
    Uuid id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        const ssize_t got = getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got <= 0)
            break;
        filled += std::size_t(got);
    }
    if (filled < id.bytes.size()) {
        // getrandom can only fail on ancient kernels; fall back to the standard engine.
        static thread_local std::mt19937_64 engine{std::random_device{}()};
        for (auto& b : id.bytes)
            b = std::uint8_t(engine());
    }
    id.bytes[6] = std::uint8_t((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = std::uint8_t((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid id;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0 || isHyphenPosition(i + 1))
            return std::nullopt;
        id.bytes[byte++] = std::uint8_t(hi * 16 + lo);
        i += 2;
    }
    return id;
}

std::string Uuid::toString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Written into a buffer and copied once: ids are turned into text by the thousand (snapping
    // targets, saved lists), and growing a string a character at a time showed in those costs.
    char text[36];
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0F];
    }
    return std::string(text, sizeof text);
}

bool Uuid::isNil() const
{
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace pal

std::size_t std::hash<pal::Uuid>::operator()(const pal::Uuid& id) const noexcept
{
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    return std::size_t(a ^ (b * 0x9E3779B97F4A7C15ull));
}
