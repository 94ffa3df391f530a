#pragma once
// Files dropped on the stage or pasted into it become media overlays: each readable picture or movie
// is copied into the package's media folder and placed at the playhead, above every overlay there
// is, centred and a third of the canvas wide. A file that can't be read as a picture or movie is
// refused with the reason, and nothing is added or left behind for it. Main thread only (the copy
// blocks).

#include "project/Uuid.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace pal {

class ProjectDocument;

struct StageMediaImport {
    std::vector<Uuid> added;
    // One line per refused file; empty when every file was added.
    QString error;
};

// The new overlays are written as one undo step.
StageMediaImport addOverlayMedia(ProjectDocument& document, const std::vector<std::filesystem::path>& files,
                                 double playhead, double timelineDuration);

} // namespace pal
