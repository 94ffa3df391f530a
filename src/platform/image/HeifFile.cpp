#include "platform/image/HeifFile.h"

#include "platform/image/ImageBuffer.h"

#include <libheif/heif.h>

#include <QFile>

#include <memory>

namespace pal::heif {
namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleRelease>;
using ImagePtr = std::unique_ptr<heif_image, ImageRelease>;

// The largest side libheif may allocate for; the pixel count is checked separately.
constexpr int maxSidePixels = 65535;

ImageError toImageError(const heif_error& error)
{
    switch (error.code) {
    case heif_error_Unsupported_filetype:
        return ImageError::notAnImage;
    case heif_error_Unsupported_feature:
    case heif_error_Plugin_loading_error:
        return ImageError::unsupportedFormat;
    case heif_error_Memory_allocation_error:
        return ImageError::tooLarge;
    default:
        if (error.subcode == heif_suberror_Security_limit_exceeded)
            return ImageError::tooLarge;
        return ImageError::damaged;
    }
}

struct OpenFile {
    ContextPtr context;
    HandlePtr handle;
    QSize size;
};

std::expected<OpenFile, ImageError> open(const QString& path)
{
    ContextPtr context(heif_context_alloc());
    if (!context)
        return std::unexpected(ImageError::tooLarge);
    heif_context_set_maximum_image_size_limit(context.get(), maxSidePixels);
    const QByteArray name = QFile::encodeName(path);
    if (const heif_error error = heif_context_read_from_file(context.get(), name.constData(), nullptr);
        error.code != heif_error_Ok)
        return std::unexpected(toImageError(error));
    heif_image_handle* rawHandle = nullptr;
    if (const heif_error error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
        error.code != heif_error_Ok)
        return std::unexpected(toImageError(error));
    HandlePtr handle(rawHandle);
    // The handle reports the size after rotation and cropping, as the picture is shown.
    const QSize size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (size.isEmpty())
        return std::unexpected(ImageError::damaged);
    if (qint64(size.width()) * size.height() > maxImagePixels)
        return std::unexpected(ImageError::tooLarge);
    return OpenFile{std::move(context), std::move(handle), size};
}

} // namespace

bool looksLikeHeif(const QByteArray& head)
{
    if (head.size() < 12)
        return false;
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return type == heif_filetype_yes_supported || type == heif_filetype_yes_unsupported;
}

std::expected<QSize, ImageError> readSize(const QString& path)
{
    const auto file = open(path);
    if (!file)
        return std::unexpected(file.error());
    return file->size;
}

std::expected<QImage, ImageError> decode(const QString& path)
{
    auto file = open(path);
    if (!file)
        return std::unexpected(file.error());
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    if (const heif_error error = heif_decode_image(file->handle.get(), &rawImage, heif_colorspace_RGB,
                                                   heif_chroma_interleaved_RGBA, options.get());
        error.code != heif_error_Ok)
        return std::unexpected(toImageError(error));
    ImagePtr image(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        return std::unexpected(ImageError::damaged);
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(file->handle.get()) != 0;
    // Wraps libheif's plane for the one conversion, which copies.
    const QImage plane(pixels, width, height, stride,
                       premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    QImage result = plane.convertToFormat(imageFormat);
    if (result.isNull())
        return std::unexpected(ImageError::tooLarge);
    return result;
}

} // namespace pal::heif
