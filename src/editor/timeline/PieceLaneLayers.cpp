#include "editor/timeline/PieceLaneLayers.h"

#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/timeline/LanePainting.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "project/ProjectDocument.h"
#include "ui/tokens/Theme.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace pal::timeline {
namespace {

// Blocks as wide as this (in pixels) keep their waveform whole; wider ones keep the stretch drawn.
constexpr double wholeWaveformPixels = 16384;

template <class Gesture>
class ForwardedGesture final : public LaneGesture {
public:
    explicit ForwardedGesture(std::unique_ptr<Gesture> gesture) : m_gesture(std::move(gesture)) {}
    LaneFeedback moveTo(QPointF at) override { return m_gesture->moveTo(at); }
    LaneFeedback finish() override { return m_gesture->finish(); }

private:
    std::unique_ptr<Gesture> m_gesture;
};

template <class Gesture>
std::unique_ptr<LaneGesture> forwarded(std::unique_ptr<Gesture> gesture)
{
    if (!gesture)
        return nullptr;
    return std::make_unique<ForwardedGesture<Gesture>>(std::move(gesture));
}

// What a press starts on a row of pieces, the same on the Clip and audio rows: the cut tool's click,
// a handle's or a block's drag (the closed hand when `grabs` says the block is taken in hand), or a
// click on an empty stretch.
template <class Controller, class Layout, class Grabs>
LanePress pressPieceRow(Controller& controller, const Layout& layout, QPointF at, Grabs grabs)
{
    const LaneHit hit = controller.hitTest(at, layout);
    switch (hit.kind) {
    case LaneHit::Kind::cutTool: {
        const double x = at.x();
        return {std::make_unique<ClickGesture>([&controller, x] { controller.cutToolClick(x); }), {}};
    }
    case LaneHit::Kind::handle: return {forwarded(controller.pressHandle(hit.index, at)), {}};
    case LaneHit::Kind::block: {
        LanePress pressed{forwarded(controller.pressBlock(hit.index, at)), {}};
        if (grabs(hit.index))
            pressed.feedback.cursor = LaneCursor::closedHand;
        return pressed;
    }
    case LaneHit::Kind::gap:
    case LaneHit::Kind::background:
        return {std::make_unique<ClickGesture>([&controller] { controller.clickEmpty(); }), {}};
    case LaneHit::Kind::nothing: break;
    }
    return {};
}

template <class Controller, class Layout>
void doubleClickPieceRow(Controller& controller, const Layout& layout, QPointF at)
{
    const LaneHit hit = controller.hitTest(at, layout);
    if (hit.kind == LaneHit::Kind::handle)
        controller.doubleClickHandle(hit.index);
}

// The pointer over a row of pieces: the scissors (following the pointer) while the cut tool is on,
// else what the controller says a press would do.
template <class Controller, class Layout>
QCursor hoverPieceRow(Controller& controller, const Layout& layout, bool cutToolActive,
                      std::optional<double>& scissorsX, std::optional<QPointF> at)
{
    if (cutToolActive) {
        scissorsX = at ? std::optional<double>(at->x()) : std::nullopt;
        return at ? scissorsCursor() : QCursor(Qt::ArrowCursor);
    }
    const auto cursor = controller.hoverCursor(at ? std::optional<double>(at->x()) : std::nullopt, layout);
    return laneCursor(cursor.value_or(LaneCursor::arrow));
}

bool overlaps(double x, double width, double from, double to) { return x + width >= from && x <= to; }

} // namespace

// --- Clip, Camera and Key Sound rows ------------------------------------------------------------

ClipLaneLayer::ClipLaneLayer(ProjectDocument& document, ClipLaneRow row, ClipLaneHooks hooks, QColor blockColor,
                             double height)
    : LaneLayer(height)
    , m_document(document)
    , m_controller(document, std::move(row), std::move(hooks))
    , m_blockColor(blockColor)
{
}

void ClipLaneLayer::setMedia(std::shared_ptr<const LaneMedia> media)
{
    m_controller.setMedia(std::move(media));
    m_mediaChanged = true;
    m_bars.clear();
}

void ClipLaneLayer::setFrame(const LaneFrame& frame)
{
    if (frame.geometry != m_frame.geometry)
        m_bars.clear();
    m_frame = frame;
    m_controller.setFrame(frame.geometry, height());
    m_controller.setSmartGuides(frame.guides);
    m_controller.setCutToolActive(frame.cutToolActive);
    if (!frame.cutToolActive)
        m_hoverX.reset();
}

