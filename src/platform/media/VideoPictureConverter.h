#pragma once
// Turns 8-bit BGRA or BGRX pictures (alpha ignored) of any size into the movie's own form, YUV 4:2:0
// BT.709 limited range, at one fixed output size. A picture of another shape is stretched to that
// size or fitted inside it between black bars.
//
// The storage of a converted frame goes back to the converter when its last user lets go of it, so a
// steady stream of pictures stops allocating after its first few frames.
//
// Threads: one converter is used by one thread at a time; the frames it hands out may go anywhere.

#include "platform/media/MediaTrackWriterPayload.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace pal {

enum class PictureFit {
    stretch,   // fills the output, whatever the picture's shape
    letterbox, // keeps the picture's shape, centred, the rest black
};

class VideoPictureConverter {
public:
    // The output size must be even and at least 2 on both sides; convert() fails otherwise.
    VideoPictureConverter(int outputWidth, int outputHeight, PictureFit fit);
    ~VideoPictureConverter();
    VideoPictureConverter(VideoPictureConverter&&) noexcept;
    VideoPictureConverter& operator=(VideoPictureConverter&&) noexcept;

    int outputWidth() const;
    int outputHeight() const;

    // The picture's rows are bytesPerRow apart, 4 bytes a pixel in blue, green, red, unused order.
    // The result holds a MediaTrackWriterYuvFrame of the output size.
    std::expected<std::shared_ptr<const MediaTrackWriterPayload>, std::string> convert(const std::uint8_t* pixels, int width,
                                                                                       int height, int bytesPerRow);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
