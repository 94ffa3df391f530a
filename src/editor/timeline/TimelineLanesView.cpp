#include "editor/timeline/TimelineLanesView.h"

#include "editor/timeline/LanePainting.h"
#include "editor/timeline/PieceMenuBuilder.h"
#include "editor/timeline/SurfaceSnapshot.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "project/ProjectDocument.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/surfaces/PlayheadBeam.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pal::timeline {

namespace {
constexpr int accessorySize = 24;
constexpr double trailingGap = 8;
} // namespace

TimelineLanesView::TimelineLanesView(QWidget* parent)
    : AccessibleLanesWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A Tab stop only: a click on a block leaves the arrows to the playhead as before.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Timeline"));
    // The plain arrows move the selection; with Shift or Ctrl they still step the playhead.
    claimArrowsBeforeShortcuts(*this, false);
    enableFocusRing(*this, [this] {
        const QRectF shown = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (const auto selected = keyboardSelection())
            return FocusRingShape{selected->rect.intersected(shown), 6};
        return FocusRingShape{shown, 8};
    });
}

TimelineLanesView::~TimelineLanesView() = default;

void TimelineLanesView::setDocument(ProjectDocument* document) { m_document = document; }

std::vector<LaneAccessibleItem> TimelineLanesView::accessibleItems() const
{
    std::vector<LaneAccessibleItem> items;
    const QRectF shown(rect());
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        for (LaneAccessibleItem item : m_lanes[i]->accessibleItems()) {
            item.rect.translate(-m_scrollX, laneTop(i));
            if (item.rect.intersects(shown))
                items.push_back(std::move(item));
        }
    }
    if (!m_lanes.empty()) {
        LaneAccessibleItem playhead;
        playhead.rect = QRectF(playheadX() - 1, 0, 3, lanesHeight());
        const QString time = QString::fromStdString(timecodeLabel(m_playheadTime));
        playhead.name = QStringLiteral("Playhead, ") + time;
        playhead.value = time;
        items.push_back(std::move(playhead));
    }
    return items;
}

std::optional<TimelineLanesView::KeyboardSelection> TimelineLanesView::keyboardSelection() const
{
    // Several blocks may show one selected thing (the pieces of a recorded track's one clip): the
    // one the keyboard went to, else the first.
    std::optional<KeyboardSelection> found;
    double distance = 0;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        for (const LaneAccessibleItem& item : m_lanes[i]->accessibleItems()) {
            if (!item.selectable || !item.selected)
                continue;
            const double away = m_keyX ? std::abs(item.rect.center().x() - *m_keyX) : 0.0;
            if (!found || (i == m_keyRow && (found->row != m_keyRow || away < distance))) {
                found = KeyboardSelection{i, item.rect.translated(-m_scrollX, laneTop(i)), item.name};
                distance = away;
            }
        }
    }
    return found;
}

void TimelineLanesView::selectItem(std::size_t row, const LaneAccessibleItem& item)
{
    m_keyRow = row;
    m_keyX = item.rect.center().x();
    if (item.press)
        runBlockAction(item.press);
    if (m_onReveal && row < m_lanes.size()) {
        const double top = laneTop(row);
        m_onReveal(item.rect.left(), item.rect.right(), top, top + m_lanes[row]->height());
    }
    update();
    // Once the rows show the new selection.
    QMetaObject::invokeMethod(this, [this] { announceSelectedItem(); }, Qt::QueuedConnection);
}

namespace {
std::vector<LaneAccessibleItem> selectableItems(LaneLayer& lane)
{
    std::vector<LaneAccessibleItem> items = lane.accessibleItems();
    std::erase_if(items, [](const LaneAccessibleItem& item) { return !item.selectable; });
    std::ranges::stable_sort(items, {}, [](const LaneAccessibleItem& item) { return item.rect.left(); });
    return items;
}
} // namespace

