// A project cropped in the crop window exports only the cropped part of the recording.
#include "editor/crop/CropWindowFactory.h"
#include "export/ExportCoordinator.h"
#include "export/ExportFrameRenderers.h"
#include "export/ExportPipelines.h"
#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>

namespace pal {
namespace {

namespace fs = std::filesystem;

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120'000);
    EXPECT_TRUE(finished && process.exitCode() == 0) << process.readAllStandardError().toStdString();
    return finished && process.exitCode() == 0;
}

// Frame `index` of a movie through an ffmpeg filter chain, as a picture.
QImage movieFrame(const fs::path& movie, int index, const QString& filters, const fs::path& png)
{
    const QString chain = QStringLiteral("select=eq(n\\,%1)%2").arg(index).arg(filters.isEmpty() ? QString() : "," + filters);
    if (!runTool("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(movie.string()), "-vf", chain,
                            "-frames:v", "1", QString::fromStdString(png.string())}))
        return {};
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

double meanChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(CroppedExport, TheMovieShowsOnlyTheCroppedRegion)
{
    test::MediaFixtures package;
    const fs::path screen = package.patternVideo("screen.mov", 30, 1.0, {320, 180});
    ASSERT_FALSE(screen.empty());

    RecordingProject project;
    project.source = {320, 180, 30};
    project.trimRange = {0, 1.0};
    project.media.screen = "screen.mov";
    project.canvas.aspectRatio = CanvasAspectRatio::automatic;
    project.canvas.padding = 0;
    project.canvas.cornerRadius = 0;
    project.canvas.shadowEnabled = false;
    project.camera.enabled = false;
    // The bottom-right quarter, as the crop window commits it.
    ASSERT_TRUE(applyCropCommit(project, {CropCommit::Recording{{0.5, 0.5, 0.5, 0.5}}}));

    const fs::path output = package.folder() / "Cropped.mp4";
    ExportCoordinator coordinator([](const RecordingProject& p, const fs::path& pkg, const ExportConfiguration& c,
                                     const ExportProgressCallback& progress, std::stop_token stop) {
        return runExportPipeline(p, pkg, c, progress, stop, standardExportServices(frameRendererFactory()));
    });
    coordinator.start(project, package.folder(),
                      ExportConfiguration{ExportFormat::mp4, ExportResolutionPreset::native, 30, ExportQuality::best,
                                          output});
    const QDeadlineTimer deadline(300'000);
    while (coordinator.state().is<ExportState::Exporting>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    coordinator.waitForWorker();
    QCoreApplication::processEvents();
    const auto* finished = coordinator.state().as<ExportState::Finished>();
    ASSERT_TRUE(finished) << "the export did not finish";

    constexpr int frame = 15;
    const QImage exported = movieFrame(finished->result.url, frame, {}, package.folder() / "exported.png");
    ASSERT_FALSE(exported.isNull());
    const QString scaleToExport = QStringLiteral("scale=%1:%2").arg(exported.width()).arg(exported.height());
    const QImage cropped =
        movieFrame(screen, frame, "crop=160:90:160:90," + scaleToExport, package.folder() / "cropped.png");
    const QImage whole = movieFrame(screen, frame, scaleToExport, package.folder() / "whole.png");
    const QImage otherQuarter =
        movieFrame(screen, frame, "crop=160:90:0:0," + scaleToExport, package.folder() / "other.png");
    const double toCropped = meanChannelDifference(exported, cropped);
    EXPECT_LT(toCropped, 8.0) << "the exported frame is the cropped quarter";
    EXPECT_GT(meanChannelDifference(exported, whole), toCropped * 3) << "not the whole picture";
    EXPECT_GT(meanChannelDifference(exported, otherQuarter), toCropped * 3) << "not another quarter";
}

} // namespace
} // namespace pal
