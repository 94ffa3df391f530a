#include "editor/timeline/TimelineRulerView.h"

#include "editor/timeline/SurfaceSnapshot.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "ui/surfaces/PlayheadBeam.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pal::timeline {

namespace {
constexpr qreal flagSize = 9;
// The platform's standard orange.
QColor flagColor() { return QColor::fromRgbF(1.0f, 0.584f, 0.0f); }
} // namespace

TimelineRulerView::TimelineRulerView(Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_scrub({m_hooks.scrub, m_hooks.endScrubbing, m_hooks.scrollTo})
{
    setFixedHeight(int(topInset + stripHeight + bottomInset));
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TimelineRulerView::autoScrollTick);
}

QSize TimelineRulerView::sizeHint() const
{
    return {400, int(topInset + stripHeight + bottomInset)};
}

double TimelineRulerView::visibleWidth() const
{
    return std::max(0.0, width() - leftInset - rightInset);
}

void TimelineRulerView::setStrip(const TimelineGeometry& geometry, double scrollX, double viewportWidth,
                                 double clipTimelineDuration)
{
    m_geometry = geometry;
    m_scrollX = scrollX;
    m_viewportWidth = viewportWidth;
    m_clipDuration = clipTimelineDuration;
    m_ticks = Ruler::ticks(geometry, scrollX, viewportWidth, clipTimelineDuration);
    update();
}

void TimelineRulerView::setFlags(std::vector<Flag> flags)
{
    m_flags = std::move(flags);
    update();
}

double TimelineRulerView::capX(double time) const
{
    return leftInset + playheadBeamX(m_geometry, time) - m_scrollX;
}

QRect TimelineRulerView::capBand(double x) const
{
    const int reach = PlayheadBeam::paintMargins().left() + int(PlayheadBeam::capSide);
    return QRect(int(std::floor(x)) - reach, 0, 2 * reach + 1, height());
}

void TimelineRulerView::setPlayheadTime(double time)
{
    if (time == m_playheadTime)
        return;
    const double before = capX(m_playheadTime);
    m_playheadTime = time;
    const double after = capX(time);
    if (before != after) {
        update(capBand(before));
        update(capBand(after));
    }
}

QRectF TimelineRulerView::flagRect(const Flag& flag) const
{
    const double x = m_geometry.duration > 0 ? m_geometry.xForTime(flag.time) : 0.0;
    return QRectF(leftInset + x - m_scrollX - 4, topInset + 1, flagSize + 2, flagSize + 2);
}

std::optional<TimelineRulerView::Flag> TimelineRulerView::flagAt(QPointF point) const
{
    if (point.x() < leftInset || point.x() > leftInset + visibleWidth())
        return std::nullopt;
    for (auto flag = m_flags.rbegin(); flag != m_flags.rend(); ++flag) {
        if (flagRect(*flag).adjusted(-2, -2, 2, 2).contains(point))
            return *flag;
    }
    return std::nullopt;
}

void TimelineRulerView::setSurface(SurfaceSnapshot* surface)
{
    m_surface = surface;
    if (surface)
        surface->serve(*this);
}

void TimelineRulerView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    QPainter painter(this);
    if (m_surface)
        m_surface->paintUnder(painter, *this, event->rect());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(leftInset, 0, visibleWidth(), height());
    painter.setClipRect(area.adjusted(-1, 0, 1, 0));
    painter.translate(leftInset - m_scrollX, topInset);
    const QColor grey = Theme::textTertiary();
    const double mid = stripHeight / 2;

    for (const double t : m_ticks.minor) {
        const double x = m_geometry.xForTime(t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(grey, 0.35));
        painter.drawEllipse(QPointF(x, mid), 0.75, 0.75);
    }
    const QFont font = Theme::font(9, QFont::Medium, Theme::FontDesign::monospaced);
    painter.setFont(font);
    // The labels are small text: they read at the secondary grey, the dots stay quieter.
    painter.setPen(Theme::textSecondary());
    for (const double t : m_ticks.major) {
        const double x = Ruler::labelCentreX(m_geometry.xForTime(t), m_geometry.width);
        const QString text = QString::fromStdString(timelineRulerLabel(t - m_geometry.origin, m_ticks.interval));
        painter.drawText(QRectF(x - 40, 0, 80, stripHeight), Qt::AlignCenter, text);
    }
    const qreal ratio = devicePixelRatioF();
    const QPixmap flag = tintedSymbol(QStringLiteral("flag.fill"), flagSize, flagColor(), ratio);
    for (const Flag& f : m_flags) {
        const double x = m_geometry.duration > 0 ? m_geometry.xForTime(f.time) : 0.0;
        if (!flag.isNull())
            painter.drawPixmap(QRectF(x - 4, 1, flagSize, flagSize), flag, QRectF(flag.rect()));
    }
    painter.resetTransform();
    paintPlayheadBeam(painter, QPointF(capX(m_playheadTime), topInset), 0, true);
}

void TimelineRulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto flag = flagAt(event->position())) {
        m_pressedFlag = flag->id;
        return;
    }
    if (event->position().x() < leftInset - 1)
        return;
    if (m_scrub.change(contentX(event->position().x()), m_geometry, m_scrollX, m_viewportWidth))
        m_timer.start();
}

void TimelineRulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_scrub.isScrubbing())
        return;
    // Measured in the strip as it is laid out now: the content under the pointer moves on with the
    // auto-scroll.
    m_scrub.change(contentX(event->position().x()), m_geometry, m_scrollX, m_viewportWidth);
}

void TimelineRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pressedFlag) {
        const Uuid id = *std::exchange(m_pressedFlag, std::nullopt);
        const auto flag = flagAt(event->position());
        if (flag && flag->id == id && m_hooks.seekToFlag)
            m_hooks.seekToFlag(id);
        return;
    }
    m_timer.stop();
    m_scrub.end();
}

void TimelineRulerView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto flag = flagAt(QPointF(event->pos()));
    if (!flag)
        return;
    QMenu menu(this);
    QAction* remove = menu.addAction(QStringLiteral("Delete Flag"));
    connect(remove, &QAction::triggered, this, [this, id = flag->id] {
        if (m_hooks.deleteFlag)
            m_hooks.deleteFlag(id);
    });
    menu.exec(event->globalPos());
}

void TimelineRulerView::autoScrollTick()
{
    if (!m_scrub.isScrubbing()) {
        m_timer.stop();
        return;
    }
    if (m_hooks.strip)
        m_scrub.tick(m_hooks.strip());
}

} // namespace pal::timeline
