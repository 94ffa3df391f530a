#include "editor/inspectors/look/CameraPiecePlayback.h"

#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/model/EditorViewModel.h"
#include "project/CameraStyleInterpolator.h"
#include "project/ClipSegmentEdits.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pal {

namespace {

using clipedit::CutRemovalIssue;
using clipedit::CutSide;

QString cutTooltip(const std::optional<CutRemovalIssue>& issue)
{
    if (!issue)
        return QStringLiteral("Removes this cut without changing playback or piece settings");
    switch (*issue) {
    case CutRemovalIssue::noNeighbour: return QStringLiteral("There is no piece on this side");
    case CutRemovalIssue::notAdjacent: return QStringLiteral("Move the pieces together on the timeline before removing this cut");
    case CutRemovalIssue::sourceGap:
        return QStringLiteral("The deleted range between these pieces must be restored before the cut can be removed");
    case CutRemovalIssue::incompatibleSettings:
        return QStringLiteral("Make both pieces use compatible speed, crop, and 3D Motion settings before removing the cut");
    }
    return {};
}

class CameraPiecePlaybackGroup : public QWidget {
public:
    CameraPiecePlaybackGroup(EditorContext& context, const Uuid& pieceID) : m_context(context), m_id(pieceID)
    {
        ProjectDocument& document = context.document;
        auto* speed = bindSlider(
            new SettingSlider(QStringLiteral("Speed"), {clipedit::minimumEditSpeed, clipedit::maximumEditSpeed},
                              pieceSpeedLabel),
            DocumentBinding<double>::storing(
                document,
                [id = m_id](const RecordingProject& p) {
                    const auto found = std::ranges::find(p.cameraSegments, id, &ClipSegment::id);
                    return found == p.cameraSegments.end() ? 1.0 : found->speed;
                },
                [this](ProjectDocument& doc, const double& value) {
                    if (!piece())
                        return;
                    auto pieces = clipedit::setSpeed(doc.project().cameraSegments, m_id, extent(), value);
                    doc.modify([&](RecordingProject& p) { p.cameraSegments = std::move(pieces); });
                }));

        m_removeBefore = removeCutButton(QStringLiteral("Remove Cut Before"), QStringLiteral("arrow.left"), CutSide::before);
        m_removeAfter = removeCutButton(QStringLiteral("Remove Cut After"), QStringLiteral("arrow.right"), CutSide::after);
        auto* boundaryButtons = looklayout::stacked({m_removeBefore, m_removeAfter}, 8);
        m_boundaries = looklayout::stacked(
            {new InspectorSectionDivider, new PanelSection(QStringLiteral("Piece Boundaries"), boundaryButtons)},
            looklayout::panelSpacing);

        m_delete = fullWidthLabel(QStringLiteral("Delete This Piece"), QStringLiteral("trash"), true);
        connect(m_delete, &QAbstractButton::clicked, this, [this] { deletePiece(); });

        auto* column = looklayout::panelColumn(this);
        column->addWidget(new PanelSection(
            QStringLiteral("Piece Playback"),
            looklayout::stacked({speed, new InspectorNote(QStringLiteral("Above 1× speeds this piece up; below 1× slows "
                                                                         "it down. Audio pitch shifts along with it."))},
                                16)));
        column->addWidget(m_boundaries);
        column->addWidget(new InspectorSectionDivider);
        column->addWidget(m_delete);

        connect(&document, &ProjectDocument::projectChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    const ClipSegment* piece() const
    {
        const auto& pieces = m_context.document.project().cameraSegments;
        const auto found = std::ranges::find(pieces, m_id, &ClipSegment::id);
        return found == pieces.end() ? nullptr : &*found;
    }

    TrimRange extent() const
    {
        return CameraStyleInterpolator::cameraTimelineExtent(m_context.document.project(),
                                                             m_context.viewModel.screenMapper());
    }

    QAbstractButton* removeCutButton(const QString& title, const QString& symbol, CutSide side)
    {
        auto* button = new SecondaryButton(title, true);
        button->setSymbol(symbol);
        connect(button, &QAbstractButton::clicked, this, [this, side] { removeCut(side); });
        return button;
    }

    void removeCut(CutSide side)
    {
        ProjectDocument& document = m_context.document;
        auto pieces = clipedit::normalizedSegments(document.project().cameraSegments, extent());
        const auto merged = clipedit::removeCut(pieces, m_id, side);
        if (!merged)
            return;
        document.modify([&](RecordingProject& p) { p.cameraSegments = std::move(pieces); });
        m_context.selection.setSelected(EditorSelection::Slot::cameraPiece, merged);
        document.commitCheckpoint();
    }

    void deletePiece()
    {
        ProjectDocument& document = m_context.document;
        if (document.project().cameraSegments.size() < 2)
            return;
        auto pieces = clipedit::removeSegment(document.project().cameraSegments, m_id, extent());
        document.modify([&](RecordingProject& p) { p.cameraSegments = std::move(pieces); });
        m_context.selection.setSelected(EditorSelection::Slot::cameraPiece, std::nullopt);
    }

    void refresh()
    {
        const auto& pieces = m_context.document.project().cameraSegments.items();
        const auto before = clipedit::cutRemovalIssue(pieces, m_id, CutSide::before);
        const auto after = clipedit::cutRemovalIssue(pieces, m_id, CutSide::after);
        const auto show = [](QAbstractButton* button, const std::optional<CutRemovalIssue>& issue) {
            button->setVisible(issue != CutRemovalIssue::noNeighbour);
            button->setEnabled(!issue);
            button->setToolTip(cutTooltip(issue));
        };
        show(m_removeBefore, before);
        show(m_removeAfter, after);
        m_boundaries->setVisible(before != CutRemovalIssue::noNeighbour || after != CutRemovalIssue::noNeighbour);
        const bool canDelete = pieces.size() >= 2;
        m_delete->setEnabled(canDelete);
        m_delete->setToolTip(canDelete ? QStringLiteral("Removes this piece and leaves its time span blank")
                                       : QStringLiteral("This is the only piece left — it can't be deleted"));
    }

    EditorContext& m_context;
    Uuid m_id;
    QAbstractButton* m_removeBefore;
    QAbstractButton* m_removeAfter;
    QWidget* m_boundaries;
    QAbstractButton* m_delete;
};

} // namespace

QWidget* makeCameraPiecePlayback(EditorContext& context, const Uuid& pieceID)
{
    return new CameraPiecePlaybackGroup(context, pieceID);
}

QString pieceSpeedLabel(double speed) { return QString::asprintf("%.2g\u00D7", speed); }

} // namespace pal
