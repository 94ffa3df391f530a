#include "library/ProjectGrid.h"

#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/surfaces/GlassMaterial.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>
#include <set>

namespace pal {

namespace {

// Rows made beyond the visible ones on each side, so a short scroll finds its cards ready.
constexpr int spareRows = 1;

// Holds the cards and paints their shadows beneath all of them.
class GridContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QMargins reach = ProjectCard::shadowReach();
        for (QObject* child : children()) {
            auto* card = qobject_cast<ProjectCard*>(child);
            if (card && card->isVisible() && event->rect().intersects(card->geometry().marginsAdded(reach)))
                card->paintShadow(painter, card->pos());
        }
    }
};

QRect lerp(const QRect& from, const QRect& to, qreal t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

} // namespace

ProjectGrid::ProjectGrid(ProjectCardContext context, QWidget* parent)
    : QScrollArea(parent), m_context(std::move(context)), m_content(new GridContent), m_move(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setWidget(m_content);
    // setWidget makes the content fill its background, which would count it as opaque and leave
    // the glass beneath unpainted; the cards stand on the backdrop painted below them.
    m_content->setAutoFillBackground(false);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    installElegantScrollBars(*this);
    m_move->setDuration(Theme::easeQuick().durationMs);
    m_move->setEasingCurve(Theme::easeQuick().easing);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        for (const auto& [card, from] : m_moveFrom)
            if (const ProjectSummary* project = projectOf(card))
                card->setGeometry(lerp(from, cardGeometry(m_indexOf.at(project->id)), t));
        m_content->update();
    });
    connect(m_move, &QVariantAnimation::finished, this, [this] { m_moveFrom.clear(); });
}

void ProjectGrid::setProjects(std::vector<ProjectSummary> projects)
{
    m_projects = std::move(projects);
    m_indexOf.clear();
    for (int index = 0; index < int(m_projects.size()); ++index)
        m_indexOf.emplace(m_projects[std::size_t(index)].id, index);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto found = m_indexOf.find(it->first);
        if (found == m_indexOf.end()) {
            m_moveFrom.erase(it->second);
            delete it->second;
            it = m_cards.erase(it);
            continue;
        }
        it->second->setSummary(m_projects[std::size_t(found->second)]);
        ++it;
    }
    relayout();
}

void ProjectGrid::setSelectionMode(bool selectionMode)
{
    m_selectionMode = selectionMode;
    for (const auto& [id, card] : m_cards)
        card->setSelectionMode(selectionMode);
}

void ProjectGrid::setSelection(const ProjectIDs& selection)
{
    m_selection = selection;
    for (const auto& [id, card] : m_cards)
        card->setSelected(selection.contains(id));
}

qreal ProjectGrid::cardWidth() const
{
    return projectCardWidth(viewport()->width());
}

ProjectCard* ProjectGrid::cardFor(const std::filesystem::path& id) const
{
    const auto found = m_cards.find(id);
    return found == m_cards.end() ? nullptr : found->second;
}

QRect ProjectGrid::cardGeometry(int index) const
{
    const int columns = std::max(m_columns, 1);
    const qreal width = cardWidth();
    const qreal height = ProjectCard::heightFor(width);
    const int row = index / columns;
    const int column = index % columns;
    qreal x = gridPadding + column * (width + gridSpacing);
    if (layoutDirection() == Qt::RightToLeft)
        x = viewport()->width() - x - width;
    const QRectF card(x, gridPadding + row * (height + gridSpacing), width, height);
    const int lift = ProjectCard::liftMargin;
    return card.toAlignedRect().adjusted(-lift, -lift, lift, lift);
}

void ProjectGrid::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ProjectGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    paintBackdrop(painter, event->rect());
}

