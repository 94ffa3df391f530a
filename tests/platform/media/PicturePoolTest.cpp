#include "platform/media/detail/PicturePool.h"

#include <gtest/gtest.h>

#include <vector>

namespace pal::media_detail {
namespace {

// Pictures alive, counted as they are made and freed.
int livePictures = 0;

QImage makePicture(QSize size, QImage::Format format)
{
    auto* pixels = new uchar[std::size_t(size.width()) * std::size_t(size.height()) * 4];
    ++livePictures;
    return QImage(
        pixels, size.width(), size.height(), size.width() * 4, format,
        [](void* memory) {
            delete[] static_cast<uchar*>(memory);
            --livePictures;
        },
        pixels);
}

// A reader's pictures change size each time an export's zoom starts or ends. Pictures of the old
// size that nobody holds any more make room for the new ones, so the pool holds what its users hold
// at once, not that for each size; pictures still held are never written again.
TEST(PicturePool, PicturesOfAnotherSizeNobodyHoldsMakeRoomInsteadOfTheKeptGrowing)
{
    constexpr auto format = QImage::Format_ARGB32_Premultiplied;
    const QSize sizes[] = {{64, 36}, {48, 36}, {64, 36}, {48, 36}};
    livePictures = 0;
    PicturePool pool;
    for (const QSize size : sizes) {
        // Three held at once, as a reader's users hold them, then let go.
        std::vector<QImage> held;
        for (int i = 0; i < 3; ++i) {
            QImage& picture = pool.acquire(size, format, makePicture);
            ASSERT_EQ(picture.size(), size);
            for (const QImage& other : held)
                EXPECT_NE(other.constBits(), picture.constBits());
            held.push_back(picture);
        }
    }
    EXPECT_EQ(livePictures, 3);
}

} // namespace
} // namespace pal::media_detail
