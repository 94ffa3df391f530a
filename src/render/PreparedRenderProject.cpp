#include "render/PreparedRenderProject.h"

#include "project/CameraStyleInterpolator.h"
#include "project/CanvasShape.h"
#include "project/PackagePath.h"
#include "render/ScreenPicturesEnd.h"

namespace pal {
namespace {

std::optional<DeviceClass> recordedDeviceClass(const RecordingProject& project)
{
    if (!project.captureSource || !project.captureSource->device)
        return std::nullopt;
    return deviceClassFromRaw(project.captureSource->device->deviceClass);
}

} // namespace

std::shared_ptr<const PreparedRenderProject> PreparedRenderProject::prepare(RecordingProject project,
                                                                            std::filesystem::path package,
                                                                            QSize canvasSize)
{
    // Not make_shared: the constructor is private.
    return std::shared_ptr<const PreparedRenderProject>(
        new PreparedRenderProject(std::move(project), std::move(package), canvasSize));
}

PreparedRenderProject::PreparedRenderProject(RecordingProject project, std::filesystem::path package, QSize canvasSize)
    : m_project(std::move(project))
    , m_package(std::move(package))
    , m_canvasSize(canvasSize)
    , m_pointer(loadPointerRecording(m_package, m_project.media.cursorEvents))
    , m_keys(loadKeyRecording(m_package, m_project.media.keyboardEvents))
    , m_mapper(m_project.clipSegments.items(), m_project.trimRange.start, m_project.trimRange.end)
    , m_cameraMapper(CameraStyleInterpolator::cameraTrackMapper(m_project, m_mapper))
    , m_zoomEngine(m_project.zoomEvents.items(), m_mapper)
    , m_overlayEngine{m_project.mediaOverlays.items()}
    , m_canvasAspectRatio(canvasRatio(m_project))
    , m_ignoresCrop(pal::ignoresCrop(m_project))
{
    if (const auto& runs = m_cameraMapper.contentRuns(); !runs.empty())
        m_cameraInitialSourceTime = runs.front().sourceStart;
    const auto deviceClass = recordedDeviceClass(m_project);
    if (m_project.deviceFrame.enabled && deviceClass)
        m_deviceFrame = DeviceFramePair{m_project.deviceFrame, *deviceClass};
    // The class as recorded, exactly: only "iPhone" gets the phone model.
    const bool capturedFromIPhone = isDeviceRecording(m_project) && m_project.captureSource->device
                                    && m_project.captureSource->device->deviceClass == rawValue(DeviceClass::iPhone);
    m_showsDeviceModel3D = m_project.deviceFrame.drawsThreeDModel(capturedFromIPhone);
    if (const auto screen = resolvePackagePath(m_package, m_project.media.screenFile()))
        if (const auto extent = loadReadableVideoExtent(*screen))
            m_screenPicturesEnd = pal::screenPicturesEnd(*extent, m_mapper);
}

PreparedRenderProject::SourceTimes PreparedRenderProject::sourceTimes(double t) const
{
    return {m_mapper.sourceTime(t), m_cameraMapper.sourceTime(t)};
}

} // namespace pal
