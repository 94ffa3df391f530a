#include "export/FrameImageRenderer.h"

#include "export/ExportResolutionPreset.h"
#include "platform/image/ImageEncoder.h"
#include "project/AtomicFile.h"
#include "render/FrameRenderer.h"

namespace pal::FrameImageRenderer {

std::string describe(const Error& error)
{
    struct Describe {
        std::string operator()(MediaError e) const { return std::string(mediaErrorDescription(e)); }
        std::string operator()(RenderError) const { return "The frame couldn't be turned into a picture."; }
        std::string operator()(const std::error_code& e) const { return e.message(); }
    };
    return std::visit(Describe{}, error);
}

std::expected<QImage, Error> renderImage(const RecordingProject& project, const std::filesystem::path& package,
                                         ExportResolutionPreset resolution, double timelineTime)
{
    const QSize canvas = canvasSize(resolution, project);
    // One frame read at its exact time: no forward reading.
    FrameRenderer renderer(project, package, canvas);
    auto frame = renderer.renderAt(timelineTime, false);
    if (!frame)
        return std::unexpected(frame.error());
    if (frame->isNull() || frame->size() != canvas)
        return std::unexpected(RenderError::imageConversionFailed);
    return std::move(*frame);
}

std::expected<QByteArray, Error> renderPNGData(const RecordingProject& project, const std::filesystem::path& package,
                                               ExportResolutionPreset resolution, double timelineTime)
{
    auto image = renderImage(project, package, resolution, timelineTime);
    if (!image)
        return std::unexpected(image.error());
    auto png = encodePng(*image);
    if (!png)
        return std::unexpected(RenderError::imageConversionFailed);
    return std::move(*png);
}

std::expected<void, Error> writePNG(const RecordingProject& project, const std::filesystem::path& package,
                                    ExportResolutionPreset resolution, const std::filesystem::path& destination,
                                    double timelineTime)
{
    auto png = renderPNGData(project, package, resolution, timelineTime);
    if (!png)
        return std::unexpected(png.error());
    if (auto written = writeFileAtomically(destination, std::string_view(png->constData(), std::size_t(png->size())));
        !written)
        return std::unexpected(written.error());
    return {};
}

} // namespace pal::FrameImageRenderer
