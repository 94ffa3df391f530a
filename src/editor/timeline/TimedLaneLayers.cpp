#include "editor/timeline/TimedLaneLayers.h"

#include "editor/timeline/LanePainting.h"
#include "editor/timeline/model/TimelineLabels.h"

#include <QPainter>

namespace pal::timeline {
namespace {

// A move or trim of a zoom or overlay block, from the press to the release. Every step hands the
// record as the drag leaves it to `change`; the drag's kind is fixed at the press.
template <class Drag, class Record>
class TimedBlockGesture final : public LaneGesture {
public:
    TimedBlockGesture(Drag drag, TimelineSmartGuideContext guides, std::function<void(const Record&)> change,
                      std::function<void()> endDrag, std::shared_ptr<bool> dragging)
        : m_drag(std::move(drag))
        , m_guides(std::move(guides))
        , m_change(std::move(change))
        , m_endDrag(std::move(endDrag))
        , m_dragging(std::move(dragging))
    {
        *m_dragging = true;
    }
    ~TimedBlockGesture() override { *m_dragging = false; }

    LaneFeedback moveTo(QPointF at) override
    {
        const auto step = m_drag.moveTo(at, m_guides);
        if (step.change && m_change)
            m_change(*step.change);
        return {step.guide, m_drag.cursor()};
    }
    LaneFeedback finish() override
    {
        *m_dragging = false;
        const auto end = m_drag.finish();
        if (m_endDrag)
            m_endDrag();
        return {end.guide, end.cursor};
    }

private:
    Drag m_drag;
    TimelineSmartGuideContext m_guides;
    std::function<void(const Record&)> m_change;
    std::function<void()> m_endDrag;
    std::shared_ptr<bool> m_dragging;
};

LanePress clearingClick(const std::function<void()>& clear)
{
    return {std::make_unique<ClickGesture>(clear), {}};
}

QRectF blockRect(const TimedBlock::Placement& p, double trackHeight)
{
    return QRectF(p.x, (trackHeight - p.height) / 2, p.width, p.height);
}

bool inside(const TimedBlock::Placement& p, QPointF at, double trackHeight)
{
    const QRectF block = blockRect(p, trackHeight);
    return at.x() >= block.left() && at.x() <= block.right() && at.y() >= block.top() && at.y() <= block.bottom();
}

} // namespace

// --- Zoom row -----------------------------------------------------------------------------------

ZoomLaneLayer::ZoomLaneLayer(ZoomLaneHooks hooks, double height)
    : LaneLayer(height)
    , m_hooks(std::move(hooks))
{
}

void ZoomLaneLayer::setFrame(const LaneFrame& frame) { m_frame = frame; }

bool ZoomLaneLayer::refresh()
{
    const std::vector<Block> before = std::move(m_blocks);
    m_blocks.clear();
    const std::vector<ZoomEvent> zooms = m_hooks.zooms ? m_hooks.zooms() : std::vector<ZoomEvent>();
    const std::optional<Uuid> selected = m_hooks.selectedID ? m_hooks.selectedID() : std::nullopt;
    const double duration = m_frame.geometry.duration;
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        Block block;
        block.zoom = zooms[i];
        block.placement = ZoomBlock::placement(zooms[i], m_frame.geometry, height());
        block.lowerBound = i > 0 ? zooms[i - 1].end : 0.0;
        block.upperBound = i + 1 < zooms.size() ? zooms[i + 1].start : duration;
        block.selected = selected == zooms[i].id;
        m_blocks.push_back(std::move(block));
    }
    return m_blocks != before;
}

void ZoomLaneLayer::render(QPainter& painter, double from, double to) const
{
    paintLaneWell(painter, visiblePart(QRectF(0, 0, m_frame.geometry.width, height()), from, to, 40));
    for (const Block& block : m_blocks) {
        const auto& p = block.placement;
        if (p.x + p.width >= from && p.x <= to)
            paintZoomBlock(painter, block.zoom, p, height(), block.selected, from, to);
    }
}

std::optional<std::size_t> ZoomLaneLayer::blockAt(QPointF at) const
{
    for (std::size_t k = m_blocks.size(); k-- > 0;) {
        if (inside(m_blocks[k].placement, at, height()))
            return k;
    }
    return std::nullopt;
}

LanePress ZoomLaneLayer::press(QPointF at)
{
    const auto index = blockAt(at);
    if (!index) {
        if (m_hooks.pressEmpty)
            return {m_hooks.pressEmpty(at), {}};
        return clearingClick(m_hooks.clearSelection);
    }
    const Block block = m_blocks[*index];
    if (m_hooks.select)
        m_hooks.select(block.zoom.id);
    ZoomBlockDrag drag(block.zoom, m_frame.geometry, block.lowerBound, block.upperBound, height(), at);
    const LaneCursor cursor = drag.cursor();
    return {std::make_unique<TimedBlockGesture<ZoomBlockDrag, ZoomEvent>>(std::move(drag), m_frame.guides,
                                                                          m_hooks.change, m_hooks.endDrag, m_dragging),
            {GuideUpdate::keep(), cursor}};
}

QCursor ZoomLaneLayer::hover(std::optional<QPointF> at)
{
    if (*m_dragging)
        return {};
    const auto index = at ? blockAt(*at) : std::nullopt;
    if (!index)
        return Qt::ArrowCursor;
    const auto& p = m_blocks[*index].placement;
    return laneCursor(TimedBlock::hoverCursor(at->x() - p.x, p.width));
}

