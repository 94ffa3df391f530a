// The panel with the program's editing, apart from the panel, which the editing drives.

#include "editor/timeline/TimelineEditor.h"
#include "editor/timeline/TimelinePanel.h"

namespace pal::timeline {

QWidget* makeTimelinePanel(EditorContext& context) { return new TimelinePanel(context, makeTimelineEditing); }

} // namespace pal::timeline