void TimelineLanesView::selectAlong(int step)
{
    const auto selected = keyboardSelection();
    const std::size_t row = selected ? selected->row : std::min(m_keyRow, m_lanes.size() - 1);
    const std::vector<LaneAccessibleItem> items = selectableItems(*m_lanes[row]);
    if (items.empty()) {
        selectAcross(step);
        return;
    }
    std::ptrdiff_t index = -1;
    for (std::size_t i = 0; selected && i < items.size(); ++i)
        if (items[i].selected)
            index = std::ptrdiff_t(i);
    std::ptrdiff_t next = 0;
    if (index < 0 && m_keyX) {
        // The block the keyboard was on is no longer selected (its popover was dismissed, or it was
        // deleted): the next block past its place.
        next = -1;
        for (std::size_t i = 0; i < items.size() && next < 0; ++i) {
            const std::size_t k = step > 0 ? i : items.size() - 1 - i;
            const double centre = items[k].rect.center().x();
            if (step > 0 ? centre > *m_keyX + 0.5 : centre < *m_keyX - 0.5)
                next = std::ptrdiff_t(k);
        }
        if (next < 0)
            return;
    } else if (index < 0) {
        // From nothing selected: the first block at or after the playhead going right, before it going left.
        const double playhead = playheadBeamX(m_frame.geometry, m_playheadTime);
        next = step > 0 ? std::ptrdiff_t(items.size()) - 1 : 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::size_t k = step > 0 ? i : items.size() - 1 - i;
            if (step > 0 ? items[k].rect.right() >= playhead : items[k].rect.left() <= playhead) {
                next = std::ptrdiff_t(k);
                break;
            }
        }
    } else {
        next = std::clamp<std::ptrdiff_t>(index + step, 0, std::ptrdiff_t(items.size()) - 1);
        if (next == index)
            return;
    }
    selectItem(row, items[std::size_t(next)]);
}

void TimelineLanesView::selectAcross(int step)
{
    const auto selected = keyboardSelection();
    const std::size_t from = selected ? selected->row : std::min(m_keyRow, m_lanes.size() - 1);
    // Where the new block should lie: under the selected one, else under the block the keyboard was
    // on (a typing block whose popover was dismissed), else under the playhead. With nothing selected
    // and no such block the search starts on the keyboard's own row.
    const bool leavesRow = selected || m_keyX;
    const double x = selected ? selected->rect.center().x() + m_scrollX
                     : m_keyX ? *m_keyX
                              : playheadBeamX(m_frame.geometry, m_playheadTime);
    for (std::ptrdiff_t row = std::ptrdiff_t(from) + (leavesRow ? step : 0); row >= 0 && row < std::ptrdiff_t(m_lanes.size());
         row += step) {
        const std::vector<LaneAccessibleItem> items = selectableItems(*m_lanes[std::size_t(row)]);
        if (items.empty())
            continue;
        const auto distance = [x](const LaneAccessibleItem& item) {
            return item.rect.left() <= x && x <= item.rect.right() ? 0.0 : std::min(std::abs(item.rect.left() - x), std::abs(item.rect.right() - x));
        };
        const auto nearest = std::ranges::min_element(items, {}, distance);
        selectItem(std::size_t(row), *nearest);
        return;
    }
}

bool TimelineLanesView::removesSelection() const
{
    const auto selected = keyboardSelection();
    if (!selected)
        return false;
    for (const LaneAccessibleItem& item : m_lanes[selected->row]->accessibleItems())
        if (item.selected && item.remove)
            return true;
    return false;
}

void TimelineLanesView::openSelectionMenu()
{
    const auto selected = keyboardSelection();
    if (!selected || m_gesture)
        return;
    const QPointF at = selected->rect.intersected(QRectF(rect())).center();
    const std::vector<PieceMenuEntry> entries = m_lanes[selected->row]->contextMenu(inRow(at, selected->row));
    if (entries.empty())
        return;
    QMenu menu(this);
    fillPieceMenu(menu, entries);
    runBlockAction([&] { menu.exec(mapToGlobal(at.toPoint())); });
}

