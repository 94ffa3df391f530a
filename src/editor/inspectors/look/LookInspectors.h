#pragma once
// The look inspectors of the editor's column: the Camera, Device, Cursor, 3D Motion and Zoom tabs,
// each made for the open project's context.

class QWidget;

namespace pal {

struct EditorContext;

QWidget* makeCameraInspector(EditorContext& context);
QWidget* makeDeviceFrameInspector(EditorContext& context);
QWidget* makeCursorInspector(EditorContext& context);
QWidget* makeScreenMotion3DInspector(EditorContext& context);
QWidget* makeZoomInspector(EditorContext& context);

} // namespace pal
