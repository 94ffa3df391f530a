#include "render/FrameSources.h"

#include "platform/image/ImageDecoder.h"
#include "platform/log/AppLog.h"
#include "platform/system/UsableProcessors.h"
#include "project/PackagePath.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// A camera time this close to the camera track's first content time counts as that time.
constexpr double initialTimeToleranceSeconds = 1e-6;

// Frame threads past this add memory and delay without speeding one H.264 stream up much; the
// rest of the machine composes and encodes.
constexpr int maxDecoderThreads = 4;

std::optional<std::filesystem::path> packageMedia(const std::filesystem::path& package, const std::string& name)
{
    auto path = resolvePackagePath(package, name);
    if (!path) {
        AppLog::warning(LogCategory::exportRender, "Media file name refused: %s (%{public}s)",
                        {name, describe(path.error())});
        return std::nullopt;
    }
    return std::move(*path);
}

} // namespace

int defaultDecoderThreadCount()
{
    // The cores this process may run on, not the machine's: decoder threads beyond half of them
    // only take turns with the drawing and the encoder, each with frames of its own in memory.
    return std::clamp(usableProcessorCount() / 2, 1, maxDecoderThreads);
}

FrameSources::FrameSources(const RecordingProject& project, const std::filesystem::path& package,
                           std::optional<double> cameraInitialSourceTime, FrameSourceOptions options)
    : m_package(package), m_cameraInitialSourceTime(cameraInitialSourceTime)
{
    const auto readOptions = [&](QSize size) {
        VideoReadOptions read;
        read.open.stopToken = options.stop;
        read.outputSize = size;
        read.decoderThreadCount = options.decoderThreadCount;
        return read;
    };

    if (const auto screen = packageMedia(package, project.media.screenFile())) {
        m_screenGenerator.emplace(*screen, readOptions(options.screenFrameSize));
        // A movie the reader refuses (no video, a turned picture) is grabbed frame by frame.
        if (auto reader = SequentialAssetReaderExtractor::open(*screen, readOptions(options.screenFrameSize)))
            m_screenReader = std::move(*reader);
    }

    if (project.media.camera) {
        if (const auto camera = packageMedia(package, *project.media.camera)) {
            m_cameraGenerator.emplace(*camera, readOptions(options.cameraFrameSize));
            if (auto reader = SequentialAssetReaderExtractor::open(*camera, readOptions(options.cameraFrameSize)))
                m_cameraReader = std::move(*reader);
            if (auto timing = CameraLeadingFrameTiming::read(*camera, options.stop); timing && *timing)
                m_cameraLeadingFrameTiming = **timing;
        }
    }

    // One grabber per video file, shared by the overlays that show it; opened at the first picture.
    for (const MediaOverlay& overlay : project.mediaOverlays) {
        if (overlay.effect || !MediaOverlayEngine::isVideoPath(overlay.mediaPath))
            continue;
        if (const auto path = packageMedia(package, overlay.mediaPath))
            m_overlayGenerators.insert_or_assign(overlay.mediaPath, ExactFrameGrabber(*path, readOptions(QSize())));
    }
}

FrameSources::FrameSources(FrameSources&&) noexcept = default;
FrameSources& FrameSources::operator=(FrameSources&&) noexcept = default;
FrameSources::~FrameSources() = default;

std::expected<ScreenPicture, MediaError> FrameSources::screenFrame(double sourceTime, bool sequential, QSize drawnSize)
{
    const auto time = MediaTime::fromSeconds(sourceTime);
    if (!time)
        return std::unexpected(MediaError::invalidRequest);
    if (sequential && m_screenReader) {
        auto frame = m_screenReader->frameAt(*time, drawnSize);
        if (!frame)
            m_screenReader.reset();
        else if (frame->presentationTime <= *time)
            return ScreenPicture{std::move(frame->image), frame->opaque};
        // A time before the recording's first frame: the grabber answers, the reader stays.
    }
    if (!m_screenGenerator)
        return std::unexpected(MediaError::fileMissing);
    auto grabbed = m_screenGenerator->copyImage(*time);
    if (!grabbed)
        return std::unexpected(grabbed.error());
    return ScreenPicture{std::move(grabbed->image), false};
}

std::optional<FrameSources::Grabbed> FrameSources::grabCamera(MediaTime time, ExactFrameGrabber::Tolerance tolerance)
{
    auto grabbed = m_cameraGenerator->copyImage(time, tolerance);
    if (!grabbed)
        return std::nullopt;
    return Grabbed{std::move(grabbed->image), grabbed->time};
}

void FrameSources::keepCameraLeadingFrame(const QImage& image, MediaTime time)
{
    m_cameraLeadingFrame = image;
    m_cameraFirstDecodableSourceTime = time.seconds();
}

