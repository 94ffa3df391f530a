#pragma once
// What the files of the editor's stage share. Not for use outside the stage.

namespace pal::stageview {

// The selected overlay's resize handle as drawn; a press takes a little more.
constexpr double resizeHandleRadius = 7;

} // namespace pal::stageview
