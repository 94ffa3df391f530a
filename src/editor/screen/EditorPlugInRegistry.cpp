#include "editor/screen/EditorPlugInRegistry.h"

#include "editor/inspectors/audio/AudioInspector.h"
#include "editor/inspectors/audio/KeyboardInspector.h"
#include "editor/inspectors/look/LookInspectors.h"
#include "editor/inspectors/overlays/MediaOverlayInspector.h"
#include "editor/inspectors/pieces/SpeedInspector.h"
#include "editor/preview/PreviewModeView.h"
#include "editor/preview/StageView.h"
#include "editor/timeline/TimelinePanel.h"
#include "editor/inspectors/background/CanvasInspector.h"
#include "editor/crop/CropWindowFactory.h"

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
    plugIns.inspector(InspectorTab::audio) = makeAudioInspector;
    plugIns.inspector(InspectorTab::keyboard) = makeKeyboardInspector;
    plugIns.inspector(InspectorTab::camera) = makeCameraInspector;
    plugIns.inspector(InspectorTab::device) = makeDeviceFrameInspector;
    plugIns.inspector(InspectorTab::cursor) = makeCursorInspector;
    plugIns.inspector(InspectorTab::motion3D) = makeScreenMotion3DInspector;
    plugIns.inspector(InspectorTab::zoom) = makeZoomInspector;
    plugIns.timelinePanel = timeline::makeTimelinePanel;
    plugIns.inspector(InspectorTab::pieces) = makeSpeedInspector;
    plugIns.inspector(InspectorTab::canvas) = makeCanvasInspector;
    plugIns.inspector(InspectorTab::overlays) = makeMediaOverlayInspector;
    plugIns.stage = makePreviewStage;
    plugIns.previewMode = makePreviewMode;
    plugIns.cropWindow = makeCropWindow;
    return plugIns;
}

} // namespace pal
