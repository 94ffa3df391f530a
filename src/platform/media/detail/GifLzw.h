#pragma once
// The LZW coding of GIF image data: palette indices in, the code stream out (packed least significant
// bit first, without the sub-block framing).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pal::media_detail {

// `minimumCodeSize` is the bits of an index: 8 for a 256-entry palette.
std::vector<std::uint8_t> gifLzwEncode(std::span<const std::uint8_t> indices, int minimumCodeSize = 8);

} // namespace pal::media_detail
