#pragma once
// Pictures a reader writes its frames into, reused once nobody holds them any more. A new 8 MB
// picture per 1080p frame costs more than converting into it: fresh pages are faulted in and
// zeroed, and the freed ones handed back to the system, every frame.

#include <QImage>
#include <QSize>

#include <cstring>
#include <vector>

namespace pal::media_detail {

class PicturePool {
public:
    // A picture of the size and format that only the pool holds, to be written and then handed out
    // as a copy (which shares it). A new one from `make(size, format)` when every kept picture is
    // still held elsewhere; it may be null when there is no memory.
    template <typename Make>
    QImage& acquire(QSize size, QImage::Format format, Make&& make)
    {
        QImage* unused = nullptr; // of another size or format, and held by nobody
        for (QImage& kept : m_pictures) {
            if (!kept.isNull() && !kept.isDetached())
                continue;
            if (!kept.isNull() && kept.size() == size && kept.format() == format)
                return kept;
            if (!unused)
                unused = &kept;
        }
        // A picture of another size that nobody holds makes room for this one: an export's
        // pictures change size each time a zoom starts or ends, and keeping both sizes held up to
        // twice the memory for the few faulted-in pages a change saves.
        if (unused) {
            *unused = make(size, format);
            return *unused;
        }
        // Otherwise the pool grows to what its users hold at once (an export holds a frame per
        // drawing worker and a few gathered ahead), up to a bound.
        if (m_pictures.size() < maxPictures) {
            m_pictures.push_back(make(size, format));
            return m_pictures.back();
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
        if (m_pictures.size() < preparedPictures)
            m_pictures.resize(preparedPictures);
        for (QImage& kept : m_pictures) {
            if (!kept.isNull() && (!kept.isDetached() || (kept.size() == size && kept.format() == format)))
                continue;
            kept = make(size, format);
            if (!kept.isNull())
                std::memset(kept.bits(), 0, std::size_t(kept.sizeInBytes()));
        }
    }

private:
    // Made ready beforehand: enough for the frame being converted, the one a reader keeps ahead and
    // two in use downstream.
    static constexpr std::size_t preparedPictures = 4;
    // Kept at most; past this a picture still in use is let go to its users and a new one made.
    static constexpr std::size_t maxPictures = 12;
    std::vector<QImage> m_pictures;
    std::size_t m_next = 0;
};

} // namespace pal::media_detail
