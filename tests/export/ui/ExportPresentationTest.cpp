#include "export/ui/ExportPresentation.h"

#include "export/ui/ExportUiFixture.h"
#include "ui/tokens/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

using testing::projectLasting;
using Issue = RecordingCompletionReport::Issue;

TEST(ExportPresentation, ProgressReadsAsTheWholePercentCutTowardZero)
{
    const struct {
        double progress;
        const char* text;
        const char* spoken;
    } cases[] = {
        {0.0, "Exporting 0%", "0 percent"},     {0.426, "Exporting 42%", "42 percent"},
        {0.5, "Exporting 50%", "50 percent"},   {0.999, "Exporting 99%", "99 percent"},
        {1.0, "Exporting 100%", "100 percent"}, {1.7, "Exporting 100%", "100 percent"},
        {-0.2, "Exporting 0%", "0 percent"},    {std::nan(""), "Exporting 0%", "0 percent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportingText(c.progress), QString::fromUtf8(c.text)) << c.progress;
        EXPECT_EQ(progressAccessibleValue(c.progress), QString::fromUtf8(c.spoken)) << c.progress;
    }
}

TEST(ExportPresentation, OnlyAGifLongerThanAMinuteOfEditedTimelineAsksFirst)
{
    const struct {
        ExportFormat format;
        RecordingProject project;
        bool asks;
    } cases[] = {
        {ExportFormat::gif, projectLasting(61), true},
        {ExportFormat::gif, projectLasting(60.0), false},
        {ExportFormat::gif, projectLasting(60.001), true},
        {ExportFormat::mp4, projectLasting(600), false},
        // 90 s recorded, 45 s kept: the edited length counts, not the recording's.
        {ExportFormat::gif, projectLasting(45, 90), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsLongGIFConfirmation(c.format, editedTimelineDuration(c.project)), c.asks)
            << rawValue(c.format) << " " << editedTimelineDuration(c.project);

    // Speed counts too: 120 s of recording played twice as fast is a 60 s GIF.
    RecordingProject fast = projectLasting(120);
    fast.clipSegments = std::vector{[&] {
        ClipSegment piece = fast.clipSegments.front();
        piece.speed = 2;
        return piece;
    }()};
    EXPECT_DOUBLE_EQ(editedTimelineDuration(fast), 60.0);
    EXPECT_FALSE(needsLongGIFConfirmation(ExportFormat::gif, editedTimelineDuration(fast)));
}

TEST(ExportPresentation, ResultTitlesFollowTheFirstMatchingWarning)
{
    using W = ExportWarning;
    const struct {
        std::vector<W> warnings;
        const char* file;
        const char* copy;
        const char* quick;
    } cases[] = {
        {{}, "Exported", "Copied", "Ready"},
        {{W::gifHasNoAudio}, "GIF exported without audio", "GIF copied without audio", "GIF ready without audio"},
        {{W::gifHasNoAudio, W::audioMixUnavailable}, "Exported without audio", "Exported without audio",
         "GIF ready without audio"},
        {{W::embeddedScreenAudioUnavailable, W::audioMixUnavailable}, "Exported without audio", "Exported without audio",
         "Ready without audio"},
        {{W::embeddedScreenAudioUnavailable}, "Exported; device audio unavailable", "Exported; device audio unavailable",
         "Ready with a media warning"},
        {{W::gifHasNoAudio, W::screenVideoEndedEarly}, "Exported; the video ended early", "Copied; the video ended early",
         "Ready; the video ended early"},
    };
    for (const auto& c : cases) {
        const ExportResult result{"/out/Demo.mp4", ExportFormat::mp4, c.warnings, {}};
        const ResultTitle file = exportButtonResultTitle(result, false);
        EXPECT_EQ(file.text, QString::fromUtf8(c.file));
        EXPECT_EQ(exportButtonResultTitle(result, true).text, QString::fromUtf8(c.copy));
        const ResultTitle quick = quickExportResultTitle(result);
        EXPECT_EQ(quick.text, QString::fromUtf8(c.quick));
        // Icon and colour say only whether there was any warning.
        const bool clean = c.warnings.empty();
        for (const ResultTitle& title : {file, quick}) {
            EXPECT_EQ(title.symbol, clean ? "checkmark.circle.fill" : "exclamationmark.triangle.fill") << c.file;
            EXPECT_EQ(title.tone, clean ? ResultTone::success : ResultTone::warning) << c.file;
        }
    }
    EXPECT_EQ(resultToneColor(ResultTone::success), QColor::fromRgbF(0.31f, 0.85f, 0.55f));
    EXPECT_EQ(quickExportResultTitle({"/x.mp4", ExportFormat::mp4, {}, {}}, true).tone, ResultTone::warning);
}

// Tracks left out are named in the title (one by its name, several by their count) and each, with
// its reason, in the detail; a failed mix still reads as a movie without audio.
TEST(ExportPresentation, TracksLeftOutAreNamedWithTheirReasons)
{
    using W = ExportWarning;
    const LeftOutAudioTrack microphone{Uuid::random(), "Microphone", "The file is damaged."};
    const LeftOutAudioTrack music{Uuid::random(), "music.m4a", "Its file has no sound track."};
    const struct {
        std::vector<W> warnings;
        std::vector<LeftOutAudioTrack> tracks;
        const char* file;
        const char* copy;
        const char* quick;
        const char* detail;
    } cases[] = {
        {{W::audioTrackLeftOut}, {microphone}, "Exported without “Microphone”", "Copied without “Microphone”",
         "Ready without “Microphone”", "“Microphone” was left out: The file is damaged."},
        {{W::audioTrackLeftOut}, {microphone, music}, "Exported without 2 sound tracks", "Copied without 2 sound tracks",
         "Ready without 2 sound tracks",
         "“Microphone” was left out: The file is damaged.\n“music.m4a” was left out: Its file has no sound track."},
        {{W::audioMixUnavailable, W::audioTrackLeftOut}, {microphone}, "Exported without audio", "Exported without audio",
         "Ready without audio", "“Microphone” was left out: The file is damaged."},
        {{}, {}, "Exported", "Copied", "Ready", ""},
        // Pictures missing weigh more than sound: the title says so and the detail names both.
        {{W::audioTrackLeftOut, W::screenVideoEndedEarly}, {microphone}, "Exported; the video ended early",
         "Copied; the video ended early", "Ready; the video ended early",
         "The screen recording ends before the project does; the frames after its end show the canvas with a black "
         "screen.\n“Microphone” was left out: The file is damaged."},
    };
    for (const auto& c : cases) {
        const ExportResult result{"/out/Demo.mp4", ExportFormat::mp4, c.warnings, c.tracks};
        EXPECT_EQ(exportButtonResultTitle(result, false).text, QString::fromUtf8(c.file));
        EXPECT_EQ(exportButtonResultTitle(result, true).text, QString::fromUtf8(c.copy));
        EXPECT_EQ(quickExportResultTitle(result).text, QString::fromUtf8(c.quick));
        EXPECT_EQ(resultDetail(result), QString::fromUtf8(c.detail));
    }
}

TEST(ExportPresentation, QuickExportDetailLineSummarisesTheExportOrTheReport)
{
    const struct {
        ExportFormat format;
        ExportResolutionPreset resolution;
        double seconds;
        const char* line;
    } summaries[] = {
        {ExportFormat::mp4, ExportResolutionPreset::hd1080, 42.6, "MP4 \u00B7 1080p \u00B7 43 sec"},
        {ExportFormat::gif, ExportResolutionPreset::native, 12.5, "GIF \u00B7 Source \u00B7 13 sec"},
        {ExportFormat::mp4, ExportResolutionPreset::uhd2160, 12.49, "MP4 \u00B7 4K \u00B7 12 sec"},
        {ExportFormat::gif, ExportResolutionPreset::qhd1440, 0.5, "GIF \u00B7 1440p \u00B7 1 sec"},
    };
    for (const auto& c : summaries)
        EXPECT_EQ(quickExportDetailLine(c.format, c.resolution, projectLasting(c.seconds), std::nullopt),
                  QString::fromUtf8(c.line));

    const RecordingProject empty = projectLasting(0);
    EXPECT_EQ(quickExportDetailLine(ExportFormat::mp4, ExportResolutionPreset::hd1080, empty, std::nullopt),
              QString::fromUtf8("MP4 \u00B7 1080p \u00B7 0 sec"));

    const RecordingCompletionReport all{{Issue::lowDisk, Issue::sourceInterrupted, Issue::microphoneInterrupted,
                                         Issue::cameraInterrupted, Issue::systemAudioUnavailable, Issue::recoveredMedia}};
    EXPECT_EQ(quickExportDetailLine(ExportFormat::mp4, ExportResolutionPreset::hd1080, projectLasting(5), all),
              QString::fromUtf8("Saved safely \u00B7 audio unavailable, camera disconnected, low disk space, media "
                                "recovered, microphone disconnected, source disconnected"));
    EXPECT_EQ(quickExportReportLine({{Issue::cameraInterrupted, Issue::lowDisk}}),
              QString::fromUtf8("Saved safely \u00B7 camera disconnected, low disk space"));
    EXPECT_EQ(quickExportReportLine({{Issue::picturesDropped, Issue::lowDisk}, 25}),
              QString::fromUtf8("Saved safely \u00B7 25 frames dropped, low disk space"));
    EXPECT_EQ(quickExportReportLine({{Issue::picturesDropped}, 1}), QString::fromUtf8("Saved safely \u00B7 1 frame dropped"));

    // A report without issues still colours the line orange, but the line is the summary.
    const RecordingCompletionReport clean;
    EXPECT_EQ(quickExportDetailLine(ExportFormat::gif, ExportResolutionPreset::native, projectLasting(3), clean),
              QString::fromUtf8("GIF \u00B7 Source \u00B7 3 sec"));
    const QColor orange = quickExportDetailColor(clean);
    EXPECT_EQ(quickExportDetailColor(all), orange);
    EXPECT_GT(orange.redF(), 0.9);
    EXPECT_LT(orange.blueF(), 0.2);
    EXPECT_EQ(quickExportDetailColor(std::nullopt), Theme::textTertiary());
}

TEST(ExportPresentation, NamesAndOptionsOfTheSettings)
{
    EXPECT_EQ(proposedExportFileName("/home/ana/Videos/Demo.pallastrome", ExportFormat::mp4), "Demo.mp4");
    EXPECT_EQ(proposedExportFileName("/home/ana/Videos/Sprint 4.2.pallastrome/", ExportFormat::gif), "Sprint 4.2.gif");
    EXPECT_EQ(packageDisplayName("/home/ana/Videos/Demo.pallastrome"), "Demo");

    EXPECT_EQ(exportFormRowTitles(ExportFormat::gif), (std::vector<QString>{"Format", "Resolution", "Frame Rate"}));
    EXPECT_EQ(exportFormRowTitles(ExportFormat::mp4),
              (std::vector<QString>{"Format", "Resolution", "Frame Rate", "Quality"}));
    const auto titles = [](const std::vector<SegmentOption>& options) {
        QStringList list;
        for (const auto& option : options)
            list.push_back(option.title);
        return list;
    };
    EXPECT_EQ(titles(formatOptions()), (QStringList{"MP4", "GIF"}));
    EXPECT_EQ(titles(resolutionOptions()), (QStringList{"1080p", "1440p", "4K", "Source"}));
    EXPECT_EQ(titles(frameRateOptions(ExportFormat::mp4)), (QStringList{"30 fps", "60 fps"}));
    EXPECT_EQ(titles(frameRateOptions(ExportFormat::gif)), (QStringList{"10 fps", "15 fps", "30 fps"}));
    EXPECT_EQ(titles(qualityOptions()), (QStringList{"Smaller", "Balanced", "Best"}));

    using R = ExportResolutionPreset;
    const struct {
        bool warns;
        R resolution;
        std::int64_t height;
        bool note;
    } notes[] = {
        {true, R::uhd2160, 1440, true},  {true, R::uhd2160, 2160, false}, {true, R::uhd2160, 2880, false},
        {false, R::uhd2160, 1440, false}, {true, R::native, 720, false},   {true, R::hd1080, 720, false},
        {true, R::qhd1440, 720, false},
    };
    for (const auto& c : notes)
        EXPECT_EQ(showsUpscaleNote(c.warns, c.resolution, c.height), c.note) << rawValue(c.resolution) << " " << c.height;
}

TEST(ExportPresentation, MenuCommandsActOnlyOnAnIdleExport)
{
    using M = AppMenuCommand;
    using R = ExportMenuResponse;
    const ExportState idle{ExportState::Idle{}};
    EXPECT_EQ(exportMenuResponse(M::exportProject, idle), R::openOptions);
    EXPECT_EQ(exportMenuResponse(M::quickExportToFile, idle), R::exportToFile);
    EXPECT_EQ(exportMenuResponse(M::quickExportToClipboard, idle), R::exportToClipboard);
    EXPECT_EQ(exportMenuResponse(M::renameProject, idle), R::none);
    EXPECT_EQ(exportMenuResponse(M::exportCurrentFrameAsImage, idle), R::none);
    for (const ExportState& busy : {ExportState{ExportState::Exporting{0.3}},
                                    ExportState{ExportState::Finished{{"/x.mp4", ExportFormat::mp4, {}}}},
                                    ExportState{ExportState::Failed{"no"}}, ExportState{ExportState::Cancelled{}}})
        for (const M command : {M::exportProject, M::quickExportToFile, M::quickExportToClipboard})
            EXPECT_EQ(exportMenuResponse(command, busy), R::none);
}

} // namespace
} // namespace pal
