#include "platform/media/detail/PictureScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>

namespace pal::media_detail {
namespace {

// Resizes for PictureSampling::likeBilinearDraw: each output pixel takes the source pixels it
// covers by their share of it, which for reductions by less than half is within a level or two of
// a bilinear draw (SWS_FAST_BILINEAR's grid sits off Qt's by a fraction of a pixel, and SWS_BILINEAR
// averages more widely and is softer).
constexpr int pictureResizing = SWS_AREA;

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

bool picturesOpaque(const AVFrame* frame)
{
    const auto* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    return descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

const AVFrame* PictureScaler::resized(const AVFrame* frame, QSize outputSize)
{
    const auto format = AVPixelFormat(frame->format);
    if (!sws_isSupportedOutput(format))
        return nullptr;
    const Key key{frame->width, frame->height, frame->format, 0, 0, outputSize, pictureResizing};
    if (!m_resizer || !(key == m_resizerKey)) {
        m_resizer.reset(sws_getContext(frame->width, frame->height, format, outputSize.width(), outputSize.height(),
                                       format, pictureResizing, nullptr, nullptr, nullptr));
        m_resized.reset(av_frame_alloc());
        if (!m_resizer || !m_resized)
            return nullptr;
        m_resized->format = frame->format;
        m_resized->width = outputSize.width();
        m_resized->height = outputSize.height();
        if (av_frame_get_buffer(m_resized.get(), 0) < 0) {
            m_resizer.reset();
            return nullptr;
        }
        m_resizerKey = key;
    }
    if (sws_scale(m_resizer.get(), frame->data, frame->linesize, 0, frame->height, m_resized->data,
                  m_resized->linesize) <= 0)
        return nullptr;
    m_resized->colorspace = frame->colorspace;
    m_resized->color_range = frame->color_range;
    return m_resized.get();
}

PictureScaler::PictureScaler() : m_pictures(scalerOverrunBytes) {}

void PictureScaler::preparePictures(QSize outputSize)
{
    if (!outputSize.isEmpty())
        m_pictures.prepare(outputSize, QImage::Format_ARGB32_Premultiplied);
}

std::expected<QImage, MediaError> PictureScaler::convert(const AVFrame* frame, QSize outputSize,
                                                         PictureSampling sampling)
{
    const auto* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!descriptor || frame->width <= 0 || frame->height <= 0)
        return std::unexpected(MediaError::decodingFailed);
    const QSize output = outputSize.isEmpty() ? QSize(frame->width, frame->height) : outputSize;
    // New picture memory is made for the largest frames seen, so that a picture at their own size
    // (an export's, once a zoom starts) can later take the place of a smaller one without fresh pages.
    m_largestPictureBytes = std::max(m_largestPictureBytes, std::size_t(frame->width) * 4 * std::size_t(frame->height)
                                                                + scalerOverrunBytes);
    int filter = SWS_BILINEAR;
    if (sampling == PictureSampling::likeBilinearDraw && output != QSize(frame->width, frame->height)) {
        if (const AVFrame* smaller = resized(frame, output))
            return convert(smaller, output, PictureSampling::averaged);
        filter = pictureResizing;
    }
    const bool hasAlpha = descriptor->flags & AV_PIX_FMT_FLAG_ALPHA;
    const bool isYuv = !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);

    const Key key{frame->width, frame->height, frame->format, frame->colorspace, frame->color_range, output, filter};
    if (!m_scaler || !(key == m_key)) {
        m_scaler.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), output.width(),
                                      output.height(), AV_PIX_FMT_BGRA, filter, nullptr, nullptr, nullptr));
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
                             : m_pictures.acquire(output, QImage::Format_ARGB32_Premultiplied, m_largestPictureBytes);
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
