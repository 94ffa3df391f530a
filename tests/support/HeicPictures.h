#pragma once
// HEIC picture files for tests, written with libheif's own HEVC encoder (the test executable links
// libheif). The picture is stored upright with `orientation` as the file's rotation boxes.

#include <libheif/heif.h>

#include <QFile>
#include <QImage>
#include <QString>

#include <memory>
#include <string>

namespace pal::testing {

// Writes `picture` to `path`; on failure returns libheif's message, on success an empty string.
inline std::string writeHeicPicture(const QImage& picture, const QString& path,
                                    heif_orientation orientation = heif_orientation_normal)
{
    const auto failed = [](const heif_error& error) { return error.code != heif_error_Ok; };
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (const heif_error error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder); failed(error))
        return error.message;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoderOwner(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 95);
    const int width = picture.width(), height = picture.height();
    heif_image* raw = nullptr;
    if (const heif_error error = heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw); failed(error))
        return error.message;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw, heif_image_release);
    if (const heif_error error = heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8); failed(error))
        return error.message;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            uint8_t* out = plane + y * stride + 3 * x;
            out[0] = uint8_t(qRed(pixel));
            out[1] = uint8_t(qGreen(pixel));
            out[2] = uint8_t(qBlue(pixel));
        }
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(heif_encoding_options_alloc(),
                                                                                        heif_encoding_options_free);
    options->image_orientation = orientation;
    if (const heif_error error = heif_context_encode_image(context.get(), raw, encoder, options.get(), nullptr); failed(error))
        return error.message;
    if (const heif_error error = heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()); failed(error))
        return error.message;
    return {};
}

} // namespace pal::testing
