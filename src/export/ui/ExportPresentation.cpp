#include "export/ui/ExportPresentation.h"

#include "project/EnumRawValue.h"
#include "project/TimelineMapper.h"
#include "ui/tokens/Theme.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// The desktop-neutral orange of warnings that are not failures.
QColor warningOrange() { return QColor::fromRgbF(1.0f, 0.62f, 0.04f); }

QString issueText(RecordingCompletionReport::Issue issue, const RecordingCompletionReport& report)
{
    using Issue = RecordingCompletionReport::Issue;
    switch (issue) {
    case Issue::lowDisk: return QStringLiteral("low disk space");
    case Issue::sourceInterrupted: return QStringLiteral("source disconnected");
    case Issue::microphoneInterrupted: return QStringLiteral("microphone disconnected");
    case Issue::cameraInterrupted: return QStringLiteral("camera disconnected");
    case Issue::systemAudioUnavailable: return QStringLiteral("audio unavailable");
    case Issue::recoveredMedia: return QStringLiteral("media recovered");
    case Issue::picturesDropped:
        return report.droppedPictures == 1 ? QStringLiteral("1 frame dropped")
                                           : QStringLiteral("%1 frames dropped").arg(report.droppedPictures);
    }
    return {};
}

bool contains(const std::vector<ExportWarning>& warnings, ExportWarning warning)
{
    return std::ranges::find(warnings, warning) != warnings.end();
}

const QString separator = QStringLiteral(" \u00B7 ");

} // namespace

double editedTimelineDuration(const RecordingProject& project)
{
    return TimelineMapper(project.clipSegments, project.trimRange.start, project.trimRange.end).timelineDuration();
}

bool needsLongGIFConfirmation(ExportFormat format, double editedDuration)
{
    return format == ExportFormat::gif && editedDuration > longGIFThresholdSeconds;
}

int wholePercent(double progress)
{
    if (!(progress > 0))
        return 0;
    return static_cast<int>(std::trunc(std::min(progress, 1.0) * 100.0));
}

QString exportingText(double progress)
{
    return QStringLiteral("Exporting %1%").arg(wholePercent(progress));
}

QString progressAccessibleValue(double progress)
{
    return QStringLiteral("%1 percent").arg(wholePercent(progress));
}

QColor resultToneColor(ResultTone tone)
{
    return tone == ResultTone::success ? Theme::success() : warningOrange();
}

ResultTitle exportButtonResultTitle(const ExportResult& result, bool completedWasCopy)
{
    const auto& warnings = result.warnings;
    const bool clean = warnings.empty();
    ResultTitle title{{},
                      clean ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                      clean ? ResultTone::success : ResultTone::warning};
    // Missing pictures weigh more than missing sound: the detail names any sound left out.
    if (contains(warnings, ExportWarning::screenVideoEndedEarly))
        title.text = completedWasCopy ? QStringLiteral("Copied; the video ended early")
                                      : QStringLiteral("Exported; the video ended early");
    else if (contains(warnings, ExportWarning::audioMixUnavailable))
        title.text = QStringLiteral("Exported without audio");
    else if (contains(warnings, ExportWarning::audioTrackLeftOut))
        title.text = (completedWasCopy ? QStringLiteral("Copied without %1") : QStringLiteral("Exported without %1"))
                         .arg(leftOutTracksPhrase(result));
    else if (contains(warnings, ExportWarning::embeddedScreenAudioUnavailable))
        title.text = QStringLiteral("Exported; device audio unavailable");
    else if (contains(warnings, ExportWarning::gifHasNoAudio))
        title.text = completedWasCopy ? QStringLiteral("GIF copied without audio") : QStringLiteral("GIF exported without audio");
    else
        title.text = completedWasCopy ? QStringLiteral("Copied") : QStringLiteral("Exported");
    return title;
}

ResultTitle quickExportResultTitle(const ExportResult& result, bool copyRefused)
{
    const auto& warnings = result.warnings;
    if (copyRefused)
        return {QStringLiteral("Ready, but not copied"), QStringLiteral("exclamationmark.triangle.fill"),
                ResultTone::warning};
    if (warnings.empty())
        return {QStringLiteral("Ready"), QStringLiteral("checkmark.circle.fill"), ResultTone::success};
    const QString triangle = QStringLiteral("exclamationmark.triangle.fill");
    if (contains(warnings, ExportWarning::screenVideoEndedEarly))
        return {QStringLiteral("Ready; the video ended early"), triangle, ResultTone::warning};
    if (contains(warnings, ExportWarning::gifHasNoAudio))
        return {QStringLiteral("GIF ready without audio"), triangle, ResultTone::warning};
    if (contains(warnings, ExportWarning::audioMixUnavailable))
        return {QStringLiteral("Ready without audio"), triangle, ResultTone::warning};
    if (contains(warnings, ExportWarning::audioTrackLeftOut))
        return {QStringLiteral("Ready without %1").arg(leftOutTracksPhrase(result)), triangle, ResultTone::warning};
    return {QStringLiteral("Ready with a media warning"), triangle, ResultTone::warning};
}

QString leftOutTracksPhrase(const ExportResult& result)
{
    const auto& tracks = result.leftOutAudioTracks;
    if (tracks.size() == 1)
        return QStringLiteral("“%1”").arg(QString::fromStdString(tracks.front().name));
    return QStringLiteral("%1 sound tracks").arg(tracks.size());
}

QString resultDetail(const ExportResult& result)
{
    QStringList lines;
    if (contains(result.warnings, ExportWarning::screenVideoEndedEarly))
        lines << QStringLiteral("The screen recording ends before the project does; the frames after its end "
                                "show the canvas with a black screen.");
    for (const LeftOutAudioTrack& track : result.leftOutAudioTracks)
        lines << QStringLiteral("“%1” was left out: %2")
                     .arg(QString::fromStdString(track.name), QString::fromStdString(track.reason));
    return lines.join('\n');
}

