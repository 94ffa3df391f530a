#pragma once
// The pictures one output frame takes from the media files of a project package: the screen
// recording's frame at a source time, the camera recording's frame at a source time, and the
// pictures of the visible image and video overlays.
//
// Sequential requests (an export, at increasing times) read the recordings forward once; a reader
// that fails is dropped for the rest of the job, and its recording's frames are then grabbed one
// by one, as single-frame requests always are. Camera times before the camera's first shown
// picture get that picture. Still overlay pictures are decoded once and kept for the job.
//
// One job owns one FrameSources and calls it from one thread at a time; every call decodes on
// that thread.

#include "platform/media/ExactFrameGrabber.h"
#include "platform/media/MediaError.h"
#include "render/CameraLeadingFrameTiming.h"
#include "render/OverlayFrame.h"
#include "render/ScreenPicture.h"
#include "render/SequentialAssetReaderExtractor.h"

#include "project/RecordingProject.h"

#include <QImage>
#include <QSize>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace pal {

// Threads worth giving one recording's decoder on this machine.
int defaultDecoderThreadCount();

struct FrameSourceOptions {
    // Upright pixel sizes the recordings' frames are delivered at, scaled while they are converted;
    // empty keeps each file's own size. Overlay videos keep theirs.
    QSize screenFrameSize;
    QSize cameraFrameSize;
    // Decoder threads of each movie's reader and grabber.
    int decoderThreadCount = defaultDecoderThreadCount();
    // Stops every read: the camera timing at construction (the job then goes on without it) and
    // each decode after, which then fails as cancelled.
    std::stop_token stop;
};

class FrameSources {
public:
    // The screen recording is the project's `media.screen`, or "screen.mov"; the camera recording
    // is `media.camera` when there is one. Names are resolved inside the package: a name that would
    // leave it counts as a missing file. Nothing is decoded here; the camera's leading-frame timing
    // is read. `cameraInitialSourceTime` is where the camera track's first piece starts in its file.
    FrameSources(const RecordingProject& project, const std::filesystem::path& package,
                 std::optional<double> cameraInitialSourceTime, FrameSourceOptions options = {});

    FrameSources(FrameSources&&) noexcept;
    FrameSources& operator=(FrameSources&&) noexcept;
    ~FrameSources();

    // Fails only when the frame can't be grabbed: with the grabber's error, or fileMissing for a
    // screen recording that isn't there and invalidRequest for a time that isn't a number.
    // A `drawnSize` asks the sequential reader for the picture at the size it is drawn (see
    // VideoFrameReader::advanceTo); a grabbed picture keeps the recording's size.
    std::expected<ScreenPicture, MediaError> screenFrame(double sourceTime, bool sequential, QSize drawnSize = {});
    // Nothing when there is no camera recording or no picture for the time.
    std::optional<QImage> cameraFrame(double sourceTime, bool sequential);
    // The states in order; image and video overlays whose picture can't be had (a time past the
    // end of a movie that was cut short among them) are left out.
    std::vector<OverlayFrame> overlayFrames(std::span<const OverlayRenderState> states, double timelineTime);
    std::optional<QImage> overlayImage(const MediaOverlay& overlay, double timelineTime);

    // What the job has found so far, for its statistics.
    const SequentialAssetReaderExtractor* screenReader() const { return m_screenReader ? &*m_screenReader : nullptr; }
    const SequentialAssetReaderExtractor* cameraReader() const { return m_cameraReader ? &*m_cameraReader : nullptr; }
    const std::optional<CameraLeadingFrameTiming>& cameraLeadingFrameTiming() const { return m_cameraLeadingFrameTiming; }

private:
    struct Grabbed {
        QImage image;
        MediaTime time;
    };
    std::optional<Grabbed> grabCamera(MediaTime time, ExactFrameGrabber::Tolerance tolerance);
    void keepCameraLeadingFrame(const QImage& image, MediaTime time);

    std::filesystem::path m_package;
    std::optional<CameraLeadingFrameTiming> m_cameraLeadingFrameTiming;
    std::optional<double> m_cameraInitialSourceTime;
    std::optional<ExactFrameGrabber> m_screenGenerator; // absent when the name was refused
    std::optional<ExactFrameGrabber> m_cameraGenerator;
    std::optional<SequentialAssetReaderExtractor> m_screenReader;
    std::optional<SequentialAssetReaderExtractor> m_cameraReader;
    std::optional<QImage> m_cameraLeadingFrame;
    std::optional<double> m_cameraFirstDecodableSourceTime;
    std::map<std::string, ExactFrameGrabber, std::less<>> m_overlayGenerators;
    std::map<std::string, QImage, std::less<>> m_overlayImageCache;
};

} // namespace pal
