#pragma once
// Turns decoded video frames into premultiplied BGRA pictures of a chosen size. The scaler is rebuilt
// only when the frames' format or the output size changes, and opaque pictures are written into
// pooled storage that is reused once nobody holds it. One scaler belongs to one thread at a time.

#include "platform/media/MediaError.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/PicturePool.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <expected>

struct AVFrame;

namespace pal::media_detail {

// How a picture is resampled to another size.
enum class PictureSampling {
    // Each output pixel averages the source pixels under it: smooth at any reduction.
    averaged,
    // As a smooth (bilinear) draw of the full picture at that size would sample it, within a level
    // or two, for pictures reduced by less than half. The planes are resized in the frame's own
    // format first and then converted, which costs less than doing both at once.
    likeBilinearDraw,
};

// Whether the frame's pictures are opaque: its format has no alpha.
bool picturesOpaque(const AVFrame* frame);

class PictureScaler {
public:
    PictureScaler();

    // An empty size keeps the frame's own.
    std::expected<QImage, MediaError> convert(const AVFrame* frame, QSize outputSize,
                                              PictureSampling sampling = PictureSampling::averaged);
    // Makes ready the pictures that opaque frames are converted into at that size: fresh pages cost
    // more than the conversion, so a player has them made before playback needs them.
    void preparePictures(QSize outputSize);

private:
    struct Key {
        int width = 0;
        int height = 0;
        int pixelFormat = -1;
        int colorSpace = 0;
        int colorRange = 0;
        QSize output;
        int filter = 0;

        bool operator==(const Key&) const = default;
    };

    // The frame resized in its own format, for PictureSampling::likeBilinearDraw.
    const AVFrame* resized(const AVFrame* frame, QSize outputSize);

    SwsContextPtr m_scaler;
    Key m_key;
    PicturePool m_pictures;
    std::size_t m_largestPictureBytes = 0;
    SwsContextPtr m_resizer;
    Key m_resizerKey;
    FramePtr m_resized;
};

} // namespace pal::media_detail
