#include "editor/timeline/LanePainting.h"

#include "editor/timeline/LaneSprites.h"

#include "editor/timeline/model/OverlayBlock.h"
#include "editor/timeline/model/ZoomBlock.h"
#include "project/MediaOverlay.h"
#include "project/ZoomEvent.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace pal::timeline {
namespace {

QColor nearBlack(qreal opacity) { return Theme::withOpacity(Theme::backdrop(), opacity); }
QColor white(qreal level, qreal opacity = 1.0) { return QColor::fromRgbF(level, level, level, opacity); }

// The bars of a waveform. A rounding of one point hardly shows on bars under four points wide, and
// tracing hundreds of them costs more than the rest of the lane: those are plain rectangles.
void fillBars(QPainter& painter, std::span<const BlockBar> bars, QPointF origin)
{
    if (bars.empty())
        return;
    const QColor colour = white(1.0, 0.85);
    std::vector<QRectF> plain;
    QPainterPath rounded;
    for (const BlockBar& bar : bars) {
        const QRectF rect(origin.x() + bar.x, origin.y() + bar.y, bar.width, bar.height);
        if (bar.width < 4)
            plain.push_back(rect);
        else
            rounded.addRoundedRect(rect, 1, 1);
    }
    if (!plain.empty()) {
        // One fill per bar: a batch of antialiased rectangles is handed to a thread pool, which
        // costs more than the bars.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& rect : plain)
            painter.fillRect(rect, colour);
        painter.restore();
    }
    if (!rounded.isEmpty())
        painter.fillPath(rounded, colour);
}

// A small glowing dot, drawn once per pixel ratio and placed by its centre.
const QPixmap& glowingDot(qreal ratio)
{
    static std::map<qreal, QPixmap> dots;
    auto found = dots.find(ratio);
    if (found != dots.end())
        return found->second;
    constexpr qreal side = 16; // room for the 4-point dot and its glow
    QPixmap dot(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    dot.setDevicePixelRatio(ratio);
    dot.fill(Qt::transparent);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(side / 2 - 2, side / 2 - 2, 4, 4));
        paintShadow(p, circle, Theme::withOpacity(Theme::accentSoft(), 0.8), 3);
        p.fillPath(circle, Theme::accentSoft());
    }
    return dots.emplace(ratio, dot).first->second;
}

// A capsule badge holding a symbol or a text, at `at`; returns its width.
qreal paintBadge(QPainter& painter, QPointF at, const QString& text, const QString& symbol, const QColor& fill)
{
    if (!text.isEmpty()) {
        const QFont font = Theme::font(9, QFont::DemiBold, Theme::FontDesign::rounded);
        const QFontMetricsF metrics(font);
        const QRectF box(at, QSizeF(metrics.horizontalAdvance(text) + 8, metrics.height() + 2));
        painter.fillPath(Shapes::capsule(box), fill);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
        return box.width();
    }
    const QRectF box(at, QSizeF(8 + 6, 8 + 4));
    painter.fillPath(Shapes::capsule(box), fill);
    drawSymbol(painter, symbol, QPointF(box.x() + 3, box.y() + 2), 8, Qt::white);
    return box.width();
}

