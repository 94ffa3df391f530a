#include "platform/image/ImageCache.h"

#include "platform/image/ImageBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pal {
namespace {

// A picture whose first pixel names it, so a lookup can check it got the right one.
QImage tagged(int tag, int side = 50)
{
    QImage image = makeImage(QSize(side, side));
    image.setPixel(0, 0, qRgba(tag & 0xFF, (tag >> 8) & 0xFF, 0, 255));
    return image;
}

int tagOf(const QImage& image) { return qRed(image.pixel(0, 0)) | qGreen(image.pixel(0, 0)) << 8; }

TEST(ImageCache, EvictsTheLeastRecentlyUsedFirst)
{
    const qint64 cost = ImageCache::costOf(tagged(0));
    ImageCache cache(3 * cost);
    cache.insert("a", tagged(1));
    cache.insert("b", tagged(2));
    cache.insert("c", tagged(3));
    ASSERT_TRUE(cache.find("a")); // a is now the most recent; b the least
    cache.insert("d", tagged(4));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(tagOf(*cache.find("a")), 1);
    EXPECT_EQ(tagOf(*cache.find("c")), 3);
    EXPECT_EQ(tagOf(*cache.find("d")), 4);
    EXPECT_EQ(cache.usedBytes(), 3 * cost);

    // A bigger picture pushes out as many old ones as it needs, oldest first (a, c, d were
    // just found in that order).
    cache.insert("big", tagged(5, 80));
    EXPECT_LE(cache.usedBytes(), cache.budgetBytes());
    EXPECT_FALSE(cache.find("a"));
    EXPECT_TRUE(cache.find("big"));
}

TEST(ImageCache, ReplacesKeysAndRefusesWhatCanNeverFit)
{
    const qint64 cost = ImageCache::costOf(tagged(0));
    ImageCache cache(2 * cost);
    cache.insert("a", tagged(1));
    cache.insert("a", tagged(2));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.usedBytes(), cost);
    EXPECT_EQ(tagOf(*cache.find("a")), 2);

    cache.insert("huge", tagged(3, 200));
    EXPECT_FALSE(cache.find("huge"));
    EXPECT_TRUE(cache.find("a")); // nothing was evicted for it

    cache.insert("huge-a", tagged(4, 200));
    cache.insert("a", tagged(5, 200)); // replacing with a picture too big drops the old one
    EXPECT_FALSE(cache.find("a"));
    cache.remove("missing");
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.usedBytes(), 0);
}

TEST(ImageCache, AnEntryLimitEvictsTheLeastRecentlyUsedWithBudgetToSpare)
{
    ImageCache cache(1'000 * ImageCache::costOf(tagged(0)), 2);
    cache.insert("a", tagged(1));
    cache.insert("b", tagged(2));
    ASSERT_TRUE(cache.find("a"));
    cache.insert("b", tagged(3)); // replacing a key does not count as a new entry
    EXPECT_TRUE(cache.find("a"));
    cache.insert("c", tagged(4)); // a was used after b
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(tagOf(*cache.find("a")), 1);
    EXPECT_EQ(tagOf(*cache.find("c")), 4);
    EXPECT_EQ(cache.count(), 2);

    ImageCache none(1'000 * ImageCache::costOf(tagged(0)), 0);
    none.insert("a", tagged(1));
    EXPECT_FALSE(none.find("a"));
}

TEST(ImageCache, StaysWithinBudgetAndKeepsRecencyUnderConcurrentUse)
{
    // Each writer inserts its own keys in order. Whatever the interleaving, a writer's newer
    // entry was used more recently than its older ones, so what survives of each writer must be
    // a run of its newest keys, and every entry must hold its own picture.
    constexpr int writers = 4;
    constexpr int keysPerWriter = 400;
    const qint64 cost = ImageCache::costOf(tagged(0));
    ImageCache cache(20 * cost);
    std::atomic<bool> running{true};
    std::atomic<qint64> worstSeen{0};
    std::thread monitor([&] {
        while (running) {
            const qint64 used = cache.usedBytes();
            qint64 worst = worstSeen.load();
            while (used > worst && !worstSeen.compare_exchange_weak(worst, used)) {
            }
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&cache, w] {
            for (int k = 0; k < keysPerWriter; ++k) {
                const int tag = w * keysPerWriter + k;
                cache.insert(QString("w%1-%2").arg(w).arg(k), tagged(tag));
                (void)cache.find(QString("absent-%1").arg(tag)); // misses change nothing
            }
        });
    for (auto& t : threads)
        t.join();
    running = false;
    monitor.join();

    EXPECT_LE(worstSeen.load(), cache.budgetBytes());
    EXPECT_EQ(cache.usedBytes(), 20 * cost);
    int found = 0;
    for (int w = 0; w < writers; ++w) {
        bool seenGap = false;
        for (int k = keysPerWriter - 1; k >= 0; --k) {
            const std::optional<QImage> image = cache.find(QString("w%1-%2").arg(w).arg(k));
            if (!image) {
                seenGap = true;
                continue;
            }
            EXPECT_FALSE(seenGap) << "writer " << w << " kept key " << k << " after losing a newer one";
            EXPECT_EQ(tagOf(*image), w * keysPerWriter + k);
            ++found;
        }
    }
    EXPECT_EQ(found, 20);
}

} // namespace
} // namespace pal
