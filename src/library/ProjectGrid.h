#pragma once
// The scrolling grid of project cards: as many columns of 270 to 360 wide cards as the width
// takes, rows 20 apart inside a padding of 32, on the grid's dark backdrop. Only the cards of the
// rows in view (and a row either side) exist; scrolling makes and drops them, so a library of
// hundreds of projects costs what a screenful does, and only cards on screen load pictures.
// A change of the column count moves the cards to their new places with the kit's quick ease.

#include "library/ProjectCard.h"
#include "library/ProjectsScreenRules.h"

#include <QPixmap>
#include <QScrollArea>

#include <filesystem>
#include <map>
#include <vector>

class QVariantAnimation;

namespace pal {

class ProjectGrid : public QScrollArea {
    Q_OBJECT
public:
    explicit ProjectGrid(ProjectCardContext context, QWidget* parent = nullptr);

    const std::vector<ProjectSummary>& projects() const { return m_projects; }
    void setProjects(std::vector<ProjectSummary> projects);
    void setSelectionMode(bool selectionMode);
    void setSelection(const ProjectIDs& selection);

    int columnCount() const { return m_columns; }
    qreal cardWidth() const;
    // The card of a project while its row is in view; none otherwise.
    ProjectCard* cardFor(const std::filesystem::path& id) const;
    int builtCardCount() const { return int(m_cards.size()); }
    // Where a project's card sits in the scrolled content.
    QRect cardGeometry(int index) const;

signals:
    void openRequested(const pal::ProjectSummary& project);
    void renameRequested(const pal::ProjectSummary& project);
    void deleteRequested(const pal::ProjectSummary& project);
    void revealRequested(const pal::ProjectSummary& project);
    void toggleSelectionRequested(const pal::ProjectSummary& project);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void paintBackdrop(QPainter& painter, const QRect& area);
    // Makes the cards of the rows in view and drops the others.
    void buildVisibleCards();
    ProjectCard* makeCard(const ProjectSummary& project);
    const ProjectSummary* projectOf(const ProjectCard* card) const;

    ProjectCardContext m_context;
    QWidget* m_content;
    std::vector<ProjectSummary> m_projects;
    std::map<std::filesystem::path, int> m_indexOf;
    std::map<std::filesystem::path, ProjectCard*> m_cards;
    ProjectIDs m_selection;
    bool m_selectionMode = false;
    int m_columns = 0;
    QVariantAnimation* m_move;
    std::map<ProjectCard*, QRect> m_moveFrom;
    // What lies behind the viewport (the glass panel it stands on), with the grid's backdrop on
    // it. The viewport paints it as an opaque background, so scrolling and card animations
    // repaint neither the glass nor what lies behind it.
    QPixmap m_backdrop;
    QRect m_backdropPlace; // the viewport's place in its window, and the window's size, it was made for
};

} // namespace pal
