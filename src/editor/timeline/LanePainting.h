#pragma once
// How the timeline's lanes look: the lane well, trim handles, the blocks of clip pieces, audio clips,
// overlays and zooms, the gap chip, the cut tool's line and badge, the snapping guide, and the
// pointer shapes. Every painter draws in strip coordinates handed in by the lane; none keeps state.

#include "editor/timeline/model/AudioBlock.h"
#include "editor/timeline/model/ClipBlock.h"
#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/TimedBlock.h"

#include <QColor>
#include <QCursor>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <string>

class QPainter;

namespace pal {
struct MediaOverlay;
struct ZoomEvent;
}

namespace pal::timeline {

namespace LaneLook {
inline constexpr double wellRadius = 18;
inline constexpr double blockRadius = 8;
inline constexpr double overlayBlockRadius = 9;
inline constexpr double handleWidth = 7;
inline constexpr double handleInset = 18; // a boundary handle is this much shorter than its lane
inline constexpr double gripInset = 10;   // a block's trim grip is this much shorter than the block
inline constexpr double gapChipHeight = 18;
} // namespace LaneLook

// The pixels per point of the device the painter draws on (1 without one).
qreal pixelRatio(const QPainter& painter);

// A symbol in one colour with its top-left corner at `at`, `size` points square.
void drawSymbol(QPainter& painter, const QString& symbol, QPointF at, qreal size, const QColor& color);

// Blocks and wells small enough are drawn once into a picture and placed again while what they
// show stays the same (LaneSprites.h).

// The rounded, nearly black ground of a lane with its faint edge.
void paintLaneWell(QPainter& painter, const QRectF& rect);

// The white pill of a trim handle with its two tinted bars, centred on `centre`.
void paintTimelineHandle(QPainter& painter, QPointF centre, double height, const QColor& tint);

// The body of a block: the fill at 0.9 and its border (the soft accent when selected).
void paintBlockBody(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, bool selected);

// A block's whole rectangle (its content is placed from its top-left corner) and the part of it
// that is drawn: the visible stretch of a block too wide to draw whole.
struct ClipBlockPicture {
    QRectF rect;
    QRectF shown;
    QColor color;
    bool selected = false;
    const std::vector<BlockBar>* waveform = nullptr; // block coordinates
    std::span<const QPointF> clickMarkers;
    std::span<const BlockBar> keyBars;
    std::optional<ClipBlock::Badges> badges;
    bool showsTrailingSeam = false;
};
void paintClipBlock(QPainter& painter, const ClipBlockPicture& block);

struct AudioBlockPicture {
    QRectF rect;
    QRectF shown;
    bool selected = false;
    std::span<const BlockBar> waveform; // block coordinates
    AudioBlock::Badges badges;
};
void paintAudioBlock(QPainter& painter, const AudioBlockPicture& block);
// Whether an audio block of this rectangle is drawn whole and kept as a picture (then it wants
// every bar, not only the visible ones).
bool audioBlockFitsSprite(const QPainter& painter, const QRectF& rect);

// An overlay's block and a zoom's block inside their lane of `trackHeight`, as far as [from, to]
// of the strip shows them.
void paintOverlayBlock(QPainter& painter, const MediaOverlay& overlay, const TimedBlock::Placement& placement,
                       double trackHeight, bool selected, double from, double to);
void paintZoomBlock(QPainter& painter, const ZoomEvent& zoom, const TimedBlock::Placement& placement,
                    double trackHeight, bool selected, double from, double to);

// The stretch [from, to] of a rectangle, widened by `margin` each side, so that the raster engine
// never gets the far-off edges of a block many thousands of points wide.
QRectF visiblePart(const QRectF& rect, double from, double to, double margin = 24);

// The "Close Gap" chip of a gap wider than the label needs, or nothing but the affordance.
void paintGapChip(QPainter& painter, const QRectF& affordance, bool showsLabel);

// The cut tool's coral line under the pointer and its scissors badge above it.
void paintCutToolHover(QPainter& painter, double x, double trackHeight);

// The snapping guide at x over `height`: a dark stroke under a dashed soft-accent line.
void paintSmartGuide(QPainter& painter, double x, double height);

// An audio track's media error at the lane's leading edge.
void paintLaneError(QPainter& painter, const QRectF& lane, const QString& text);

// The pointer of each lane cursor; the scissors cursor of the cut tool is made once.
QCursor laneCursor(LaneCursor cursor);
const QCursor& scissorsCursor();

} // namespace pal::timeline