namespace {

bool sameBlocks(const std::vector<ClipLaneBlock>& a, const std::vector<ClipLaneBlock>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ClipLaneBlock& x, const ClipLaneBlock& y) {
        return x.run == y.run && x.placement == y.placement && x.isSelected == y.isSelected && x.badges == y.badges
               && x.showsTrailingSeam == y.showsTrailingSeam;
    });
}

} // namespace

bool ClipLaneLayer::refresh()
{
    ClipLaneLayout layout = m_controller.layout();
    const RecordingProject& project = m_document.project();
    const auto& segments = project.*m_controller.row().segments;
    // The waveform's loudness follows the pieces' and the tracks' volumes.
    const bool levelChanged = !m_levelPieces.sharesStorageWith(segments) || !m_levelTracks.sharesStorageWith(project.audioTracks);
    const bool changed = m_mediaChanged || levelChanged || !sameBlocks(layout.blocks, m_layout.blocks)
                         || layout.handles != m_layout.handles || layout.gaps != m_layout.gaps;
    m_layout = std::move(layout);
    m_mediaChanged = false;
    if (levelChanged) {
        m_levelPieces = segments;
        m_levelTracks = project.audioTracks;
        m_level = m_controller.levelScale();
        m_bars.clear();
    }
    return changed;
}

const std::vector<BlockBar>& ClipLaneLayer::waveformFor(const ClipLaneBlock& block, double from, double to,
                                                        double ratio) const
{
    const LaneMedia& media = m_controller.media();
    const double width = block.placement.width;
    const bool whole = width * ratio <= wholeWaveformPixels;
    const double visibleFrom = whole ? 0.0 : from - block.placement.x;
    const double visibleTo = whole ? width : to - block.placement.x;
    const BarKey key{block.run.sourceStart, block.run.sourceEnd, width, ratio, visibleFrom, visibleTo};
    auto found = m_bars.find(key);
    if (found != m_bars.end())
        return found->second;
    ++m_waveformComputations;
    if (m_bars.size() > 512)
        m_bars.clear();
    auto bars = ClipBlock::waveformBars(block.run, width, height(), media.recordingPeaks(),
                                        std::max(media.recordingDuration, 0.01), m_level, ratio, visibleFrom, visibleTo);
    return m_bars.emplace(key, std::move(bars)).first->second;
}

void ClipLaneLayer::render(QPainter& painter, double from, double to) const
{
    const double h = height();
    const double contentWidth = m_frame.geometry.width;
    paintLaneWell(painter, visiblePart(QRectF(0, 0, contentWidth, h), from, to, 40));
    for (const ClipLaneGap& gap : m_layout.gaps) {
        if (overlaps(gap.x, gap.width, from, to))
            paintGapChip(painter, QRectF(gap.x, 0, gap.width, h), gap.showsLabel);
    }
    const ClipLaneRow& row = m_controller.row();
    const LaneMedia& media = m_controller.media();
    const double ratio = pixelRatio(painter);
    const std::span<const double> keys =
        row.keyTimestamps ? std::span<const double>(*row.keyTimestamps) : std::span<const double>();
    for (const ClipLaneBlock& block : m_layout.blocks) {
        const auto& p = block.placement;
        if (!overlaps(p.x, p.width, from, to))
            continue;
        ClipBlockPicture picture;
        picture.rect = QRectF(p.x, 0, p.width, h);
        picture.shown = visiblePart(picture.rect, from, to);
        picture.color = m_blockColor;
        picture.selected = block.isSelected;
        std::vector<QPointF> clicks;
        std::vector<BlockBar> keyBars;
        if (row.showsWaveform) {
            picture.waveform = &waveformFor(block, from, to, ratio);
            clicks = ClipBlock::clickMarkers(block.run, p.width, h, media.clicks());
        }
        if (!keys.empty())
            keyBars = ClipBlock::keyBars(block.run, p.width, h, keys, m_level);
        picture.clickMarkers = clicks;
        picture.keyBars = keyBars;
        picture.badges = block.badges;
        picture.showsTrailingSeam = block.showsTrailingSeam;
        paintClipBlock(painter, picture);
    }
    for (const ClipLaneHandle& handle : m_layout.handles) {
        if (handle.x + handle.hitWidth >= from && handle.x - handle.hitWidth <= to)
            paintTimelineHandle(painter, QPointF(handle.x, h / 2), h - LaneLook::handleInset, m_blockColor);
    }
}

