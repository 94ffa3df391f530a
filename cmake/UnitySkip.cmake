# Files that compile on their own, outside their library's batches: a `using namespace` of theirs at
# namespace level would reach the files batched after them, or their file-local helpers and constants
# share names with a neighbour's. (A test file keeps its cases and helpers in a namespace of its own
# instead.)
set(PAL_UNITY_SKIP
  src/editor/inspectors/audio/AudioBindings.cpp
  src/editor/inspectors/audio/KeyboardInspector.cpp
  src/editor/inspectors/background/CanvasInspector.cpp
  src/editor/inspectors/look/CameraInspector.cpp
  src/editor/inspectors/look/CameraStyleControls.cpp
  src/editor/inspectors/look/CursorInspector.cpp
  src/editor/inspectors/look/DeviceFrameInspector.cpp
  src/editor/inspectors/look/LookThumbnails.cpp
  src/editor/inspectors/look/TiltMotionInspector.cpp
  src/editor/inspectors/look/ZoomInspector.cpp
  src/editor/inspectors/overlays/MediaOverlayImports.cpp
  src/editor/inspectors/overlays/MediaOverlayInspector.cpp
  src/editor/inspectors/overlays/MediaOverlaySections.cpp
  src/editor/inspectors/overlays/OverlayPickers.cpp
  src/editor/inspectors/pieces/PieceInspectorControls.cpp
  src/export/ui/QuickExportView.cpp
  src/library/RelativeAge.cpp
  src/platform/media/CameraPictureConverter.cpp
  src/recording/IdleStretchSegmentation.cpp
)
