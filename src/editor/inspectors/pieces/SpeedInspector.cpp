#include "editor/inspectors/pieces/SpeedInspector.h"

#include "appstate/AppSettingsStore.h"
#include "editor/context/EditorContext.h"
#include "editor/inspectors/pieces/PieceInspectorControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "project/ProjectDocument.h"
#include "project/SliceEdits.h"

#include <QVBoxLayout>

namespace pal {

SpeedInspector::SpeedInspector(EditorContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::clipPiece)
            refresh();
    });
    connect(&context.document, &ProjectDocument::projectChanged, this, &SpeedInspector::refresh);
    refresh();
}

void SpeedInspector::refresh()
{
    const auto& selected = m_context.selection.selectedSegmentID();
    const auto& pieces = m_context.document.project().clipSegments;
    const bool found = selected && std::any_of(pieces.begin(), pieces.end(), [&](const ClipSegment& p) { return p.id == *selected; });
    const std::optional<Uuid> shownID = found ? selected : std::nullopt;
    if (m_shown && shownID == m_shownID)
        return;
    // The change may come from a control of the page being replaced (its delete button): the page
    // goes once that control is done.
    if (m_shown) {
        m_shown->hide();
        layout()->removeWidget(m_shown);
        m_shown->deleteLater();
    }
    m_shownID = shownID;
    m_controls = nullptr;
    if (!shownID) {
        m_shown = new InspectorEmptyState(QStringLiteral("rectangle.split.2x1"),
                                          QStringLiteral("Select a Clip piece on the timeline to change its speed or remove it."),
                                          this);
    } else {
        EditorContext& context = m_context;
        ProjectDocument& document = context.document;
        EditorSelection& selection = context.selection;
        const Uuid id = *shownID;
        PieceInspectorConfiguration configuration;
        configuration.segments = &RecordingProject::clipSegments;
        configuration.sectionTitle = QStringLiteral("Selected Clip Piece");
        configuration.clearSelection = [&selection] { selection.setSelected(EditorSelection::Slot::clipPiece, std::nullopt); };
        configuration.selectSegment = [&selection](const Uuid& merged) {
            selection.setSelected(EditorSelection::Slot::clipPiece, merged);
        };
        configuration.showsSourceVolumes = true;
        configuration.showsSpeedControl = true;
        configuration.showsCursorVisibilityControl = true;
        configuration.projectSpeedEdit = [](const RecordingProject& p, const Uuid& piece, double speed) {
            return sliceedit::settingClipSpeed(p, piece, speed);
        };
        configuration.sliceDelete = [&document, &selection, id](SliceDeleteMode mode) {
            auto result = sliceedit::deletingClipPiece(document.project(), id, mode);
            if (!result)
                return;
            document.setProject(std::move(*result));
            document.commitCheckpoint();
            selection.setSelected(EditorSelection::Slot::clipPiece, std::nullopt);
        };
        configuration.preferredSliceDeleteMode = [&context] { return context.settings.app.sliceDeleteMode(); };
        configuration.onDragEnd = [&document] { document.commitCheckpoint(); };
        m_controls = new PieceInspectorControls(document, id, std::move(configuration), this);
        m_shown = m_controls;
    }
    layout()->addWidget(m_shown);
}

QWidget* makeSpeedInspector(EditorContext& context) { return new SpeedInspector(context); }

} // namespace pal
