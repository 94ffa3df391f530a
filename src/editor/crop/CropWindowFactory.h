#pragma once
// The editor screen's crop window: opened on the selected clip piece when one is selected, else on
// the recording; a confirmed crop goes into the project as one undo step. A recording whose picture
// size isn't known gets a note instead of the window.

#include "editor/crop/CropDraftSession.h"

class QWidget;

namespace pal {

struct EditorContext;
struct RecordingProject;

// A recording commit replaces the screen crop; a piece commit sets or clears that piece's own crop.
// False when it names a piece the project no longer has (nothing changes then).
bool applyCropCommit(RecordingProject& project, const CropCommit& commit);

QWidget* makeCropWindow(EditorContext& context);

} // namespace pal
