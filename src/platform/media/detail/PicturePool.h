#pragma once
// Pictures a reader writes its frames into, reused once nobody holds them any more. A new 8 MB
// picture per 1080p frame costs more than converting into it: fresh pages are faulted in and
// zeroed, and the freed ones handed back to the system, every frame. A picture's memory outlives
// its size: an export's pictures change size each time a zoom starts or ends, and a picture that
// nobody holds takes the new size in the memory it has when that is large enough.

#include <QImage>
#include <QSize>

#include <cstddef>
#include <memory>
#include <vector>

namespace pal::media_detail {

class PicturePool {
public:
    // `tailBytes`: room past the last row of each picture, for writers that write whole blocks past
    // a row's end.
    explicit PicturePool(std::size_t tailBytes = 0) : m_tailBytes(tailBytes) {}

    // A picture of the size and format (32 bits a pixel) that only the pool holds, to be written
    // and then handed out as a copy (which shares it). New memory is made, for at least
    // `reserveBytes`, only when no picture that nobody holds has enough; the picture is null when
    // there is no memory.
    QImage& acquire(QSize size, QImage::Format format, std::size_t reserveBytes = 0);

    // Fills every slot nobody else holds with a picture of the size and format, its pages written
    // once, so that the first pictures after this cost no more than the later ones.
    void prepare(QSize size, QImage::Format format);

    // Blocks of memory made so far.
    std::size_t blocksMade() const { return m_blocksMade; }

private:
    struct Block;
    struct Slot {
        std::shared_ptr<Block> block;
        QImage picture;

        bool heldElsewhere() const { return !picture.isNull() && !picture.isDetached(); }
        bool shows(QSize size, QImage::Format format) const
        {
            return !picture.isNull() && picture.size() == size && picture.format() == format;
        }
    };

    std::size_t bytesFor(QSize size) const;
    // The slot's picture made anew over its block, a new block first when it has too little room.
    QImage& fit(Slot& slot, QSize size, QImage::Format format, std::size_t reserveBytes);

    // Made ready beforehand: enough for the frame being converted, the one a reader keeps ahead and
    // two in use downstream.
    static constexpr std::size_t preparedPictures = 4;
    // Kept at most; past this a picture still in use is let go to its users and a new one made.
    static constexpr std::size_t maxPictures = 12;
    std::size_t m_tailBytes;
    std::vector<Slot> m_slots;
    std::size_t m_next = 0;
    std::size_t m_blocksMade = 0;
};

} // namespace pal::media_detail