// A block's label: a symbol and a title in white, centred in the block; the title elides at the right.
void paintBlockLabel(QPainter& painter, const QRectF& block, const QString& symbol, const QString& title)
{
    const QFont font = Theme::font(10, QFont::DemiBold, Theme::FontDesign::rounded);
    const QFontMetricsF metrics(font);
    constexpr qreal symbolSize = 9;
    constexpr qreal spacing = 4;
    const qreal room = std::max(0.0, block.width() - symbolSize - spacing - 8);
    const QString shown = metrics.elidedText(title, Qt::ElideRight, room);
    const qreal width = symbolSize + spacing + metrics.horizontalAdvance(shown);
    const qreal left = block.center().x() - width / 2;
    drawSymbol(painter, symbol, QPointF(left, block.center().y() - symbolSize / 2), symbolSize, Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left + symbolSize + spacing, block.top(), width, block.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void paintGrips(QPainter& painter, const QRectF& block, const QColor& tint)
{
    const double height = block.height() - LaneLook::gripInset;
    paintTimelineHandle(painter, QPointF(block.left() + 5, block.center().y()), height, tint);
    paintTimelineHandle(painter, QPointF(block.right() - 5, block.center().y()), height, tint);
}

} // namespace

qreal pixelRatio(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

void drawSymbol(QPainter& painter, const QString& symbol, QPointF at, qreal size, const QColor& color)
{
    const QPixmap glyph = tintedSymbol(symbol, size, color, pixelRatio(painter));
    if (!glyph.isNull())
        painter.drawPixmap(QRectF(at, QSizeF(size, size)), glyph, QRectF(glyph.rect()));
}

static void drawLaneWell(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(rect, LaneLook::wellRadius), nearBlack(0.5));
    Shapes::strokeInside(painter, rect, LaneLook::wellRadius, Theme::hairline(), 1.0);
    painter.restore();
}

void paintTimelineHandle(QPainter& painter, QPointF centre, double height, const QColor& tint)
{
    if (!(height > 0))
        return;
    // Drawn once per height, tint and pixel ratio (the lanes show the same few handles over and over)
    // and placed as a picture; the shadows reach this far beyond the pill.
    constexpr qreal margin = 8;
    const qreal ratio = pixelRatio(painter);
    struct Key {
        qint64 height;
        QRgb tint;
        qint64 ratio;
        auto operator<=>(const Key&) const = default;
    };
    static std::map<Key, QPixmap> sprites;
    const Key key{qint64(std::lround(height * 64)), tint.rgba(), qint64(std::lround(ratio * 64))};
    auto found = sprites.find(key);
    if (found == sprites.end()) {
        if (sprites.size() > 64)
            sprites.clear();
        const QSizeF size(LaneLook::handleWidth + 2 * margin, height + 2 * margin);
        QPixmap sprite(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
        sprite.setDevicePixelRatio(ratio);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF mid(size.width() / 2, size.height() / 2);
        const QRectF pill(mid.x() - LaneLook::handleWidth / 2, mid.y() - height / 2, LaneLook::handleWidth, height);
        const QPainterPath shape = Shapes::capsule(pill);
        paintShadow(p, shape, Theme::withOpacity(tint, 0.65), 3);
        paintShadow(p, shape, QColor::fromRgbF(0, 0, 0, 0.35), 2, QPointF(0, 0.5));
        p.fillPath(shape, Qt::white);
        const QRectF upper(mid.x() - 1.25, mid.y() - 8.5, 2.5, 7);
        p.fillPath(Shapes::capsule(upper), tint);
        p.fillPath(Shapes::capsule(upper.translated(0, 10)), tint);
        p.end();
        found = sprites.emplace(key, sprite).first;
    }
    const QPixmap& sprite = found->second;
    const QSizeF size = QSizeF(sprite.size()) / sprite.devicePixelRatio();
    painter.drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), sprite);
}

void paintBlockBody(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, bool selected)
{
    painter.fillPath(Shapes::roundedRect(rect, radius), Theme::withOpacity(fill, 0.9));
    if (selected)
        Shapes::strokeInside(painter, rect, radius, Theme::accentSoft(), 2.0);
    else
        Shapes::strokeInside(painter, rect, radius, QColor::fromRgbF(0, 0, 0, 0.25), 1.0);
}

static void drawClipBlock(QPainter& painter, const ClipBlockPicture& block)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& r = block.rect;
    const QRectF shown = block.shown.isNull() ? r : block.shown;
    paintBlockBody(painter, shown, LaneLook::blockRadius, block.color, block.selected);
    if (block.waveform && !block.waveform->empty()) {
        // Only the bars under the rounded ends are cut to the body's shape: a rounded cut makes
        // every fill inside it many times slower.
        const double radius = LaneLook::blockRadius;
        const QRectF middle = shown.adjusted(radius, 0, -radius, 0);
        std::vector<BlockBar> inMiddle, atEnds;
        for (const BlockBar& bar : *block.waveform) {
            const double left = r.left() + bar.x;
            if (left >= middle.left() && left + bar.width <= middle.right())
                inMiddle.push_back(bar);
            else if (left + bar.width > shown.left() && left < shown.right())
                atEnds.push_back(bar);
        }
        painter.save();
        painter.setClipRect(shown, Qt::IntersectClip);
        fillBars(painter, inMiddle, r.topLeft());
        painter.setClipPath(Shapes::roundedRect(shown, radius), Qt::IntersectClip);
        fillBars(painter, atEnds, r.topLeft());
        painter.restore();
    }
    if (!block.clickMarkers.empty()) {
        const QPixmap& dot = glowingDot(pixelRatio(painter));
        const qreal half = dot.width() / dot.devicePixelRatio() / 2;
        const qreal ratio = pixelRatio(painter);
        // Clicks closer than a device pixel look like one: the dot is drawn once for them.
        std::optional<qreal> lastColumn;
        for (const QPointF& centre : block.clickMarkers) {
            const qreal column = std::floor((r.left() + centre.x()) * ratio);
            if (lastColumn == column)
                continue;
            lastColumn = column;
            painter.drawPixmap(QPointF(r.left() + centre.x() - half, r.top() + centre.y() - half), dot);
        }
    }
    fillBars(painter, block.keyBars, r.topLeft());
    if (block.badges) {
        QPointF at(r.left() + 3, r.top() + 3);
        if (block.badges->speed)
            at.rx() += paintBadge(painter, at, QString::fromStdString(*block.badges->speed), {}, Theme::success()) + 3;
        if (block.badges->hidesCursor)
            at.rx() += paintBadge(painter, at, {}, QStringLiteral("cursorarrow.slash"), nearBlack(0.55)) + 3;
        if (block.badges->hasScreenMotion)
            paintBadge(painter, at, {}, QStringLiteral("cube.transparent"), nearBlack(0.55));
    }
    if (block.showsTrailingSeam)
        painter.fillRect(QRectF(r.right() - 1.5, r.top(), 1.5, r.height()), nearBlack(0.85));
    painter.restore();
}

