#include "project/CanvasShape.h"

#include "project/RecordingProject.h"

namespace pal {

bool isDeviceRecording(const RecordingProject& project)
{
    return project.captureSource && project.captureSource->type == CaptureSourceMetadata::Kind::iosDevice;
}

bool ignoresCrop(const RecordingProject& project)
{
    return project.deviceFrame.enabled && isDeviceRecording(project);
}

QSizeF croppedContentSize(const RecordingProject& project)
{
    const auto width = project.source.width, height = project.source.height;
    if (width < 1 || height < 1)
        return {};
    const CropRegion crop = ignoresCrop(project) ? CropRegion::fullFrame() : project.screenCrop.clamped();
    return {crop.width * double(width), crop.height * double(height)};
}

double canvasRatio(const RecordingProject& project)
{
    return ratio(project.canvas.aspectRatio, croppedContentSize(project));
}

} // namespace pal