void TimelineLanesView::keyPressEvent(QKeyEvent* event)
{
    if (m_lanes.empty() || m_gesture) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (isContextMenuKey(*event)) {
        openSelectionMenu();
        return;
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: selectAlong(layoutDirection() == Qt::RightToLeft ? 1 : -1); return;
    case Qt::Key_Right: selectAlong(layoutDirection() == Qt::RightToLeft ? -1 : 1); return;
    case Qt::Key_Up: selectAcross(-1); return;
    case Qt::Key_Down: selectAcross(1); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (const auto selected = keyboardSelection()) {
            for (const LaneAccessibleItem& item : m_lanes[selected->row]->accessibleItems())
                if (item.selected && item.remove) {
                    runBlockAction(item.remove);
                    return;
                }
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void TimelineLanesView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    announceSelectedItem();
}

void TimelineLanesView::setLanes(std::vector<std::unique_ptr<LaneLayer>> lanes)
{
    endGesture();
    m_hoverRow.reset();
    for (Row& row : m_rows)
        delete row.accessory;
    // A row came or went: the keyboard's place may now be in another row.
    if (lanes.size() != m_lanes.size())
        m_keyX.reset();
    if (m_blockActions > 0)
        std::ranges::move(m_lanes, std::back_inserter(m_retiredLanes));
    m_lanes = std::move(lanes);
    m_rows = std::vector<Row>(m_lanes.size());
    for (auto& lane : m_lanes) {
        lane->setFrame(m_frame);
        lane->refresh();
    }
    update();
}

void TimelineLanesView::runBlockAction(const std::function<void()>& action)
{
    ++m_blockActions;
    const auto done = qScopeGuard([this] {
        if (--m_blockActions == 0)
            m_retiredLanes.clear();
    });
    action();
}

double TimelineLanesView::laneTop(std::size_t index) const
{
    double top = 0;
    for (std::size_t i = 0; i < index && i < m_lanes.size(); ++i)
        top += m_lanes[i]->height() + rowSpacing;
    return top;
}

double TimelineLanesView::lanesHeight() const
{
    if (m_lanes.empty())
        return 0;
    return laneTop(m_lanes.size() - 1) + m_lanes.back()->height();
}

void TimelineLanesView::setAccessory(std::size_t row, QWidget* accessory)
{
    if (row >= m_rows.size()) {
        delete accessory;
        return;
    }
    delete m_rows[row].accessory;
    m_rows[row].accessory = accessory;
    if (accessory) {
        accessory->setParent(this);
        accessory->show();
    }
    placeAccessories();
}

void TimelineLanesView::placeAccessories()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        QWidget* accessory = m_rows[i].accessory;
        if (!accessory)
            continue;
        const QSize size = accessory->sizeHint().isValid() ? accessory->sizeHint() : QSize(accessorySize, accessorySize);
        const double top = laneTop(i) + (m_lanes[i]->height() - size.height()) / 2;
        accessory->setGeometry(int(std::lround(width() - trailingGap - size.width())), int(std::lround(top)), size.width(),
                               size.height());
    }
}

void TimelineLanesView::setFrame(const LaneFrame& frame)
{
    // New snapping targets alone change nothing drawn.
    const bool drawnAnew = frame.geometry != m_frame.geometry || frame.cutToolActive != m_frame.cutToolActive;
    m_frame = frame;
    for (auto& lane : m_lanes)
        lane->setFrame(frame);
    refreshLanes();
    if (drawnAnew)
        invalidateAll();
}

void TimelineLanesView::setScrollX(double scrollX)
{
    if (scrollX == m_scrollX)
        return;
    m_scrollX = scrollX;
    invalidateAll();
}

void TimelineLanesView::refreshLanes()
{
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        if (m_lanes[i]->refresh()) {
            m_rows[i].valid = false;
            update(rowRect(i));
        }
    }
}

void TimelineLanesView::invalidateAll()
{
    for (Row& row : m_rows)
        row.valid = false;
    update();
}

void TimelineLanesView::updateRow(std::size_t row)
{
    // The cut tool's badge reaches a little above its row.
    update(rowRect(row).adjusted(0, -4, 0, 0));
}

