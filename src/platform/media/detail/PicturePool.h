#pragma once
// Pictures a reader writes its frames into, reused once nobody holds them any more. A new 8 MB
// picture per 1080p frame costs more than converting into it: fresh pages are faulted in and
// zeroed, and the freed ones handed back to the system, every frame.

#include <QImage>
#include <QSize>

#include <array>
#include <cstring>

namespace pal::media_detail {

class PicturePool {
public:
    // A picture of the size and format that only the pool holds, to be written and then handed out
    // as a copy (which shares it). A new one from `make(size, format)` when every kept picture is
    // still held elsewhere; it may be null when there is no memory.
    template <typename Make>
    QImage& acquire(QSize size, QImage::Format format, Make&& make)
    {
        for (QImage& kept : m_pictures) {
            if (!kept.isNull() && kept.isDetached() && kept.size() == size && kept.format() == format)
                return kept;
        }
        QImage& slot = m_pictures[m_next];
        m_next = (m_next + 1) % m_pictures.size();
        slot = make(size, format);
        return slot;
    }

    // Fills every slot nobody else holds with a picture of the size and format, its pages written
    // once, so that the first pictures after this cost no more than the later ones.
    template <typename Make>
    void prepare(QSize size, QImage::Format format, Make&& make)
    {
        for (QImage& kept : m_pictures) {
            if (!kept.isNull() && (!kept.isDetached() || (kept.size() == size && kept.format() == format)))
                continue;
            kept = make(size, format);
            if (!kept.isNull())
                std::memset(kept.bits(), 0, std::size_t(kept.sizeInBytes()));
        }
    }

private:
    // Enough for the frame being converted, the one a reader keeps ahead and two in use downstream.
    std::array<QImage, 4> m_pictures;
    std::size_t m_next = 0;
};

} // namespace pal::media_detail
