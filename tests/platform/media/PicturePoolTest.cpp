#include "platform/media/detail/PicturePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pal::media_detail {
namespace {

constexpr auto format = QImage::Format_ARGB32_Premultiplied;

// A reader's pictures change size each time an export's zoom starts or ends. Pictures that nobody
// holds any more make room for the new ones, so the pool holds what its users hold at once, not
// that for each size; a picture takes the new size in the memory it has when that is large enough,
// so that memory is made again only when a larger size comes that wasn't reserved for. Pictures
// still held are never written again.
TEST(PicturePool, PicturesNobodyHoldsTakeANewSizeInTheirOwnMemoryWhenItIsLargeEnough)
{
    const QSize small(48, 36);
    const QSize large(64, 36);
    const std::size_t largeBytes = 64 * 36 * 4;
    struct Case {
        const char* name;
        std::vector<QSize> sizes;
        std::size_t reserve;
        std::size_t blocks; // made over the whole run, three held at a time
    };
    const Case cases[] = {
        {"one size", {small, small, small}, 0, 3},
        {"large first, then back and forth", {large, small, large, small}, 0, 3},
        {"small first, nothing reserved", {small, large, small, large}, 0, 6},
        {"small first, room reserved for the large", {small, large, small, large}, largeBytes, 3},
    };
    for (const Case& c : cases) {
        PicturePool pool;
        for (const QSize size : c.sizes) {
            // Three held at once, as a reader's users hold them, then let go.
            std::vector<QImage> held;
            for (int i = 0; i < 3; ++i) {
                QImage& picture = pool.acquire(size, format, c.reserve);
                ASSERT_EQ(picture.size(), size) << c.name;
                ASSERT_EQ(picture.format(), format) << c.name;
                // Written whole: a picture over too small a memory would run past it.
                std::memset(picture.bits(), 0x40 + i, std::size_t(picture.sizeInBytes()));
                for (const QImage& other : held)
                    EXPECT_NE(other.constBits(), picture.constBits()) << c.name;
                held.push_back(picture);
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(held[std::size_t(i)].pixel(size.width() - 1, size.height() - 1) & 0xff, QRgb(0x40 + i))
                    << c.name << ": a held picture was written again";
        }
        EXPECT_EQ(pool.blocksMade(), c.blocks) << c.name;
    }
}

// A picture outlives the pool and its memory stays valid while any copy of it lives, even after
// the pool made another picture in that slot.
TEST(PicturePool, AHeldPictureKeepsItsMemoryWhateverThePoolDoesNext)
{
    QImage kept;
    {
        PicturePool pool;
        QImage& first = pool.acquire(QSize(32, 16), format);
        first.fill(qRgba(10, 20, 30, 255));
        kept = first;
        for (int i = 0; i < 20; ++i)
            pool.acquire(QSize(40, 16), format).fill(Qt::black);
    }
    EXPECT_EQ(kept.pixel(31, 15), qRgba(10, 20, 30, 255));
}

} // namespace
} // namespace pal::media_detail
