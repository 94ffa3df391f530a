#pragma once
// What the export controls say and show, as plain functions of the export's state, the settings
// and the project: the rows' texts, the result titles, the detail line of the quick-export panel,
// the options of the settings form and the long-GIF rule. The widgets only draw these.

#include "appstate/AppMenuCommand.h"
#include "recording/RecordingCompletionReport.h"
#include "export/ExportCoordinator.h"
#include "export/ExportSettings.h"
#include "project/RecordingProject.h"
#include "ui/controls/OptionPickers.h"

#include <QColor>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace pal {

// A GIF whose edited timeline is longer than this asks before it starts.
inline constexpr double longGIFThresholdSeconds = 60.0;

// The length of the edited timeline (after cuts and speed changes): what an export produces.
double editedTimelineDuration(const RecordingProject& project);
bool needsLongGIFConfirmation(ExportFormat format, double editedDuration);

// The progress as a whole percent, cut toward zero and held to 0...100 (0.999 is 99).
int wholePercent(double progress);
// "Exporting 42%".
QString exportingText(double progress);
// What screen readers hear of the progress ring: "42 percent".
QString progressAccessibleValue(double progress);

enum class ResultTone { success, warning };
QColor resultToneColor(ResultTone tone);

struct ResultTitle {
    QString text;
    QString symbol;
    ResultTone tone = ResultTone::success;
    bool operator==(const ResultTitle&) const = default;
};
// The finished row of the editor's export button; `completedWasCopy` picks the copy wording.
ResultTitle exportButtonResultTitle(const ExportResult& result, bool completedWasCopy);
// The finished row of the quick-export panel, which has no copy wording; a copy the clipboard
// refused says so rather than reading as done.
ResultTitle quickExportResultTitle(const ExportResult& result, bool copyRefused = false);
// The sound tracks a result left out: "“Microphone”", or "2 sound tracks".
QString leftOutTracksPhrase(const ExportResult& result);
// What a finished row shows on hover: each track left out and why, one a line; empty when none was.
QString resultDetail(const ExportResult& result);

QString formatLabel(ExportFormat format);                 // "MP4"
QString resolutionLabel(ExportResolutionPreset preset);   // "1080p", "4K", "Source"
QString qualityLabel(ExportQuality quality);              // "Balanced"
QString frameRateLabel(std::int64_t framesPerSecond);     // "30 fps"
// The line under "Export" in the options popover.
QString exportFormatDescription(ExportFormat format);

// The settings form: its rows' titles in order, and each row's options.
std::vector<QString> exportFormRowTitles(ExportFormat format);
std::vector<SegmentOption> formatOptions();
std::vector<SegmentOption> resolutionOptions();
std::vector<SegmentOption> frameRateOptions(ExportFormat format);
std::vector<SegmentOption> qualityOptions();
// Whether the resolution row notes that a 4K export of this source is upscaled.
bool showsUpscaleNote(bool showsUpscaleWarning, ExportResolutionPreset resolution, std::int64_t sourceHeight);

// The name a save dialog proposes: the package's name with the format's extension ("Demo.mp4").
QString proposedExportFileName(const std::filesystem::path& packageURL, ExportFormat format);
// The panel's title: the package's name without its extension.
QString packageDisplayName(const std::filesystem::path& packageURL);

// "MP4 · 1080p · 43 sec": format, resolution and the edited length rounded to whole seconds.
QString quickExportSummaryLine(ExportFormat format, ExportResolutionPreset resolution, double timelineDuration);
// "Saved safely · camera disconnected, low disk space": the issues' texts in string order.
QString quickExportReportLine(const RecordingCompletionReport& report);
// The report line when the session's report has issues, the summary line otherwise.
QString quickExportDetailLine(ExportFormat format, ExportResolutionPreset resolution, const RecordingProject& project,
                              const std::optional<RecordingCompletionReport>& report);
// Orange when the session carries a report (whatever its issues), grey otherwise.
QColor quickExportDetailColor(const std::optional<RecordingCompletionReport>& report);

// What the editor's export button does with a menu command, given the export's state.
enum class ExportMenuResponse { none, openOptions, exportToFile, exportToClipboard };
ExportMenuResponse exportMenuResponse(AppMenuCommand command, const ExportState& state);

} // namespace pal