QRect TimelineLanesView::rowRect(std::size_t row) const
{
    const double top = laneTop(row);
    return QRect(0, int(std::floor(top)), width(), int(std::ceil(top + m_lanes[row]->height())) - int(std::floor(top)));
}

double TimelineLanesView::playheadX() const
{
    return playheadBeamX(m_frame.geometry, m_playheadTime) - m_scrollX;
}

QRect TimelineLanesView::beamBand(double x) const
{
    const int reach = PlayheadBeam::paintMargins().left() + int(PlayheadBeam::frameWidth);
    return QRect(int(std::floor(x)) - reach, 0, 2 * reach + 1, height());
}

void TimelineLanesView::setPlayheadTime(double time)
{
    if (time == m_playheadTime)
        return;
    const double before = playheadX();
    m_playheadTime = time;
    const double after = playheadX();
    if (before == after)
        return;
    update(beamBand(before));
    update(beamBand(after));
}

void TimelineLanesView::setGuideTime(std::optional<double> time)
{
    if (time == m_guideTime)
        return;
    const auto xOf = [this](double t) { return m_frame.geometry.xForTime(t) - m_scrollX; };
    if (m_guideTime)
        update(QRect(int(std::floor(xOf(*m_guideTime))) - 3, 0, 7, height()));
    m_guideTime = time;
    if (m_guideTime)
        update(QRect(int(std::floor(xOf(*m_guideTime))) - 3, 0, 7, height()));
}

std::optional<std::size_t> TimelineLanesView::rowAt(double y) const
{
    double top = 0;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const double bottom = top + m_lanes[i]->height();
        if (y >= top && y < bottom)
            return i;
        top = bottom + rowSpacing;
    }
    return std::nullopt;
}

QPointF TimelineLanesView::inRow(QPointF widgetPoint, std::size_t row) const
{
    return QPointF(widgetPoint.x() + m_scrollX, widgetPoint.y() - laneTop(row));
}

const QPixmap& TimelineLanesView::picture(std::size_t index)
{
    Row& row = m_rows[index];
    const qreal ratio = devicePixelRatioF();
    const LaneLayer& lane = *m_lanes[index];
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(lane.height() * ratio)));
    if (row.valid && row.picture.size() == pixels && row.picture.devicePixelRatio() == ratio)
        return row.picture;
    if (row.picture.size() != pixels)
        row.picture = QPixmap(pixels);
    row.picture.setDevicePixelRatio(ratio);
    row.picture.fill(Qt::transparent);
    QPainter painter(&row.picture);
    painter.translate(-m_scrollX, 0);
    lane.render(painter, m_scrollX, m_scrollX + width());
    row.valid = true;
    ++m_renderCount;
    return row.picture;
}

void TimelineLanesView::setSurface(SurfaceSnapshot* surface)
{
    m_surface = surface;
    if (surface)
        surface->serve(*this);
}

void TimelineLanesView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (m_surface)
        m_surface->paintUnder(painter, *this, dirty);
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const double top = laneTop(i);
        const QRectF rowArea(0, top, width(), m_lanes[i]->height());
        if (!rowArea.intersects(QRectF(dirty).adjusted(0, -4, 0, 4)))
            continue;
        const QPixmap& content = picture(i);
        painter.drawPixmap(QPointF(0, top), content);
        painter.save();
        painter.translate(-m_scrollX, top);
        m_lanes[i]->paintLive(painter, m_scrollX, m_scrollX + width());
        if (m_gesture && m_gestureRow == i)
            m_gesture->paint(painter);
        painter.restore();
    }
    const double height = lanesHeight();
    if (m_guideTime)
        paintSmartGuide(painter, m_frame.geometry.xForTime(*m_guideTime) - m_scrollX, height);
    paintPlayheadBeam(painter, QPointF(playheadX(), 0), height, false);
}

void TimelineLanesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAccessories();
    invalidateAll();
}

