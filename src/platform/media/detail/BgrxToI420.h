#pragma once
// BGRX pictures (8 bits a channel, the fourth byte ignored, full-range sRGB values) to YUV 4:2:0,
// BT.709 limited range, at the same size. Each chroma sample is the mean of its 2×2 pixels (centred
// siting). This is the export's and the capture's every-frame conversion, so it has vector paths
// (128-bit, and 256-bit where the processor has AVX2); libswscale's general path costs several times
// as much for a conversion without scaling.

#include <cstdint>

namespace pal::media_detail {

struct I420Planes {
    std::uint8_t* luma = nullptr;
    std::uint8_t* blue = nullptr; // Cb
    std::uint8_t* red = nullptr;  // Cr
    int lumaStride = 0;
    int chromaStride = 0;
};

// width and height must be even and positive.
void convertBgrxToI420(const std::uint8_t* pixels, int bytesPerRow, int width, int height, const I420Planes& out);

// The same, one pixel at a time: the definition the vector path matches byte for byte.
void convertBgrxToI420Scalar(const std::uint8_t* pixels, int bytesPerRow, int width, int height,
                             const I420Planes& out);

} // namespace pal::media_detail
