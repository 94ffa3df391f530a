#include "editor/screen/EditorPlugInRegistry.h"

namespace pal {

EditorPlugIns editorPlugIns()
{
    EditorPlugIns plugIns;
    // One line per part, for example:
    //   plugIns.stage = makePreviewStage;
    //   plugIns.timelinePanel = makeTimelinePanel;
    //   plugIns.cropWindow = makeCropWindow;
    //   plugIns.inspector(InspectorTab::canvas) = makeCanvasInspector;
    // A part left out shows its placeholder.
    return plugIns;
}

} // namespace pal
