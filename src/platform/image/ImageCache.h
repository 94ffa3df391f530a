#pragma once
// Decoded and rendered pictures kept by a text key under a byte budget, and optionally under a
// number of entries. When an insert would go over either limit, the least recently used entries
// leave first; a picture larger than the whole budget is not kept. All members may be called
// from any thread at the same time.

#include <QImage>
#include <QString>

#include <filesystem>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pal {

class ImageCache {
public:
    explicit ImageCache(qint64 budgetBytes, int maxEntries = std::numeric_limits<int>::max());

    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The picture under the key, which becomes the most recently used; nothing when absent.
    // The returned QImage shares its pixels with the cache (no copy).
    std::optional<QImage> find(const QString& key);

    // Stores or replaces the picture under the key as the most recently used entry.
    void insert(const QString& key, const QImage& image);

    void remove(const QString& key);
    void clear();

    qint64 budgetBytes() const { return budget_; }
    int maxEntries() const { return maxEntries_; }
    qint64 usedBytes() const;
    int count() const;

    // What an entry counts against the budget.
    static qint64 costOf(const QImage& image);

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost = 0;
    };
    using Order = std::list<Entry>; // most recently used first

    void evictUntilFits(qint64 incoming);

    const qint64 budget_;
    const int maxEntries_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<QString, Order::iterator> index_;
    qint64 used_ = 0;
};

// A part of a key that changes whenever the file at the path is replaced or rewritten (its size
// and modification time), so that a cached picture of an old version is never handed out.
// Nothing when the file can't be looked at.
std::optional<QString> fileVersionKey(const std::filesystem::path& file);

} // namespace pal