static void drawAudioBlock(QPainter& painter, const AudioBlockPicture& block)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& r = block.rect;
    const QRectF shown = block.shown.isNull() ? r : block.shown;
    paintBlockBody(painter, shown, LaneLook::blockRadius, Theme::trackAudio(), block.selected);
    fillBars(painter, block.waveform, r.topLeft());
    constexpr qreal symbolSize = 9;
    if (block.badges.muted)
        drawSymbol(painter, QStringLiteral("speaker.slash.fill"),
                   QPointF(r.left() + r.width() / 2 - symbolSize / 2, r.center().y() - symbolSize / 2), symbolSize,
                   Theme::danger());
    if (block.badges.loops)
        drawSymbol(painter, QStringLiteral("repeat"), QPointF(r.left() + 4, r.top() + 4), symbolSize, white(0.62));
    painter.restore();
}

QRectF visiblePart(const QRectF& rect, double from, double to, double margin)
{
    const double left = std::max(rect.left(), from - margin);
    const double right = std::min(rect.right(), to + margin);
    if (right <= left)
        return QRectF(left, rect.top(), 0, rect.height());
    return QRectF(left, rect.top(), right - left, rect.height());
}

static void drawOverlayBlock(QPainter& painter, const MediaOverlay& overlay, const TimedBlock::Placement& placement,
                             double trackHeight, bool selected, double from, double to)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(placement.x, (trackHeight - placement.height) / 2, placement.width, placement.height);
    const QRectF shown = visiblePart(r, from, to);
    const QColor& color = Theme::trackOverlay();
    if (selected)
        paintShadow(painter, Shapes::roundedRect(shown, LaneLook::overlayBlockRadius), Theme::withOpacity(color, 0.5), 8);
    paintBlockBody(painter, shown, LaneLook::overlayBlockRadius, color, selected);
    if (placement.showsLabel()) {
        const OverlayBlock::Label label = OverlayBlock::label(overlay);
        paintBlockLabel(painter, r, QString::fromStdString(label.symbol), QString::fromStdString(label.title));
    }
    paintGrips(painter, r, color);
    painter.restore();
}

static void drawZoomBlock(QPainter& painter, const ZoomEvent& zoom, const TimedBlock::Placement& placement,
                          double trackHeight, bool selected, double from, double to)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(placement.x, (trackHeight - placement.height) / 2, placement.width, placement.height);
    const QRectF shown = visiblePart(r, from, to);
    const QColor& color = Theme::trackZoom();
    const QPainterPath body = Shapes::roundedRect(shown, LaneLook::blockRadius);
    if (selected)
        paintShadow(painter, body, Theme::withOpacity(color, 0.5), 8);
    paintBlockBody(painter, shown, LaneLook::blockRadius, color, selected);

    const ZoomBlock::RampGraph graph = ZoomBlock::rampGraph(zoom, r.width(), r.height());
    const QPointF o = r.topLeft();
    QPainterPath profile(o + graph.a);
    profile.cubicTo(o + graph.rampInControl1, o + graph.rampInControl2, o + graph.b);
    profile.lineTo(o + graph.c);
    profile.cubicTo(o + graph.rampOutControl1, o + graph.rampOutControl2, o + graph.d);
    painter.save();
    painter.setClipPath(body, Qt::IntersectClip);
    QPainterPath area = profile;
    area.lineTo(o + QPointF(graph.d.x(), r.height() - 5));
    area.closeSubpath();
    painter.fillPath(area, white(1.0, 0.14));
    QPen line(white(1.0, 0.85), 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(profile, line);
    painter.restore();

    if (placement.showsLabel())
        paintBlockLabel(painter, r, QString::fromStdString(ZoomBlock::symbol(zoom)),
                        QString::fromStdString(ZoomBlock::label(zoom)));
    paintGrips(painter, r, color);
    painter.restore();
}

