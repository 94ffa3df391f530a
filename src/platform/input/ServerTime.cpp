#include "platform/input/ServerTime.h"

namespace pal {

std::int64_t monotonicTimeOfServerStamp(std::uint32_t serverMilliseconds, std::int64_t readAtNs)
{
    const auto readMilliseconds = std::uint32_t(std::uint64_t(readAtNs / 1'000'000) & 0xFFFFFFFFu);
    const auto age = std::int32_t(readMilliseconds - serverMilliseconds);
    if (age < 0 || age > 2000)
        return readAtNs;
    // Within its millisecond, the middle.
    return (readAtNs / 1'000'000 - age) * 1'000'000 + 500'000;
}

} // namespace pal