std::vector<PieceMenuEntry> ZoomLaneLayer::contextMenu(QPointF at)
{
    const auto index = blockAt(at);
    if (!index || !m_hooks.menu)
        return {};
    const auto menu = m_hooks.menu(m_blocks[*index].zoom);
    return menu ? menu->entries() : std::vector<PieceMenuEntry>();
}

std::vector<LaneAccessibleItem> ZoomLaneLayer::accessibleItems()
{
    std::vector<LaneAccessibleItem> items;
    for (const Block& block : m_blocks) {
        LaneAccessibleItem item;
        item.rect = blockRect(block.placement, height());
        item.name = QStringLiteral("Zoom %1, %2")
                        .arg(QString::fromStdString(zoomScaleLabel(block.zoom.scale)), blockPlace(block.zoom.start, block.zoom.end));
        item.press = [select = m_hooks.select, id = block.zoom.id] {
            if (select)
                select(id);
        };
        item.selectable = true;
        item.selected = block.selected;
        items.push_back(std::move(item));
    }
    return items;
}

// --- Overlay rows -------------------------------------------------------------------------------

OverlayLaneLayer::OverlayLaneLayer(OverlayLaneHooks hooks, double height)
    : LaneLayer(height)
    , m_hooks(std::move(hooks))
{
}

void OverlayLaneLayer::setFrame(const LaneFrame& frame) { m_frame = frame; }

bool OverlayLaneLayer::refresh()
{
    const auto before = std::tuple(m_overlay, m_placement, m_selected);
    m_overlay = m_hooks.overlay ? m_hooks.overlay() : std::nullopt;
    m_placement = m_overlay ? OverlayBlock::placement(*m_overlay, m_frame.geometry, height()) : TimedBlock::Placement{};
    const std::optional<Uuid> selected = m_hooks.selectedID ? m_hooks.selectedID() : std::nullopt;
    m_selected = m_overlay && selected == m_overlay->id;
    return std::tuple(m_overlay, m_placement, m_selected) != before;
}

void OverlayLaneLayer::render(QPainter& painter, double from, double to) const
{
    paintLaneWell(painter, visiblePart(QRectF(0, 0, m_frame.geometry.width, height()), from, to, 40));
    if (m_overlay && m_placement.x + m_placement.width >= from && m_placement.x <= to)
        paintOverlayBlock(painter, *m_overlay, m_placement, height(), m_selected, from, to);
}

bool OverlayLaneLayer::isOnBlock(QPointF at) const { return m_overlay && inside(m_placement, at, height()); }

LanePress OverlayLaneLayer::press(QPointF at)
{
    if (!isOnBlock(at))
        return clearingClick(m_hooks.clearSelection);
    const MediaOverlay overlay = *m_overlay;
    if (m_hooks.select)
        m_hooks.select(overlay.id);
    OverlayBlockDrag drag(overlay, m_frame.geometry, m_frame.geometry.duration, height(), at);
    const LaneCursor cursor = drag.cursor();
    return {std::make_unique<TimedBlockGesture<OverlayBlockDrag, MediaOverlay>>(std::move(drag), m_frame.guides,
                                                                                m_hooks.change, m_hooks.endDrag, m_dragging),
            {GuideUpdate::keep(), cursor}};
}

QCursor OverlayLaneLayer::hover(std::optional<QPointF> at)
{
    if (*m_dragging)
        return {};
    if (!at || !isOnBlock(*at))
        return Qt::ArrowCursor;
    return laneCursor(TimedBlock::hoverCursor(at->x() - m_placement.x, m_placement.width));
}

std::vector<PieceMenuEntry> OverlayLaneLayer::contextMenu(QPointF at)
{
    if (!isOnBlock(at) || !m_hooks.menu)
        return {};
    const auto menu = m_hooks.menu(*m_overlay);
    return menu ? menu->entries() : std::vector<PieceMenuEntry>();
}

std::vector<LaneAccessibleItem> OverlayLaneLayer::accessibleItems()
{
    if (!m_overlay)
        return {};
    LaneAccessibleItem item;
    item.rect = blockRect(m_placement, height());
    // A media overlay by its file's name; an effect by what its block shows (a text's own words).
    const QString title = m_overlay->mediaPath.empty()
                              ? QString::fromStdString(OverlayBlock::label(*m_overlay).title)
                              : QString::fromStdString(m_overlay->mediaPath).section(QLatin1Char('/'), -1);
    item.name = QStringLiteral("Overlay %1, %2")
                    .arg(title, blockPlace(m_overlay->startTime, m_overlay->startTime + m_overlay->duration));
    item.press = [select = m_hooks.select, id = m_overlay->id] {
        if (select)
            select(id);
    };
    item.selectable = true;
    item.selected = m_selected;
    return {std::move(item)};
}

// --- Plain rows ---------------------------------------------------------------------------------

WellLaneLayer::WellLaneLayer(std::function<void()> clearSelection, double height)
    : LaneLayer(height)
    , m_clearSelection(std::move(clearSelection))
{
}

void WellLaneLayer::render(QPainter& painter, double from, double to) const
{
    paintLaneWell(painter, visiblePart(QRectF(0, 0, m_frame.geometry.width, height()), from, to, 40));
}

LanePress WellLaneLayer::press(QPointF) { return clearingClick(m_clearSelection); }

} // namespace pal::timeline