QString formatLabel(ExportFormat format)
{
    return QString::fromUtf8(rawValue(format).data(), qsizetype(rawValue(format).size())).toUpper();
}

QString resolutionLabel(ExportResolutionPreset preset)
{
    switch (preset) {
    case ExportResolutionPreset::hd1080: return QStringLiteral("1080p");
    case ExportResolutionPreset::qhd1440: return QStringLiteral("1440p");
    case ExportResolutionPreset::uhd2160: return QStringLiteral("4K");
    case ExportResolutionPreset::native: return QStringLiteral("Source");
    }
    return {};
}

QString qualityLabel(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::smaller: return QStringLiteral("Smaller");
    case ExportQuality::balanced: return QStringLiteral("Balanced");
    case ExportQuality::best: return QStringLiteral("Best");
    }
    return {};
}

QString frameRateLabel(std::int64_t framesPerSecond)
{
    return QStringLiteral("%1 fps").arg(framesPerSecond);
}

QString exportFormatDescription(ExportFormat format)
{
    return format == ExportFormat::gif ? QStringLiteral("Renders a looping GIF. GIF exports do not include audio.")
                                       : QStringLiteral("Renders the complete project with mixed audio.");
}

std::vector<QString> exportFormRowTitles(ExportFormat format)
{
    std::vector<QString> titles{QStringLiteral("Format"), QStringLiteral("Resolution"), QStringLiteral("Frame Rate")};
    if (format == ExportFormat::mp4)
        titles.push_back(QStringLiteral("Quality"));
    return titles;
}

std::vector<SegmentOption> formatOptions()
{
    std::vector<SegmentOption> options;
    for (const ExportFormat format : {ExportFormat::mp4, ExportFormat::gif})
        options.push_back({QVariant::fromValue(int(format)), formatLabel(format), {}});
    return options;
}

std::vector<SegmentOption> resolutionOptions()
{
    std::vector<SegmentOption> options;
    for (const auto preset : {ExportResolutionPreset::hd1080, ExportResolutionPreset::qhd1440,
                              ExportResolutionPreset::uhd2160, ExportResolutionPreset::native})
        options.push_back({QVariant::fromValue(int(preset)), resolutionLabel(preset), {}});
    return options;
}

std::vector<SegmentOption> frameRateOptions(ExportFormat format)
{
    std::vector<SegmentOption> options;
    const auto add = [&](std::int64_t rate) { options.push_back({QVariant::fromValue(qint64(rate)), frameRateLabel(rate), {}}); };
    if (format == ExportFormat::gif)
        std::ranges::for_each(gifFrameRates, add);
    else
        std::ranges::for_each(mp4FrameRates, add);
    return options;
}

std::vector<SegmentOption> qualityOptions()
{
    std::vector<SegmentOption> options;
    for (const auto quality : {ExportQuality::smaller, ExportQuality::balanced, ExportQuality::best})
        options.push_back({QVariant::fromValue(int(quality)), qualityLabel(quality), {}});
    return options;
}

bool showsUpscaleNote(bool showsUpscaleWarning, ExportResolutionPreset resolution, std::int64_t sourceHeight)
{
    return showsUpscaleWarning && resolution == ExportResolutionPreset::uhd2160 && sourceHeight < 2160;
}

QString packageDisplayName(const std::filesystem::path& packageURL)
{
    std::filesystem::path package = packageURL;
    if (!package.has_filename())
        package = package.parent_path();
    return QString::fromStdString(package.stem().string());
}

QString proposedExportFileName(const std::filesystem::path& packageURL, ExportFormat format)
{
    return packageDisplayName(packageURL) + QLatin1Char('.') + formatLabel(format).toLower();
}

QString quickExportSummaryLine(ExportFormat format, ExportResolutionPreset resolution, double timelineDuration)
{
    const double seconds = std::isfinite(timelineDuration) ? std::round(timelineDuration) : 0.0;
    return formatLabel(format) + separator + resolutionLabel(resolution) + separator
        + QStringLiteral("%1 sec").arg(static_cast<qint64>(seconds));
}

QString quickExportReportLine(const RecordingCompletionReport& report)
{
    QStringList texts;
    for (const auto issue : report.issues)
        texts.push_back(issueText(issue, report));
    std::ranges::sort(texts);
    return QStringLiteral("Saved safely") + separator + texts.join(QStringLiteral(", "));
}

QString quickExportDetailLine(ExportFormat format, ExportResolutionPreset resolution, const RecordingProject& project,
                              const std::optional<RecordingCompletionReport>& report)
{
    if (report && !report->issues.empty())
        return quickExportReportLine(*report);
    return quickExportSummaryLine(format, resolution, editedTimelineDuration(project));
}

QColor quickExportDetailColor(const std::optional<RecordingCompletionReport>& report)
{
    return report ? warningOrange() : Theme::textTertiary();
}

ExportMenuResponse exportMenuResponse(AppMenuCommand command, const ExportState& state)
{
    if (!state.is<ExportState::Idle>())
        return ExportMenuResponse::none;
    switch (command) {
    case AppMenuCommand::exportProject: return ExportMenuResponse::openOptions;
    case AppMenuCommand::quickExportToFile: return ExportMenuResponse::exportToFile;
    case AppMenuCommand::quickExportToClipboard: return ExportMenuResponse::exportToClipboard;
    case AppMenuCommand::renameProject:
    case AppMenuCommand::exportCurrentFrameAsImage: return ExportMenuResponse::none;
    }
    return ExportMenuResponse::none;
}

} // namespace pal