void ClipLaneLayer::paintLive(QPainter& painter, double, double) const
{
    if (m_frame.cutToolActive && m_hoverX)
        paintCutToolHover(painter, *m_hoverX, height());
}

LanePress ClipLaneLayer::press(QPointF at)
{
    // A movable piece with an id is taken in hand at the press.
    return pressPieceRow(m_controller, m_layout, at, [this](std::size_t block) {
        return m_controller.row().canMove && m_layout.blocks[block].sourceRun.segmentID.has_value();
    });
}

void ClipLaneLayer::doubleClick(QPointF at) { doubleClickPieceRow(m_controller, m_layout, at); }

QCursor ClipLaneLayer::hover(std::optional<QPointF> at)
{
    return hoverPieceRow(m_controller, m_layout, m_frame.cutToolActive, m_hoverX, at);
}

std::vector<PieceMenuEntry> ClipLaneLayer::contextMenu(QPointF at)
{
    const LaneHit hit = m_controller.hitTest(at, m_layout);
    if (hit.kind == LaneHit::Kind::block) {
        if (const auto menu = m_controller.blockMenu(hit.index))
            return menu->entries();
    } else if (hit.kind == LaneHit::Kind::gap) {
        return m_controller.gapMenu(hit.index);
    }
    return {};
}

QString ClipLaneLayer::toolTip(QPointF at) const
{
    if (m_controller.hitTest(at, m_layout).kind == LaneHit::Kind::gap)
        return QString::fromUtf8(ClipLaneController::gapTooltip);
    return {};
}

QString blockPlace(double start, double end)
{
    return QStringLiteral("%1 to %2").arg(playbackTimeLabel(start), playbackTimeLabel(end));
}

std::vector<LaneAccessibleItem> ClipLaneLayer::accessibleItems()
{
    using Kind = TimelinePieceMenu::Kind;
    const Kind kind = m_controller.row().pieceKind;
    const QString what = kind == Kind::cameraPiece     ? QStringLiteral("Camera piece")
                         : kind == Kind::keySoundPiece ? QStringLiteral("Key sound piece")
                                                       : QStringLiteral("Clip piece");
    std::vector<LaneAccessibleItem> items;
    for (std::size_t i = 0; i < m_layout.blocks.size(); ++i) {
        const ClipLaneBlock& block = m_layout.blocks[i];
        LaneAccessibleItem item;
        item.rect = QRectF(block.placement.x, 0, block.placement.width, height());
        item.name = QStringLiteral("%1 %2, %3, %4")
                        .arg(what)
                        .arg(block.sourceRunIndex + 1)
                        .arg(blockPlace(block.run.timelineStart, block.run.timelineEnd),
                             QString::fromStdString(speedLabel(block.run.speed)));
        item.press = [this, run = block.sourceRun] { m_controller.selectPiece(run); };
        item.selectable = true;
        item.selected = block.isSelected;
        // The transport bar deletes Clip pieces; the other rows' pieces go by their menu's item.
        if (kind != Kind::clipPiece) {
            item.remove = [this, i] {
                if (const auto menu = m_controller.blockMenu(i); menu && menu->context().canDelete && menu->actions().deletePiece)
                    menu->actions().deletePiece();
            };
        }
        items.push_back(std::move(item));
    }
    return items;
}

// --- Audio rows ---------------------------------------------------------------------------------

AudioLaneLayer::AudioLaneLayer(AudioTrackBinding track, AudioLaneHooks hooks, double height)
    : LaneLayer(height)
    , m_controller(std::move(track), std::move(hooks))
{
}

void AudioLaneLayer::setMedia(std::shared_ptr<const LaneMedia> media)
{
    m_mediaChanged = true;
    m_media = media ? media : std::make_shared<const LaneMedia>();
    m_controller.setMedia(std::move(media));
}

void AudioLaneLayer::setFrame(const LaneFrame& frame)
{
    m_frame = frame;
    m_controller.setFrame(frame.geometry, height());
    m_controller.setSmartGuides(frame.guides);
    m_controller.setCutToolActive(frame.cutToolActive);
    if (!frame.cutToolActive)
        m_hoverX.reset();
}

