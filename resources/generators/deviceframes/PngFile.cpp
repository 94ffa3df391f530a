#include "PngFile.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace pal::devicegen {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void noFlush(png_structp) {}

void recordError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Kept apart so that no object with a destructor lives across the setjmp.
bool encodeRows(png_structp png, png_infop info, const QImage& image, std::vector<unsigned char>* bytes)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    png_set_write_fn(png, bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    if (!grey)
        png_set_bgr(png); // ARGB32 is B, G, R, A in memory
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

} // namespace

bool encodePng(const QImage& image, std::vector<unsigned char>& bytes, std::string& error)
{
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_Grayscale8) {
        error = "unsupported picture format";
        return false;
    }
    bytes.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, recordError, nullptr);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool done = info && encodeRows(png, info, image, &bytes);
    png_destroy_write_struct(&png, &info);
    if (!done && error.empty())
        error = "out of memory";
    return done;
}

} // namespace pal::devicegen
