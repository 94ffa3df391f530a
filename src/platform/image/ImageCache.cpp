#include "platform/image/ImageCache.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace pal {

ImageCache::ImageCache(qint64 budgetBytes, int maxEntries)
    : budget_(std::max<qint64>(budgetBytes, 0))
    , maxEntries_(std::max(maxEntries, 0))
{
}

qint64 ImageCache::costOf(const QImage& image)
{
    return std::max<qint64>(image.sizeInBytes(), 0);
}

std::optional<QImage> ImageCache::find(const QString& key)
{
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end())
        return std::nullopt;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->image;
}

void ImageCache::insert(const QString& key, const QImage& image)
{
    const qint64 cost = costOf(image);
    const std::lock_guard lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
        used_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }
    if (cost > budget_ || maxEntries_ == 0)
        return;
    evictUntilFits(cost);
    order_.push_front(Entry{key, image, cost});
    index_.emplace(key, order_.begin());
    used_ += cost;
}

void ImageCache::evictUntilFits(qint64 incoming)
{
    while (!order_.empty() && (used_ + incoming > budget_ || qsizetype(order_.size()) >= maxEntries_)) {
        const Entry& last = order_.back();
        used_ -= last.cost;
        index_.erase(last.key);
        order_.pop_back();
    }
}

void ImageCache::remove(const QString& key)
{
    const std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end())
        return;
    used_ -= found->second->cost;
    order_.erase(found->second);
    index_.erase(found);
}

void ImageCache::clear()
{
    const std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
    used_ = 0;
}

qint64 ImageCache::usedBytes() const
{
    const std::lock_guard lock(mutex_);
    return used_;
}

int ImageCache::count() const
{
    const std::lock_guard lock(mutex_);
    return int(order_.size());
}

std::optional<QString> fileVersionKey(const std::filesystem::path& file)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return QStringLiteral("%1|%2").arg(bytes).arg(ticks);
}

} // namespace pal
