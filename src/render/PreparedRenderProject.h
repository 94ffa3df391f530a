#pragma once
// Everything about a project that the frames of one render job share and never change: a copy of
// the project, its package, the canvas size, the recorded pointer and key presses, the time
// mappings of the Clip and camera tracks, the zoom and overlay engines and the decisions that hold
// for every frame (canvas shape, crop rule, device frame, 3-D device).
//
// It is read-only once prepared, so any number of frame renderers, on any threads, may render from
// one instance at once; each renderer keeps the state that changes while frames are made (decoders,
// the compositor and its picture caches) to itself.

#include "features/overlays/MediaOverlayEngine.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "render/RecordedInputs.h"
#include "render/compositor/FrameCompositor.h"

#include <QSize>

#include <filesystem>
#include <memory>
#include <optional>

namespace pal {

class PreparedRenderProject {
public:
    // Reads the package's pointer and key events and how far the screen recording's pictures go
    // (an unchanged file read by an earlier job is not read again) and builds the mappings and
    // engines. Never fails: an event file that is missing or can't be read leaves its events
    // empty, and a screen recording that can't be read is taken to have every picture.
    static std::shared_ptr<const PreparedRenderProject> prepare(RecordingProject project, std::filesystem::path package,
                                                                QSize canvasSize);

    PreparedRenderProject(const PreparedRenderProject&) = delete;
    PreparedRenderProject& operator=(const PreparedRenderProject&) = delete;

    const RecordingProject& project() const { return m_project; }
    const std::filesystem::path& package() const { return m_package; }
    QSize canvasSize() const { return m_canvasSize; }

    const PointerRecording& pointer() const { return *m_pointer; }
    const KeyRecording& keys() const { return *m_keys; }

    // Timeline time to source time of the screen recording (the Clip track) and of the camera.
    const TimelineMapper& mapper() const { return m_mapper; }
    const TimelineMapper& cameraMapper() const { return m_cameraMapper; }
    // Where the camera track's first piece starts in the camera file; absent without one.
    std::optional<double> cameraInitialSourceTime() const { return m_cameraInitialSourceTime; }

    struct SourceTimes {
        std::optional<double> screen; // absent in a gap of the Clip track
        std::optional<double> camera; // absent in a gap of the camera track
    };
    // The source times a frame at timeline time t shows.
    SourceTimes sourceTimes(double t) const;

    const ZoomEngine& zoomEngine() const { return m_zoomEngine; }
    const MediaOverlayEngine& overlayEngine() const { return m_overlayEngine; }

    // Width over height of the canvas as the project's aspect-ratio setting gives it.
    double canvasAspectRatio() const { return m_canvasAspectRatio; }
    // A device recording shown in its device frame is never cropped.
    bool ignoresCrop() const { return m_ignoresCrop; }
    // The device frame drawn around the recording, when it is on and the device's class is known.
    const std::optional<DeviceFramePair>& deviceFrame() const { return m_deviceFrame; }
    // Whether frames show the rendered 3-D phone: a device frame in 3-D around an iPhone recording.
    bool showsDeviceModel3D() const { return m_showsDeviceModel3D; }
    // The screen recording's file time from which the pieces show it without a picture (a
    // recording cut short); none when every time shown has its picture. See ScreenPicturesEnd.h.
    std::optional<double> screenPicturesEnd() const { return m_screenPicturesEnd; }

private:
    PreparedRenderProject(RecordingProject project, std::filesystem::path package, QSize canvasSize);

    RecordingProject m_project;
    std::filesystem::path m_package;
    QSize m_canvasSize;
    std::shared_ptr<const PointerRecording> m_pointer;
    std::shared_ptr<const KeyRecording> m_keys;
    TimelineMapper m_mapper;
    TimelineMapper m_cameraMapper;
    std::optional<double> m_cameraInitialSourceTime;
    ZoomEngine m_zoomEngine;
    MediaOverlayEngine m_overlayEngine;
    double m_canvasAspectRatio = 16.0 / 9.0;
    bool m_ignoresCrop = false;
    std::optional<DeviceFramePair> m_deviceFrame;
    bool m_showsDeviceModel3D = false;
    std::optional<double> m_screenPicturesEnd;
};

} // namespace pal
