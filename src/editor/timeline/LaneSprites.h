#pragma once
// Lane items (blocks, wells) drawn once into a picture and placed again while what they show stays
// the same. Antialiased fills of rounded shapes are what a lane costs; a row drawn anew after a
// change elsewhere, or after the strip scrolled by whole pixels, places its unchanged blocks as
// pictures instead. A picture keeps the item's position within a device pixel (to 1/64), so a
// placed picture covers the same pixels as the item drawn in place.

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <span>
#include <string_view>

class QPainter;

namespace pal::timeline {

struct BlockBar;

// Everything a picture depends on besides its place, written out exactly (no hashing of parts).
class SpriteKey {
public:
    explicit SpriteKey(std::u16string_view kind);
    SpriteKey& add(double value);
    SpriteKey& add(bool value);
    SpriteKey& add(const QColor& color);
    SpriteKey& add(std::string_view text);
    SpriteKey& add(const QString& text);
    SpriteKey& add(std::span<const BlockBar> bars);
    SpriteKey& add(std::span<const QPointF> points);
    // A pointer would be taken for a bool.
    SpriteKey& add(const void*) = delete;
    const QString& text() const { return m_text; }

private:
    void addBits(const void* data, std::size_t bytes);
    QString m_text;
};

// Paints what `paint` draws within `area` (strip coordinates; nothing may reach outside it) from
// the picture kept under `key`. An item drawn for the first time is painted in place; the second
// time, its picture is made. Items too large for a picture, or a painter that turns, are painted in
// place. Pictures are kept under a byte budget, least recently used leaving first.
void paintThroughSprite(QPainter& painter, const QRectF& area, const SpriteKey& key,
                        const std::function<void(QPainter&)>& paint);

// Whether an item of this size would be kept as a picture on this painter.
bool fitsSprite(const QPainter& painter, const QRectF& area);

// Forgets every kept picture (benchmarks time the first drawing with it).
void forgetLaneSprites();
// Off, every item is painted in place: what the pictures must look like, and the cost without them.
void setLaneSpritesEnabled(bool enabled);

} // namespace pal::timeline
