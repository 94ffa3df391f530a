#include "editor/timeline/KeyRowLayers.h"

#include "editor/timeline/LanePainting.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace pal::timeline {
namespace {

QFont badgeFont() { return Theme::font(9, QFont::DemiBold, Theme::FontDesign::monospaced); }

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A stroke drawn inside the shape's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth)
{
    const double half = lineWidth / 2;
    painter.setPen(QPen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
}

} // namespace

// --- Shortcuts row ------------------------------------------------------------------------------

ShortcutsLaneLayer::ShortcutsLaneLayer(ShortcutsLaneHooks hooks, double height)
    : LaneLayer(height)
    , m_hooks(std::move(hooks))
{
}

bool ShortcutsLaneLayer::refresh()
{
    std::vector<shortcutrow::Badge> badges = m_hooks.badges ? m_hooks.badges(m_frame.geometry) : std::vector<shortcutrow::Badge>();
    const bool changed = badges != m_badges;
    m_badges = std::move(badges);
    return changed;
}

QRectF ShortcutsLaneLayer::badgeRect(const shortcutrow::Badge& badge) const
{
    const double text = QFontMetricsF(badgeFont()).horizontalAdvance(QString::fromStdString(badge.text));
    return QRectF(badge.x, badgeTop, std::ceil(text) + 2 * badgeInset, badgeHeight);
}

void ShortcutsLaneLayer::render(QPainter& painter, double from, double to) const
{
    paintLaneWell(painter, visiblePart(QRectF(0, 0, m_frame.geometry.width, height()), from, to, 40));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(badgeFont());
    for (const shortcutrow::Badge& badge : m_badges) {
        const QRectF rect = badgeRect(badge);
        if (rect.right() < from || rect.left() > to)
            continue;
        painter.fillPath(roundedRect(rect, 4), Theme::withOpacity(Theme::accent(), badge.hiddenByID ? 0.18 : 0.65));
        painter.setPen(Theme::textPrimary());
        painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(badge.text));
    }
    painter.restore();
}

std::optional<std::size_t> ShortcutsLaneLayer::badgeAt(QPointF at) const
{
    for (std::size_t k = m_badges.size(); k-- > 0;) {
        if (badgeRect(m_badges[k]).contains(at))
            return k;
    }
    return std::nullopt;
}

LanePress ShortcutsLaneLayer::press(QPointF at)
{
    const auto index = badgeAt(at);
    if (!index)
        return {std::make_unique<ClickGesture>(m_hooks.clearSelection), {}};
    const Uuid id = m_badges[*index].id;
    return {std::make_unique<ClickGesture>([toggle = m_hooks.toggle, id] {
                if (toggle)
                    toggle(id);
            }),
            {}};
}

std::vector<PieceMenuEntry> ShortcutsLaneLayer::contextMenu(QPointF at)
{
    const auto index = badgeAt(at);
    if (!index || !m_hooks.hideAll)
        return {};
    PieceMenuEntry hideAll;
    hideAll.title = "Hide All " + m_badges[*index].text;
    hideAll.choose = [hide = m_hooks.hideAll, signature = m_badges[*index].signature] { hide(signature); };
    return {hideAll};
}

// --- Typing row ---------------------------------------------------------------------------------

TypingLaneLayer::TypingLaneLayer(TypingLaneHooks hooks, double height)
    : LaneLayer(height)
    , m_hooks(std::move(hooks))
{
}

bool TypingLaneLayer::refresh()
{
    std::vector<Shown> shown;
    for (typingrow::Block& block : m_hooks.blocks ? m_hooks.blocks(m_frame.geometry) : std::vector<typingrow::Block>()) {
        const bool selected = m_hooks.isSelected && m_hooks.isSelected(block);
        shown.push_back({std::move(block), selected});
    }
    const bool changed = shown != m_blocks;
    m_blocks = std::move(shown);
    return changed;
}

QRectF TypingLaneLayer::blockRect(const typingrow::Block& block) const
{
    return QRectF(block.x, blockTop, block.width, blockHeight);
}

void TypingLaneLayer::render(QPainter& painter, double from, double to) const
{
    paintLaneWell(painter, visiblePart(QRectF(0, 0, m_frame.geometry.width, height()), from, to, 40));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = Theme::font(10, QFont::DemiBold, Theme::FontDesign::rounded);
    const QFontMetricsF metrics(font);
    const QColor text = QColor::fromRgbF(1, 1, 1, 0.94);
    const QString caption = QStringLiteral("Typing");
    constexpr double symbolSize = 10;
    constexpr double spacing = 5;
    for (const Shown& shown : m_blocks) {
        const QRectF rect = blockRect(shown.block);
        if (rect.right() < from || rect.left() > to)
            continue;
        const QRectF drawn = visiblePart(rect, from, to, 40);
        painter.fillPath(roundedRect(drawn, 6), Theme::withOpacity(Theme::trackTyping(), shown.selected ? 0.96 : 0.76));
        strokeInside(painter, drawn, 6, QColor::fromRgbF(1, 1, 1, shown.selected ? 0.62 : 0.18), shown.selected ? 1.5 : 1.0);
        const double contentWidth =
            symbolSize + (shown.block.showsLabel ? spacing + metrics.horizontalAdvance(caption) : 0);
        const double left = rect.center().x() - contentWidth / 2;
        drawSymbol(painter, QStringLiteral("keyboard"), QPointF(left, rect.center().y() - symbolSize / 2), symbolSize, text);
        if (shown.block.showsLabel) {
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(QRectF(left + symbolSize + spacing, rect.top(), metrics.horizontalAdvance(caption) + 2,
                                    rect.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, caption);
        }
    }
    painter.restore();
}

std::optional<std::size_t> TypingLaneLayer::blockAt(QPointF at) const
{
    for (std::size_t k = m_blocks.size(); k-- > 0;) {
        if (blockRect(m_blocks[k].block).contains(at))
            return k;
    }
    return std::nullopt;
}

LanePress TypingLaneLayer::press(QPointF at)
{
    const auto index = blockAt(at);
    if (!index)
        return {std::make_unique<ClickGesture>(m_hooks.clearSelection), {}};
    return {std::make_unique<ClickGesture>([select = m_hooks.select, block = m_blocks[*index].block] {
                if (select)
                    select(block);
            }),
            {}};
}

QCursor TypingLaneLayer::hover(std::optional<QPointF> at)
{
    return at && blockAt(*at) ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

namespace {
QString typingBlockHelp() { return QStringLiteral("Typing detected — review speed suggestion"); }
} // namespace

QString TypingLaneLayer::toolTip(QPointF at) const { return blockAt(at) ? typingBlockHelp() : QString(); }

std::vector<LaneAccessibleItem> TypingLaneLayer::accessibleItems()
{
    std::vector<LaneAccessibleItem> items;
    for (const Shown& shown : m_blocks) {
        const typingrow::Block& block = shown.block;
        items.push_back({blockRect(block), QStringLiteral("Typing speed suggestion"),
                         QString::fromStdString(timelineSecondsLabel(block.end - block.start)), typingBlockHelp(),
                         [select = m_hooks.select, block] {
                             if (select)
                                 select(block);
                         },
                         true, shown.selected});
    }
    return items;
}

} // namespace pal::timeline
