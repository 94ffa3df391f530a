#include "editor/screen/EditorPlugInRegistry.h"

#include "editor/inspectors/background/CanvasInspector.h"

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
    plugIns.inspector(InspectorTab::canvas) = makeCanvasInspector;
    return plugIns;
}

} // namespace pal
