#include "editor/timeline/LaneSprites.h"

#include "editor/timeline/model/ClipBlock.h"
#include "platform/image/ImageCache.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace pal::timeline {
namespace {

// Room for the pictures of a few rows of an hour at zoom 1 on a 2x screen, and more.
constexpr qint64 spriteBudgetBytes = qint64(64) << 20;
constexpr int largestSpriteSide = 4096;
// The place within a device pixel is kept to 1/64, as fine as the rasterizer places edges.
constexpr double spritePhaseSteps = 64;

bool spritesEnabled = true;

// Items drawn once (by a hash of their key): a picture is made the second time an item is drawn the
// same way, so that what changes on every drawing (the block being dragged, every block while the
// zoom changes) never pays for pictures it won't use. A clash of hashes only makes a picture early.
class SeenSprites {
public:
    // Whether the key was seen before; remembers it.
    bool seenBefore(std::size_t hash)
    {
        if (m_hashes.size() > 16384)
            m_hashes.clear();
        return !m_hashes.insert(hash).second;
    }
    void clear() { m_hashes.clear(); }

private:
    std::unordered_set<std::size_t> m_hashes;
};

SeenSprites& seenSprites()
{
    static SeenSprites seen;
    return seen;
}

ImageCache& spriteCache()
{
    static ImageCache cache(spriteBudgetBytes);
    return cache;
}

struct SpritePlace {
    QPoint pixel;  // the device pixel of the picture's top-left corner
    QPointF phase; // where in that pixel the area begins, in device pixels
    QSize pixels;
    qreal ratio = 1;
};

// Where a picture of `area` goes on the painter's device; nothing when the painter turns or
// scales beyond its pixel ratio, or when the area is too large to keep.
std::optional<SpritePlace> spritePlace(const QPainter& painter, const QRectF& area)
{
    if (!spritesEnabled || !painter.device() || !area.isValid())
        return std::nullopt;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio)
        return std::nullopt;
    const QPointF origin = t.map(area.topLeft());
    const auto split = [](double at, int& pixel) {
        double whole = std::floor(at);
        double phase = std::round((at - whole) * spritePhaseSteps) / spritePhaseSteps;
        if (phase >= 1) {
            whole += 1;
            phase = 0;
        }
        pixel = int(whole);
        return phase;
    };
    SpritePlace place;
    place.ratio = ratio;
    if (!(std::abs(origin.x()) < 1e9 && std::abs(origin.y()) < 1e9))
        return std::nullopt;
    place.phase.setX(split(origin.x(), place.pixel.rx()));
    place.phase.setY(split(origin.y(), place.pixel.ry()));
    const double width = std::ceil(area.width() * ratio + place.phase.x());
    const double height = std::ceil(area.height() * ratio + place.phase.y());
    if (width > largestSpriteSide || height > largestSpriteSide)
        return std::nullopt;
    place.pixels = QSize(int(width), int(height));
    return place;
}

} // namespace

SpriteKey::SpriteKey(std::u16string_view kind)
    : m_text(reinterpret_cast<const QChar*>(kind.data()), qsizetype(kind.size()))
{
    m_text += QChar(u'|');
}

void SpriteKey::addBits(const void* data, std::size_t bytes)
{
    const qsizetype before = m_text.size();
    m_text.resize(before + qsizetype((bytes + 1) / 2));
    m_text[m_text.size() - 1] = QChar(0);
    std::memcpy(m_text.data() + before, data, bytes);
}

SpriteKey& SpriteKey::add(double value)
{
    // 0 and -0 draw the same.
    if (value == 0)
        value = 0;
    addBits(&value, sizeof value);
    return *this;
}

SpriteKey& SpriteKey::add(bool value)
{
    m_text += QChar(value ? u'1' : u'0');
    return *this;
}

SpriteKey& SpriteKey::add(const QColor& color)
{
    const QRgba64 rgba = color.rgba64();
    addBits(&rgba, sizeof rgba);
    return *this;
}

SpriteKey& SpriteKey::add(std::string_view text)
{
    const std::uint64_t size = text.size();
    addBits(&size, sizeof size);
    addBits(text.data(), text.size());
    return *this;
}

SpriteKey& SpriteKey::add(const QString& text)
{
    const std::uint64_t size = std::uint64_t(text.size());
    addBits(&size, sizeof size);
    m_text += text;
    return *this;
}

SpriteKey& SpriteKey::add(std::span<const BlockBar> bars)
{
    const std::uint64_t size = bars.size();
    addBits(&size, sizeof size);
    for (const BlockBar& bar : bars) {
        const double values[] = {bar.x, bar.y, bar.width, bar.height};
        addBits(values, sizeof values);
    }
    return *this;
}

SpriteKey& SpriteKey::add(std::span<const QPointF> points)
{
    const std::uint64_t size = points.size();
    addBits(&size, sizeof size);
    for (const QPointF& point : points) {
        const double values[] = {point.x(), point.y()};
        addBits(values, sizeof values);
    }
    return *this;
}

bool fitsSprite(const QPainter& painter, const QRectF& area) { return spritePlace(painter, area).has_value(); }

void paintThroughSprite(QPainter& painter, const QRectF& area, const SpriteKey& key,
                        const std::function<void(QPainter&)>& paint)
{
    const auto place = spritePlace(painter, area);
    if (!place) {
        paint(painter);
        return;
    }
    QString fullKey = key.text();
    SpriteKey where(u"at");
    where.add(place->ratio).add(place->phase.x()).add(place->phase.y()).add(area.width()).add(area.height());
    fullKey += where.text();

    QImage sprite;
    if (auto kept = spriteCache().find(fullKey)) {
        sprite = std::move(*kept);
    } else if (!seenSprites().seenBefore(qHash(fullKey))) {
        paint(painter);
        return;
    } else {
        sprite = QImage(place->pixels, QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(place->ratio);
        // Cleared by hand: QImage::fill hands large images to a thread pool, which costs more here.
        std::memset(sprite.bits(), 0, std::size_t(sprite.sizeInBytes()));
        QPainter p(&sprite);
        // Strip coordinates, with the area's corner where it falls within its device pixel.
        p.translate(place->phase.x() / place->ratio - area.left(), place->phase.y() / place->ratio - area.top());
        paint(p);
        p.end();
        spriteCache().insert(fullKey, sprite);
    }
    // Placed pixel for pixel: the target rectangle is the picture's own size on the device.
    const QTransform inverse = painter.deviceTransform().inverted();
    const QPointF corner = inverse.map(QPointF(place->pixel));
    const QSizeF size(sprite.width() / place->ratio, sprite.height() / place->ratio);
    painter.drawImage(QRectF(corner, size), sprite, QRectF(sprite.rect()));
}

void forgetLaneSprites()
{
    spriteCache().clear();
    seenSprites().clear();
}

void setLaneSpritesEnabled(bool enabled) { spritesEnabled = enabled; }

} // namespace pal::timeline
