#pragma once
// The inspector of one selected piece of a clip-piece track (Clip, Camera or Key Sound): its speed
// or its key-click volume and mute, hiding the cursor during it, the volumes of the captured sound
// sources during it, removing the cuts before and after it, and deleting it. Three hosts show it,
// each configured by what they hand in; the Clip pieces' host is SpeedInspector.
//
// The controls hold no value of their own: they show the piece as the open document has it and
// write every change back through the document, so a timeline edit or an undo shows at once. The
// end of a slider drag and a removed cut close the undo step; switches and a plain delete leave it
// to the document's checkpoint timer.

#include "project/ClipSegmentEdits.h"
#include "project/CowList.h"
#include "project/RecordingProject.h"
#include "project/SliceDeleteMode.h"
#include "project/Uuid.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace pal {

class ProjectDocument;

struct PieceInspectorConfiguration {
    // The track's pieces within the project, and the trim range its edits work within.
    CowList<ClipSegment> RecordingProject::*segments = &RecordingProject::clipSegments;
    std::function<TrimRange(const RecordingProject&)> trimRange;
    QString sectionTitle;
    std::function<void()> clearSelection;
    std::function<void(const Uuid&)> selectSegment;
    // Which captured sources get a volume row: the project's tracks for Clip pieces, none otherwise.
    bool showsSourceVolumes = false;
    bool showsSpeedControl = false;
    bool showsCursorVisibilityControl = false;
    // With the speed off: the key-click volume (this when the piece has none) and mute.
    std::optional<double> keySoundBaseVolume;
    // A speed change made on the whole project instead of the list alone (later content moves
    // with the piece's end); nothing when it does not apply.
    std::function<std::optional<RecordingProject>(const RecordingProject&, const Uuid&, double)> projectSpeedEdit;
    // The two delete modes, the preferred one first; unset, one plain delete.
    std::function<void(SliceDeleteMode)> sliceDelete;
    std::function<SliceDeleteMode()> preferredSliceDeleteMode;
    // Closes the undo step after a removed cut (a slider's drag closes its own through the document).
    std::function<void()> onDragEnd;
};

class PieceInspectorControls : public QWidget {
public:
    PieceInspectorControls(ProjectDocument& document, Uuid pieceID, PieceInspectorConfiguration configuration,
                           QWidget* parent = nullptr);

    // The texts of the cut buttons' tooltips by issue (none: the cut can be removed).
    static QString cutIssueText(std::optional<clipedit::CutRemovalIssue> issue);

    // What shows now, for the host and for tests: the captured sources with a volume row, the
    // boundary buttons, the delete buttons.
    const Uuid& pieceID() const { return m_pieceID; }

private:
    // What rows and buttons show; a change of it builds the controls anew, while the values, the
    // buttons' enabled states and their reasons follow in place (a slider being dragged stays).
    struct Shape {
        std::vector<AudioTrackKind> sourceKinds;
        bool hasBefore = false;
        bool hasAfter = false;
        SliceDeleteMode preferred = SliceDeleteMode::ripple;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeNow() const;
    void build();
    void projectChanged();
    void updateButtons();
    const std::vector<ClipSegment>& segments() const;
    TrimRange trimRange() const;
    // The piece shown: the one with the id, or a stand-by piece while there is none.
    ClipSegment piece() const;
    void removeCut(clipedit::CutSide side);
    void deletePiece();

    ProjectDocument& m_document;
    Uuid m_pieceID;
    PieceInspectorConfiguration m_configuration;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    std::optional<Shape> m_shape;
    QAbstractButton* m_cutBefore = nullptr;
    QAbstractButton* m_cutAfter = nullptr;
    std::vector<std::pair<QAbstractButton*, std::optional<SliceDeleteMode>>> m_deleteButtons;
};

} // namespace pal
