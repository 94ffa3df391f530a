#pragma once
// The "Piece Playback" group of the Camera tab for a piece of the camera's own track: its speed,
// the removal of the cuts on either side of it, and its deletion, each edit of the camera pieces
// alone. Main thread only.

#include "editor/context/EditorContext.h"
#include "project/Uuid.h"

#include <QString>

class QWidget;

namespace pal {

// The group for the camera piece `pieceID`.
QWidget* makeCameraPiecePlayback(EditorContext& context, const Uuid& pieceID);

// 1 → "1×", 0.25 → "0.25×", 1.5 → "1.5×": printf's "%.2g×".
QString pieceSpeedLabel(double speed);

} // namespace pal
