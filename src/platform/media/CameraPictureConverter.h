#pragma once
// Turns the pictures a camera delivers (motion JPEG, or packed YUV 4:2:2) into 8-bit BGRA, as the
// track writer and the preview take them. One converter belongs to one thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pal {

enum class CameraPictureFormat { motionJPEG, yuyv422 };

struct BGRAPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // width * 4 bytes per row
};

class CameraPictureConverter {
public:
    static std::expected<std::unique_ptr<CameraPictureConverter>, std::string> create(CameraPictureFormat format);
    ~CameraPictureConverter();

    // data: one picture as the device filled its buffer; bytesPerRow is used for packed YUV only.
    // outputWidth/outputHeight: the size wanted (the picture is scaled when it differs).
    std::expected<BGRAPicture, std::string> convert(std::span<const std::uint8_t> data, int width, int height,
                                                    int bytesPerRow, int outputWidth, int outputHeight);

private:
    CameraPictureConverter();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
