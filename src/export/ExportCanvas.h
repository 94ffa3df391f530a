#pragma once
// The canvas of a project's output at an export preset: the preset's height (or the recording's for
// `native`), as wide as the project's canvas shape makes it, an "Auto" canvas shaped like the
// cropped recording (CanvasShape.h). Both sides even.

#include "export/ExportResolutionPreset.h"

namespace pal {

struct RecordingProject;

QSize canvasSize(ExportResolutionPreset preset, const RecordingProject& project);

} // namespace pal