bool AudioLaneLayer::refresh()
{
    AudioLaneLayout layout = m_controller.layout();
    const auto sameBlocks = [](const std::vector<AudioLaneBlock>& a, const std::vector<AudioLaneBlock>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AudioLaneBlock& x, const AudioLaneBlock& y) {
            return x.piece == y.piece && x.placement == y.placement && x.isSelected == y.isSelected && x.badges == y.badges;
        });
    };
    const bool changed = m_mediaChanged || layout.track != m_layout.track || !sameBlocks(layout.blocks, m_layout.blocks)
                         || layout.handles != m_layout.handles || layout.error != m_layout.error;
    m_layout = std::move(layout);
    m_mediaChanged = false;
    return changed;
}

void AudioLaneLayer::render(QPainter& painter, double from, double to) const
{
    const double h = height();
    const QRectF lane = visiblePart(QRectF(0, 0, m_frame.geometry.width, h), from, to, 40);
    paintLaneWell(painter, lane);
    const AudioTrack& track = m_layout.track;
    const std::span<const float> peaks = m_media ? m_media->trackPeaks(track.id) : std::span<const float>();
    const double assetDuration = m_controller.assetDuration();
    for (const AudioLaneBlock& block : m_layout.blocks) {
        const auto& p = block.placement;
        if (!overlaps(p.x, p.width, from, to))
            continue;
        std::vector<BlockBar> bars = AudioBlock::waveformBars(track, block.piece.clip, block.piece.waveformClip, peaks,
                                                              assetDuration, p.width, h);
        AudioBlockPicture picture;
        picture.rect = QRectF(p.x, 0, p.width, h);
        if (!audioBlockFitsSprite(painter, picture.rect))
            std::erase_if(bars, [&](const BlockBar& bar) { return !overlaps(p.x + bar.x, bar.width, from, to); });
        picture.shown = visiblePart(picture.rect, from, to);
        picture.selected = block.isSelected;
        picture.waveform = bars;
        picture.badges = block.badges;
        paintAudioBlock(painter, picture);
    }
    for (const AudioLaneHandle& handle : m_layout.handles) {
        if (handle.x + handle.hitWidth >= from && handle.x - handle.hitWidth <= to)
            paintTimelineHandle(painter, QPointF(handle.x, h / 2), h - LaneLook::handleInset, Theme::trackAudio());
    }
    if (m_layout.error && 0 <= to && from <= 400)
        paintLaneError(painter, QRectF(0, 0, std::max(lane.right(), 0.0), h), QString::fromStdString(*m_layout.error));
}

void AudioLaneLayer::paintLive(QPainter& painter, double, double) const
{
    if (m_frame.cutToolActive && m_hoverX)
        paintCutToolHover(painter, *m_hoverX, height());
}

LanePress AudioLaneLayer::press(QPointF at)
{
    // The closed hand only on a track laid out in output time.
    return pressPieceRow(m_controller, m_layout, at,
                         [this](std::size_t) { return m_layout.track.timeBase == AudioTimeBase::outputLocked; });
}

void AudioLaneLayer::doubleClick(QPointF at) { doubleClickPieceRow(m_controller, m_layout, at); }

QCursor AudioLaneLayer::hover(std::optional<QPointF> at)
{
    return hoverPieceRow(m_controller, m_layout, m_frame.cutToolActive, m_hoverX, at);
}

std::vector<PieceMenuEntry> AudioLaneLayer::contextMenu(QPointF at)
{
    const LaneHit hit = m_controller.hitTest(at, m_layout);
    if (hit.kind == LaneHit::Kind::block) {
        if (const auto menu = m_controller.blockMenu(hit.index))
            return menu->entries();
    }
    return {};
}

std::vector<LaneAccessibleItem> AudioLaneLayer::accessibleItems()
{
    const QString track = QString::fromStdString(m_layout.track.name);
    std::vector<LaneAccessibleItem> items;
    for (std::size_t i = 0; i < m_layout.blocks.size(); ++i) {
        const AudioLaneBlock& block = m_layout.blocks[i];
        LaneAccessibleItem item;
        item.rect = QRectF(block.placement.x, 0, block.placement.width, height());
        item.name = QStringLiteral("%1 piece %2, %3")
                        .arg(track.isEmpty() ? QStringLiteral("Audio") : track)
                        .arg(i + 1)
                        .arg(blockPlace(block.piece.rangeLower, block.piece.rangeUpper));
        item.press = [this, id = block.piece.id.clipID] { m_controller.selectClip(id); };
        item.selectable = true;
        item.selected = block.isSelected;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace pal::timeline