void ProjectGrid::paintBackdrop(QPainter& painter, const QRect& area)
{
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize pixels = (QSizeF(viewport()->size()) * ratio).toSize();
    // What lies behind depends on where the viewport sits in its window and on the window's size.
    const QRect place(viewport()->mapTo(window(), QPoint(0, 0)), window()->size());
    if (m_backdrop.size() != pixels || m_backdrop.devicePixelRatio() != ratio || place != m_backdropPlace) {
        m_backdropPlace = place;
        m_backdrop = QPixmap(pixels);
        m_backdrop.setDevicePixelRatio(ratio);
        m_backdrop.fill(Theme::windowBackground());
        QPainter behind(&m_backdrop);
        GlassMaterial::paintBehind(behind, *viewport(), viewport()->rect());
        behind.fillRect(QRect(QPoint(0, 0), viewport()->size()), Theme::withOpacity(Theme::windowBackground(), 0.44));
    }
    painter.drawPixmap(area.topLeft(), m_backdrop, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void ProjectGrid::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    buildVisibleCards();
}

void ProjectGrid::relayout()
{
    const int viewportWidth = viewport()->width();
    const int columns = projectColumnCount(viewportWidth);
    const bool columnsChanged = m_columns != 0 && columns != m_columns && isVisible();
    m_columns = columns;

    const int rows = int(projectRows(int(m_projects.size()), columns).size());
    const qreal cardHeight = ProjectCard::heightFor(cardWidth());
    const qreal height = rows == 0 ? 0 : 2 * gridPadding + rows * cardHeight + (rows - 1) * gridSpacing;
    m_content->resize(viewportWidth, int(std::ceil(height)));

    m_move->stop();
    m_moveFrom.clear();
    for (const auto& [id, card] : m_cards) {
        const QRect target = cardGeometry(m_indexOf.at(id));
        if (columnsChanged)
            m_moveFrom.emplace(card, card->geometry());
        else
            card->setGeometry(target);
    }
    buildVisibleCards();
    if (!m_moveFrom.empty()) {
        m_move->setStartValue(0.0);
        m_move->setEndValue(1.0);
        m_move->start();
    }
    m_content->update();
}

void ProjectGrid::buildVisibleCards()
{
    const int columns = std::max(m_columns, 1);
    const qreal rowHeight = ProjectCard::heightFor(cardWidth()) + gridSpacing;
    const int top = verticalScrollBar()->value();
    const int firstRow = std::max(0, int((top - gridPadding) / rowHeight) - spareRows);
    const int lastRow = int((top + viewport()->height() - gridPadding) / rowHeight) + spareRows;
    const int first = firstRow * columns;
    const int end = std::min(int(m_projects.size()), (lastRow + 1) * columns);

    std::set<std::filesystem::path> wanted;
    for (int index = first; index < end; ++index)
        wanted.insert(m_projects[std::size_t(index)].id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        m_moveFrom.erase(it->second);
        delete it->second;
        it = m_cards.erase(it);
    }
    bool built = false;
    for (int index = first; index < end; ++index) {
        const ProjectSummary& project = m_projects[std::size_t(index)];
        if (m_cards.contains(project.id))
            continue;
        ProjectCard* card = makeCard(project);
        card->setGeometry(cardGeometry(index));
        card->show();
        m_cards.emplace(project.id, card);
        built = true;
    }
    // A card made now would come last in the Tab order, after the cards below it once the grid has
    // scrolled: the cards follow the grid in their order, so that Shift+Tab walks back up through them.
    if (built) {
        std::vector<QWidget*> chain{m_content};
        for (int index = first; index < end; ++index)
            chain.push_back(m_cards.at(m_projects[std::size_t(index)].id));
        chainTabStops(chain);
    }
}

ProjectCard* ProjectGrid::makeCard(const ProjectSummary& project)
{
    auto* card = new ProjectCard(project, m_context, m_content);
    card->setSelectionMode(m_selectionMode);
    card->setSelected(m_selection.contains(project.id));
    const auto forward = [this, card](void (ProjectGrid::*signal)(const ProjectSummary&)) {
        return [this, card, signal] {
            if (const ProjectSummary* shown = projectOf(card))
                emit(this->*signal)(*shown);
        };
    };
    connect(card, &ProjectCard::openRequested, this, forward(&ProjectGrid::openRequested));
    connect(card, &ProjectCard::renameRequested, this, forward(&ProjectGrid::renameRequested));
    connect(card, &ProjectCard::deleteRequested, this, forward(&ProjectGrid::deleteRequested));
    connect(card, &ProjectCard::revealRequested, this, forward(&ProjectGrid::revealRequested));
    connect(card, &ProjectCard::toggleSelectionRequested, this, forward(&ProjectGrid::toggleSelectionRequested));
    connect(card, &ProjectCard::lookChanged, m_content, [this, card] {
        m_content->update(card->geometry().marginsAdded(ProjectCard::shadowReach()));
    });
    return card;
}

const ProjectSummary* ProjectGrid::projectOf(const ProjectCard* card) const
{
    const auto found = m_indexOf.find(card->summary().id);
    return found == m_indexOf.end() ? nullptr : &m_projects[std::size_t(found->second)];
}

} // namespace pal