std::optional<QImage> FrameSources::cameraFrame(double sourceTime, bool sequential)
{
    using Tolerance = ExactFrameGrabber::Tolerance;
    const auto time = MediaTime::fromSeconds(sourceTime);
    if (!time)
        return std::nullopt;
    const std::optional<MediaTime> firstShown =
        m_cameraLeadingFrameTiming ? std::optional(m_cameraLeadingFrameTiming->firstSampleTime) : std::nullopt;
    const bool beforeFirstShown = firstShown && *time < *firstShown;

    if (sequential && m_cameraReader) {
        const MediaTime readTime = beforeFirstShown ? *firstShown : *time;
        auto frame = m_cameraReader->frameAt(readTime);
        if (!frame)
            m_cameraReader.reset();
        else if (frame->presentationTime <= readTime || *time < frame->presentationTime)
            return std::move(frame->image);
    }
    if (!m_cameraGenerator)
        return std::nullopt;

    if (beforeFirstShown) {
        if (m_cameraLeadingFrame)
            return m_cameraLeadingFrame;
        auto grabbed = grabCamera(*firstShown, Tolerance::none);
        if (!grabbed)
            grabbed = grabCamera(*firstShown, Tolerance::anyLater);
        if (!grabbed)
            return std::nullopt;
        keepCameraLeadingFrame(grabbed->image, *firstShown);
        return std::move(grabbed->image);
    }

    if (m_cameraLeadingFrame && m_cameraFirstDecodableSourceTime) {
        const auto firstDecodable = MediaTime::fromSeconds(*m_cameraFirstDecodableSourceTime);
        if (firstDecodable && *time < *firstDecodable)
            return m_cameraLeadingFrame;
    }

    if (auto grabbed = grabCamera(*time, Tolerance::none)) {
        const double initial = m_cameraInitialSourceTime.value_or(sourceTime);
        if (std::abs(sourceTime - initial) < initialTimeToleranceSeconds && *time < grabbed->time)
            keepCameraLeadingFrame(grabbed->image, grabbed->time);
        return std::move(grabbed->image);
    }
    // The exact picture failed: at the camera's first content time or after it, the first picture
    // from that time on may stand in, when it lies after the time asked for.
    if (!m_cameraInitialSourceTime || sourceTime < *m_cameraInitialSourceTime - initialTimeToleranceSeconds)
        return std::nullopt;
    const auto initialTime = MediaTime::fromSeconds(*m_cameraInitialSourceTime);
    if (!initialTime)
        return std::nullopt;
    auto later = grabCamera(*initialTime, Tolerance::anyLater);
    if (!later || !(*time < later->time))
        return std::nullopt;
    keepCameraLeadingFrame(later->image, later->time);
    return std::move(later->image);
}

std::vector<OverlayFrame> FrameSources::overlayFrames(std::span<const OverlayRenderState> states, double timelineTime)
{
    std::vector<OverlayFrame> frames;
    frames.reserve(states.size());
    for (const OverlayRenderState& state : states) {
        if (state.overlay.effect) {
            frames.push_back(OverlayFrame{std::nullopt, state});
            continue;
        }
        if (auto image = overlayImage(state.overlay, timelineTime))
            frames.push_back(OverlayFrame{std::move(*image), state});
    }
    return frames;
}

std::optional<QImage> FrameSources::overlayImage(const MediaOverlay& overlay, double timelineTime)
{
    if (MediaOverlayEngine::isVideoPath(overlay.mediaPath)) {
        const auto found = m_overlayGenerators.find(overlay.mediaPath);
        if (found == m_overlayGenerators.end())
            return std::nullopt;
        const auto time = MediaTime::fromSeconds(MediaOverlayEngine::mediaTime(overlay, timelineTime));
        if (!time)
            return std::nullopt;
        auto grabbed = found->second.copyImage(*time);
        // A failed grab leaves the grabber to open its file afresh; one more try from there.
        if (!grabbed)
            grabbed = found->second.copyImage(*time);
        // A movie cut short would show its last picture from there on; what it lacks can't be drawn.
        if (!grabbed || found->second.endedBeforeItsIndex())
            return std::nullopt;
        return std::move(grabbed->image);
    }

    if (const auto cached = m_overlayImageCache.find(overlay.mediaPath); cached != m_overlayImageCache.end())
        return cached->second;
    // Not cached on failure: a file that appears later is picked up at the next frame.
    const auto path = resolvePackagePath(m_package, overlay.mediaPath);
    if (!path)
        return std::nullopt;
    auto image = decodeImage(QString::fromStdString(path->string()));
    if (!image)
        return std::nullopt;
    m_overlayImageCache.emplace(overlay.mediaPath, *image);
    return std::move(*image);
}

} // namespace pal
