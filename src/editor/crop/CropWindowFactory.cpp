#include "editor/crop/CropWindowFactory.h"

#include "editor/context/EditorContext.h"
#include "editor/crop/CropWindowController.h"
#include "editor/model/EditorViewModel.h"
#include "project/CanvasShape.h"
#include "project/ProjectDocument.h"

#include <QMessageBox>

#include <algorithm>

namespace pal {

bool applyCropCommit(RecordingProject& project, const CropCommit& commit)
{
    if (const auto* recording = std::get_if<CropCommit::Recording>(&commit.value)) {
        project.screenCrop = recording->region;
        return true;
    }
    const auto& piece = std::get<CropCommit::SelectedPiece>(commit.value);
    const auto& pieces = project.clipSegments.items();
    const auto found = std::ranges::find(pieces, piece.id, &ClipSegment::id);
    if (found == pieces.end())
        return false;
    project.clipSegments[std::size_t(found - pieces.begin())].cropRegion = piece.cropRegion;
    return true;
}

QWidget* makeCropWindow(EditorContext& context)
{
    const RecordingProject& project = context.document.project();
    const auto width = project.source.width, height = project.source.height;
    if (width < 1 || height < 1) {
        auto* note = new QMessageBox(QMessageBox::Information, QStringLiteral("Can't Crop This Recording"),
                                     QStringLiteral("The size of the recording's picture isn't known, so there is "
                                                    "nothing to crop against."),
                                     QMessageBox::Ok);
        note->setInformativeText(QStringLiteral("The project's media may be missing or damaged. The project is "
                                                "unchanged."));
        return note;
    }

    std::optional<Uuid> pieceID;
    std::optional<CropRegion> pieceCrop;
    if (const SelectedID& selected = context.selection.selectedSegmentID()) {
        const auto& pieces = project.clipSegments.items();
        const auto found = std::ranges::find(pieces, *selected, &ClipSegment::id);
        if (found != pieces.end()) {
            pieceID = found->id;
            pieceCrop = found->cropRegion;
        }
    }
    auto* session = new CropDraftSession(QSizeF(double(width), double(height)), canvasRatio(project), project.screenCrop, pieceID,
                                         pieceCrop, pieceID ? CropTarget::selectedPiece : CropTarget::recording);
    auto* controller = new CropWindowController;
    session->setParent(controller);
    ProjectDocument& document = context.document;
    CropWindow* window = controller->prepare(
        context.viewModel.sharedPlayer(), *session, &context.settings.shortcuts,
        [&document](const CropCommit& commit) {
            RecordingProject edited = document.project();
            if (!applyCropCommit(edited, commit))
                return;
            document.setProject(std::move(edited));
            document.commitCheckpoint();
        },
        {});
    // The window goes when it closes; its controller and the draft go with it.
    controller->setParent(window);
    return window;
}

} // namespace pal
