#include "platform/media/detail/PictureScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>

namespace pal::media_detail {
namespace {

// More than the widest block swscale writes at once (16 pixels of 4 bytes) past a row's end.
constexpr std::size_t scalerOverrunBytes = 256;

// A picture for swscale to write: its SIMD paths write whole blocks of pixels, past the end of a row
// whose width isn't a multiple of the block, so the picture has room beyond its last row. Null when
// there is no memory for it.
QImage scalerPicture(QSize size, QImage::Format format)
{
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    auto* pixels = static_cast<uchar*>(std::malloc(std::size_t(bytesPerLine) * std::size_t(size.height()) + scalerOverrunBytes));
    if (!pixels)
        return {};
    QImage image(pixels, size.width(), size.height(), bytesPerLine, format, std::free, pixels);
    if (image.isNull())
        std::free(pixels);
    return image;
}

int yuvCoefficients(const AVFrame* frame)
{
    if (frame->colorspace != AVCOL_SPC_UNSPECIFIED)
        return frame->colorspace;
    // Untagged video is read as BT.601 whatever its size, as FFmpeg's own tools read it: most tools
    // that leave the matrix out also wrote it with BT.601. Our recordings and exports are tagged.
    return SWS_CS_ITU601;
}

} // namespace

void PictureScaler::preparePictures(QSize outputSize)
{
    if (!outputSize.isEmpty())
        m_pictures.prepare(outputSize, QImage::Format_ARGB32_Premultiplied, scalerPicture);
}

std::expected<QImage, MediaError> PictureScaler::convert(const AVFrame* frame, QSize outputSize)
{
    const auto* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!descriptor || frame->width <= 0 || frame->height <= 0)
        return std::unexpected(MediaError::decodingFailed);
    const QSize output = outputSize.isEmpty() ? QSize(frame->width, frame->height) : outputSize;
    const bool hasAlpha = descriptor->flags & AV_PIX_FMT_FLAG_ALPHA;
    const bool isYuv = !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);

    const Key key{frame->width, frame->height, frame->format, frame->colorspace, frame->color_range, output};
    if (!m_scaler || !(key == m_key)) {
        m_scaler.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), output.width(),
                                      output.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return std::unexpected(MediaError::unsupportedCodec);
        if (isYuv) {
            const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
            sws_setColorspaceDetails(m_scaler.get(), sws_getCoefficients(yuvCoefficients(frame)), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        m_key = key;
    }

    // swscale writes straight alpha; opaque pictures are already premultiplied. Those are written
    // into a pooled picture; straight alpha is converted afterwards in a picture of its own.
    QImage straight = hasAlpha ? scalerPicture(output, QImage::Format_ARGB32) : QImage();
    QImage& image = hasAlpha ? straight
                             : m_pictures.acquire(output, QImage::Format_ARGB32_Premultiplied, scalerPicture);
    if (image.isNull())
        return std::unexpected(MediaError::outOfMemory);
    std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (hasAlpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace pal::media_detail
