#include "platform/media/detail/PicturePool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pal::media_detail {

struct PicturePool::Block {
    void* bytes = nullptr;
    std::size_t capacity = 0;

    explicit Block(std::size_t size) : bytes(std::malloc(size)), capacity(bytes ? size : 0) {}
    ~Block() { std::free(bytes); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

namespace {

using BlockHold = std::shared_ptr<void>;

// A picture over the block's memory that keeps the block alive as long as any copy of it lives.
QImage pictureOver(const BlockHold& block, void* bytes, QSize size, QImage::Format format)
{
    auto* hold = new BlockHold(block);
    QImage image(static_cast<uchar*>(bytes), size.width(), size.height(), qsizetype(size.width()) * 4, format,
                 [](void* info) { delete static_cast<BlockHold*>(info); }, hold);
    if (image.isNull())
        delete hold;
    return image;
}

} // namespace

std::size_t PicturePool::bytesFor(QSize size) const
{
    return std::size_t(std::max(size.width(), 0)) * 4 * std::size_t(std::max(size.height(), 0)) + m_tailBytes;
}

QImage& PicturePool::fit(Slot& slot, QSize size, QImage::Format format, std::size_t reserveBytes)
{
    const std::size_t needed = bytesFor(size);
    // Let go of the old picture first: its memory is reused, or freed before more is asked for.
    slot.picture = QImage();
    if (!slot.block || slot.block->capacity < needed) {
        slot.block.reset();
        slot.block = std::make_shared<Block>(std::max(needed, reserveBytes));
        ++m_blocksMade;
        if (!slot.block->bytes) {
            slot.block.reset();
            return slot.picture;
        }
    }
    slot.picture = pictureOver(slot.block, slot.block->bytes, size, format);
    return slot.picture;
}

QImage& PicturePool::acquire(QSize size, QImage::Format format, std::size_t reserveBytes)
{
    const std::size_t needed = bytesFor(size);
    Slot* roomy = nullptr; // held by nobody, with memory enough
    Slot* unused = nullptr; // held by nobody
    for (Slot& slot : m_slots) {
        if (slot.heldElsewhere())
            continue;
        if (slot.shows(size, format))
            return slot.picture;
        if (!roomy && slot.block && slot.block->capacity >= needed)
            roomy = &slot;
        if (!unused)
            unused = &slot;
    }
    // A picture of another size that nobody holds makes room for this one, in its own memory when
    // that is large enough, so that the pool holds what its users hold at once, not that for each
    // size.
    if (roomy)
        return fit(*roomy, size, format, reserveBytes);
    if (unused)
        return fit(*unused, size, format, reserveBytes);
    // Otherwise the pool grows to what its users hold at once (an export holds a frame per drawing
    // worker and a few gathered ahead), up to a bound.
    if (m_slots.size() < maxPictures) {
        m_slots.emplace_back();
        return fit(m_slots.back(), size, format, reserveBytes);
    }
    // The picture in this slot stays with its users, with its memory.
    Slot& slot = m_slots[m_next];
    m_next = (m_next + 1) % m_slots.size();
    slot = Slot{};
    return fit(slot, size, format, reserveBytes);
}

void PicturePool::prepare(QSize size, QImage::Format format)
{
    if (m_slots.size() < preparedPictures)
        m_slots.resize(preparedPictures);
    for (Slot& slot : m_slots) {
        if (slot.heldElsewhere() || slot.shows(size, format))
            continue;
        QImage& picture = fit(slot, size, format, 0);
        if (!picture.isNull())
            std::memset(picture.bits(), 0, std::size_t(picture.sizeInBytes()));
    }
}

} // namespace pal::media_detail
