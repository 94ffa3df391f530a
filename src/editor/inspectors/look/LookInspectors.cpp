#include "editor/inspectors/look/LookInspectors.h"

#include "editor/inspectors/look/CameraInspector.h"
#include "editor/inspectors/look/CursorInspector.h"
#include "editor/inspectors/look/DeviceFrameInspector.h"
#include "editor/inspectors/look/TiltMotionInspector.h"
#include "editor/inspectors/look/ZoomInspector.h"
#include "features/decorations/background/EditorImageCache.h"
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"

namespace pal {

QWidget* makeCameraInspector(EditorContext& context) { return new CameraInspector(context); }

QWidget* makeDeviceFrameInspector(EditorContext& context)
{
    return new DeviceFrameInspector(context.document, DeviceFrameCatalog::shared(), EditorImageCache::shared());
}

QWidget* makeCursorInspector(EditorContext& context)
{
    return new CursorInspector(context.document, EditorImageCache::shared());
}

QWidget* makeScreenMotion3DInspector(EditorContext& context)
{
    return new ScreenMotion3DInspector(context, EditorImageCache::shared());
}

QWidget* makeZoomInspector(EditorContext& context) { return new ZoomInspector(context); }

} // namespace pal
