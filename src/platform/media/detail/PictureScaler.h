#pragma once
// Turns decoded video frames into premultiplied BGRA pictures of a chosen size. The scaler is rebuilt
// only when the frames' format or the output size changes, and opaque pictures are written into
// pooled storage that is reused once nobody holds it. One scaler belongs to one thread at a time.

#include "platform/media/MediaError.h"
#include "platform/media/detail/LibavOwners.h"
#include "platform/media/detail/PicturePool.h"

#include <QImage>
#include <QSize>

#include <expected>

struct AVFrame;

namespace pal::media_detail {

class PictureScaler {
public:
    // An empty size keeps the frame's own.
    std::expected<QImage, MediaError> convert(const AVFrame* frame, QSize outputSize);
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

        bool operator==(const Key&) const = default;
    };

    SwsContextPtr m_scaler;
    Key m_key;
    PicturePool m_pictures;
};

} // namespace pal::media_detail
