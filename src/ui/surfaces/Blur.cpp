#include "ui/surfaces/Blur.h"

#include <QPaintDevice>
#include <QPainter>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pal {
namespace {

// Beyond this deviation the picture is blurred at a smaller size first.
constexpr qreal largestDirectSigmaPixels = 4.0;
constexpr qsizetype shadowCacheBudgetBytes = 16 * 1024 * 1024;

std::vector<float> gaussianKernel(qreal sigma)
{
    const int reach = static_cast<int>(std::ceil(sigma * 3.0));
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    double sum = 0.0;
    for (int i = -reach; i <= reach; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[static_cast<std::size_t>(i + reach)] = static_cast<float>(w);
        sum += w;
    }
    for (float& w : kernel)
        w = static_cast<float>(w / sum);
    return kernel;
}

// One pass along rows (horizontal) or columns, reading `from` and writing `to`.
void blurPass(const QImage& from, QImage& to, const std::vector<float>& kernel, bool horizontal, BlurEdge edge)
{
    const int width = from.width();
    const int height = from.height();
    const int reach = static_cast<int>(kernel.size() / 2);
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = horizontal ? reinterpret_cast<const QRgb*>(from.constScanLine(l))[i]
                                                           : reinterpret_cast<const QRgb*>(from.constScanLine(i))[l];
        for (int i = 0; i < length; ++i) {
            float a = 0, r = 0, g = 0, b = 0;
            const auto add = [&](QRgb p, float w) {
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            };
            if (i >= reach && i + reach < length) {
                // Away from the ends every tap is inside the line: no edge rule to apply.
                const QRgb* from = line.data() + (i - reach);
                for (std::size_t k = 0; k < kernel.size(); ++k)
                    add(from[k], kernel[k]);
            } else {
                for (int k = -reach; k <= reach; ++k) {
                    int j = i + k;
                    if (j < 0 || j >= length) {
                        if (edge == BlurEdge::transparent)
                            continue;
                        j = std::clamp(j, 0, length - 1);
                    }
                    add(line[static_cast<std::size_t>(j)], kernel[static_cast<std::size_t>(k + reach)]);
                }
            }
            const auto byte = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
            const int alpha = byte(a);
            // Premultiplied colour never exceeds its alpha.
            const QRgb out = qRgba(std::min(byte(r), alpha), std::min(byte(g), alpha), std::min(byte(b), alpha), alpha);
            if (horizontal)
                reinterpret_cast<QRgb*>(to.scanLine(l))[i] = out;
            else
                reinterpret_cast<QRgb*>(to.scanLine(i))[l] = out;
        }
    }
}

QImage blurDirect(QImage image, qreal sigma, BlurEdge edge)
{
    const std::vector<float> kernel = gaussianKernel(sigma);
    QImage temp(image.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(image, temp, kernel, true, edge);
    blurPass(temp, image, kernel, false, edge);
    return image;
}

struct ShadowCache {
    struct Entry {
        QString key;
        QImage image;
    };
    std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index;
    qsizetype bytes = 0;

    std::optional<QImage> find(const QString& key)
    {
        std::lock_guard lock(mutex);
        const auto it = index.find(key);
        if (it == index.end())
            return std::nullopt;
        entries.splice(entries.begin(), entries, it->second);
        return it->second->image;
    }

    void insert(const QString& key, const QImage& image)
    {
        std::lock_guard lock(mutex);
        if (index.contains(key) || image.sizeInBytes() > shadowCacheBudgetBytes)
            return;
        entries.push_front({key, image});
        index.emplace(key, entries.begin());
        bytes += image.sizeInBytes();
        while (bytes > shadowCacheBudgetBytes) {
            bytes -= entries.back().image.sizeInBytes();
            index.erase(entries.back().key);
            entries.pop_back();
        }
    }
};

std::atomic<int>& shadowBlurs()
{
    static std::atomic<int> count{0};
    return count;
}

ShadowCache& shadowCache()
{
    static ShadowCache cache;
    return cache;
}

QString shadowKey(const QPainterPath& shape, const QColor& color, qreal radius, qreal ratio)
{
    const QPointF origin = shape.boundingRect().topLeft();
    QString key = QStringLiteral("%1|%2|%3|").arg(color.rgba()).arg(radius).arg(ratio);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        key += QStringLiteral("%1:%2,%3;").arg(int(e.type)).arg(e.x - origin.x()).arg(e.y - origin.y());
    }
    return key;
}

}  // namespace

QImage gaussianBlurred(const QImage& source, qreal sigma, BlurEdge edge)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || !(sigma > 0))
        return image;
    if (sigma <= largestDirectSigmaPixels)
        return blurDirect(std::move(image), sigma, edge);
    const qreal factor = sigma / largestDirectSigmaPixels;
    const QSize small(qMax(1, qRound(image.width() / factor)), qMax(1, qRound(image.height() / factor)));
    QImage reduced = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    reduced = blurDirect(std::move(reduced), largestDirectSigmaPixels, edge);
    return reduced.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

qreal shadowReach(qreal radius)
{
    return std::max(radius, 0.0) * 1.5;
}

QMargins shadowMargins(qreal radius, qreal offsetY)
{
    const int reach = static_cast<int>(std::ceil(shadowReach(radius)));
    const int offset = static_cast<int>(std::ceil(offsetY));
    return {reach, std::max(0, reach - offset), reach, reach + offset};
}

void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal reach = std::ceil(shadowReach(radius)) + 1.0;
    const QRectF bounds = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
    const QString key = shadowKey(shape, color, radius, ratio);

    // A wide blur is made, and kept, at a reduced size and drawn enlarged: the same soft picture
    // at a fraction of the memory, so that a window-sized panel's shadow at twice the pixel
    // density still fits the cache instead of being blurred again at every repaint.
    const qreal sigma = radius / 2.0 * ratio;
    const qreal reduction = std::max(1.0, sigma / largestDirectSigmaPixels);
    const qreal scale = ratio / reduction;
    QImage blurred;
    if (auto cached = shadowCache().find(key)) {
        blurred = *cached;
    } else {
        QImage mask((bounds.size() * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.translate(-bounds.topLeft());
            p.fillPath(shape, color);
        }
        blurred = blurDirect(std::move(mask), sigma / reduction, BlurEdge::transparent);
        shadowCache().insert(key, blurred);
        shadowBlurs().fetch_add(1, std::memory_order_relaxed);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(bounds.topLeft() + offset, QSizeF(blurred.size()) / scale), blurred);
    painter.restore();
}

int shadowBlurCount()
{
    return shadowBlurs().load(std::memory_order_relaxed);
}

}  // namespace pal