void paintGapChip(QPainter& painter, const QRectF& affordance, bool showsLabel)
{
    if (!showsLabel)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = Theme::font(9, QFont::DemiBold, Theme::FontDesign::rounded);
    const QString title = QStringLiteral("Close Gap");
    constexpr qreal symbolSize = 9;
    constexpr qreal spacing = 4;
    const qreal width = 6 + symbolSize + spacing + QFontMetricsF(font).horizontalAdvance(title) + 6;
    const QRectF chip(affordance.center().x() - width / 2, affordance.center().y() - LaneLook::gapChipHeight / 2, width,
                      LaneLook::gapChipHeight);
    paintGlassChip(painter, chip, LaneLook::wellRadius, 0.0);
    const QColor grey = Theme::textTertiary();
    drawSymbol(painter, QStringLiteral("arrow.left.to.line"), QPointF(chip.left() + 6, chip.center().y() - symbolSize / 2),
               symbolSize, grey);
    painter.setFont(font);
    painter.setPen(grey);
    painter.drawText(QRectF(chip.left() + 6 + symbolSize + spacing, chip.top(), width, chip.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
}

void paintCutToolHover(QPainter& painter, double x, double trackHeight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(x - 0.75, 0, 1.5, trackHeight), Theme::danger());
    const QRectF badge(x - 8, -3, 9 + 6, 9 + 6);
    painter.fillPath(Shapes::circle(badge), Theme::danger());
    drawSymbol(painter, QStringLiteral("scissors"), QPointF(badge.left() + 3, badge.top() + 3), 9, Qt::white);
    painter.restore();
}

void paintSmartGuide(QPainter& painter, double x, double height)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dark(QColor::fromRgbF(0, 0, 0, 0.7), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(dark);
    painter.drawLine(QPointF(x, 0), QPointF(x, height));
    QPen dashed(Theme::accentSoft(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    painter.drawLine(QPointF(x, 0), QPointF(x, height));
    painter.restore();
}

void paintLaneError(QPainter& painter, const QRectF& lane, const QString& text)
{
    painter.save();
    constexpr qreal symbolSize = 10;
    const QFont font = Theme::font(10, QFont::Medium);
    drawSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"),
               QPointF(lane.left() + 8, lane.center().y() - symbolSize / 2), symbolSize, Theme::danger());
    painter.setFont(font);
    painter.setPen(Theme::danger());
    painter.drawText(QRectF(lane.left() + 8 + symbolSize + 4, lane.top(), lane.width() - 16 - symbolSize - 4, lane.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// The room a block's picture keeps around the block for what reaches beyond it: the glow of a
// click at its edge and under its foot, the shadows of trim grips, the shadow of a selected block.
static QRectF clipSpriteArea(const QRectF& block) { return block.adjusted(-9, -1, 9, 2); }
static QRectF audioSpriteArea(const QRectF& block) { return block.adjusted(-1, -1, 1, 1); }
static QRectF timedSpriteArea(const QRectF& block, bool selected)
{
    const double side = selected ? 14 : 8;
    const double above = selected ? 14 : 4;
    return block.adjusted(-side, -above, side, above);
}

void paintLaneWell(QPainter& painter, const QRectF& rect)
{
    SpriteKey key(u"well");
    key.add(rect.width()).add(rect.height());
    paintThroughSprite(painter, rect.adjusted(-1, -1, 1, 1), key, [&](QPainter& p) { drawLaneWell(p, rect); });
}

void paintClipBlock(QPainter& painter, const ClipBlockPicture& block)
{
    const QRectF area = clipSpriteArea(block.rect);
    if (!fitsSprite(painter, area)) {
        drawClipBlock(painter, block);
        return;
    }
    // A block kept as a picture is drawn whole, so that it can be placed again wherever it shows.
    ClipBlockPicture whole = block;
    whole.shown = QRectF();
    SpriteKey key(u"clip");
    key.add(block.rect.width()).add(block.rect.height()).add(block.color).add(block.selected);
    key.add(block.waveform ? std::span<const BlockBar>(*block.waveform) : std::span<const BlockBar>());
    key.add(block.clickMarkers).add(block.keyBars).add(block.badges.has_value()).add(block.showsTrailingSeam);
    if (block.badges)
        key.add(std::string_view(block.badges->speed.value_or("-"))).add(block.badges->speed.has_value())
            .add(block.badges->hidesCursor).add(block.badges->hasScreenMotion);
    paintThroughSprite(painter, area, key, [&](QPainter& p) { drawClipBlock(p, whole); });
}

void paintAudioBlock(QPainter& painter, const AudioBlockPicture& block)
{
    const QRectF area = audioSpriteArea(block.rect);
    if (!fitsSprite(painter, area)) {
        drawAudioBlock(painter, block);
        return;
    }
    AudioBlockPicture whole = block;
    whole.shown = QRectF();
    SpriteKey key(u"audio");
    key.add(block.rect.width()).add(block.rect.height()).add(block.selected).add(block.waveform);
    key.add(block.badges.muted).add(block.badges.loops);
    paintThroughSprite(painter, area, key, [&](QPainter& p) { drawAudioBlock(p, whole); });
}

bool audioBlockFitsSprite(const QPainter& painter, const QRectF& rect)
{
    return fitsSprite(painter, audioSpriteArea(rect));
}

void paintOverlayBlock(QPainter& painter, const MediaOverlay& overlay, const TimedBlock::Placement& placement,
                       double trackHeight, bool selected, double from, double to)
{
    const QRectF r(placement.x, (trackHeight - placement.height) / 2, placement.width, placement.height);
    const QRectF area = timedSpriteArea(r, selected);
    if (!fitsSprite(painter, area)) {
        drawOverlayBlock(painter, overlay, placement, trackHeight, selected, from, to);
        return;
    }
    const OverlayBlock::Label label = OverlayBlock::label(overlay);
    SpriteKey key(u"overlay");
    key.add(r.width()).add(r.height()).add(r.top()).add(selected).add(placement.showsLabel());
    key.add(std::string_view(label.symbol)).add(std::string_view(label.title));
    const double all = std::numeric_limits<double>::infinity();
    paintThroughSprite(painter, area, key, [&](QPainter& p) {
        drawOverlayBlock(p, overlay, placement, trackHeight, selected, -all, all);
    });
}

void paintZoomBlock(QPainter& painter, const ZoomEvent& zoom, const TimedBlock::Placement& placement,
                    double trackHeight, bool selected, double from, double to)
{
    const QRectF r(placement.x, (trackHeight - placement.height) / 2, placement.width, placement.height);
    const QRectF area = timedSpriteArea(r, selected);
    if (!fitsSprite(painter, area)) {
        drawZoomBlock(painter, zoom, placement, trackHeight, selected, from, to);
        return;
    }
    const ZoomBlock::RampGraph graph = ZoomBlock::rampGraph(zoom, r.width(), r.height());
    const QPointF points[] = {graph.a,
                              graph.b,
                              graph.c,
                              graph.d,
                              graph.rampInControl1,
                              graph.rampInControl2,
                              graph.rampOutControl1,
                              graph.rampOutControl2};
    SpriteKey key(u"zoom");
    key.add(r.width()).add(r.height()).add(r.top()).add(selected).add(placement.showsLabel());
    key.add(std::span<const QPointF>(points));
    key.add(std::string_view(ZoomBlock::symbol(zoom))).add(std::string_view(ZoomBlock::label(zoom)));
    const double all = std::numeric_limits<double>::infinity();
    paintThroughSprite(painter, area, key, [&](QPainter& p) {
        drawZoomBlock(p, zoom, placement, trackHeight, selected, -all, all);
    });
}

QCursor laneCursor(LaneCursor cursor)
{
    switch (cursor) {
    case LaneCursor::resizeLeftRight: return Qt::SizeHorCursor;
    case LaneCursor::openHand: return Qt::OpenHandCursor;
    case LaneCursor::closedHand: return Qt::ClosedHandCursor;
    case LaneCursor::arrow: break;
    }
    return Qt::ArrowCursor;
}

const QCursor& scissorsCursor()
{
    static const QCursor cursor = [] {
        const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
        // A white silhouette of the scissors; the arrow when the symbol can't be drawn.
        const QPixmap glyph = tintedSymbol(QStringLiteral("scissors"), 16, Qt::white, ratio);
        if (glyph.isNull())
            return QCursor(Qt::ArrowCursor);
        const int height = int(std::lround(glyph.height() / glyph.devicePixelRatio()));
        return QCursor(glyph, 2, height - 2);
    }();
    return cursor;
}

} // namespace pal::timeline