void TimelineLanesView::apply(const LaneFeedback& feedback)
{
    if (feedback.guide.changes)
        setGuideTime(feedback.guide.time);
    if (feedback.cursor)
        setCursor(laneCursor(*feedback.cursor));
}

void TimelineLanesView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_gesture) {
        QWidget::mousePressEvent(event);
        return;
    }
    const auto row = rowAt(event->position().y());
    if (!row)
        return;
    // The pointer chose: the keyboard starts again from the selection it leaves, or from its row.
    m_keyX.reset();
    m_gestureRow = row;
    if (m_document)
        m_gestureHold = std::make_unique<ProjectGestureHold>(*m_document);
    setGestureUnderWay(true);
    LanePress pressed = m_lanes[*row]->press(inRow(event->position(), *row));
    m_gesture = std::move(pressed.gesture);
    if (!m_gesture)
        endGesture();
    apply(pressed.feedback);
    event->accept();
}

void TimelineLanesView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gesture && m_gestureRow) {
        apply(m_gesture->moveTo(inRow(event->position(), *m_gestureRow)));
        // What the gesture draws over its row (a zoom being drawn) follows the pointer.
        if (m_gestureRow && *m_gestureRow < m_lanes.size())
            update(rowRect(*m_gestureRow));
        return;
    }
    hoverAt(event->position());
}

void TimelineLanesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_gesture || !m_gestureRow) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const std::size_t row = *m_gestureRow;
    // The gesture may lay the rows out anew (or replace them) while it finishes.
    auto gesture = std::move(m_gesture);
    m_gestureRow.reset();
    apply(gesture->finish());
    gesture.reset();
    m_gestureHold.reset();
    setGestureUnderWay(false);
    if (row < m_lanes.size())
        updateRow(row);
    hoverAt(event->position());
}

void TimelineLanesView::endGesture()
{
    m_gesture.reset();
    m_gestureRow.reset();
    m_gestureHold.reset();
    setGestureUnderWay(false);
}

void TimelineLanesView::setGestureUnderWay(bool underWay)
{
    if (m_gestureUnderWay == underWay)
        return;
    m_gestureUnderWay = underWay;
    if (m_onGestureChanged)
        m_onGestureChanged(underWay);
}

void TimelineLanesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto row = rowAt(event->position().y()))
        m_lanes[*row]->doubleClick(inRow(event->position(), *row));
}

void TimelineLanesView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openSelectionMenu();
        return;
    }
    const auto row = rowAt(event->pos().y());
    if (!row || m_gesture)
        return;
    const std::vector<PieceMenuEntry> entries = m_lanes[*row]->contextMenu(inRow(QPointF(event->pos()), *row));
    if (entries.empty())
        return;
    QMenu menu(this);
    fillPieceMenu(menu, entries);
    runBlockAction([&] { menu.exec(event->globalPos()); });
}

void TimelineLanesView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_gesture)
        hoverAt(std::nullopt);
}

void TimelineLanesView::hoverAt(std::optional<QPointF> widgetPoint)
{
    const auto row = widgetPoint ? rowAt(widgetPoint->y()) : std::nullopt;
    if (m_hoverRow && m_hoverRow != row && *m_hoverRow < m_lanes.size()) {
        LaneLayer& left = *m_lanes[*m_hoverRow];
        left.hover(std::nullopt);
        if (left.followsPointer())
            updateRow(*m_hoverRow);
    }
    m_hoverRow = row;
    if (!row) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    LaneLayer& lane = *m_lanes[*row];
    setCursor(lane.hover(inRow(*widgetPoint, *row)));
    if (lane.followsPointer())
        updateRow(*row);
}

bool TimelineLanesView::event(QEvent* event)
{
    // Delete on a selected block that the transport bar's Delete can't take is this view's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool deleteKey = (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
                               && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((deleteKey && removesSelection()) || isContextMenuKey(*key)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto row = rowAt(help->pos().y());
        const QString text = row ? m_lanes[*row]->toolTip(inRow(QPointF(help->pos()), *row)) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace pal::timeline
