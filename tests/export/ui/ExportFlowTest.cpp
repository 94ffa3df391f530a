#include "export/ui/ExportFlow.h"

#include "export/ui/ExportUiFixture.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <regex>

namespace pal {
namespace {

namespace fs = std::filesystem;

using testing::FakePipeline;
using testing::projectLasting;
using testing::waitForOutcome;
using Outcome = FakePipeline::Outcome;

class ExportFlowTest : public ::testing::Test, protected testing::ExportUiFixture {
protected:
    // A flow over its own coordinator; the quick-export panel's kind unless `editor`.
    std::unique_ptr<ExportFlow> makeFlow(ExportCoordinator& coordinator, bool editor = false)
    {
        return std::make_unique<ExportFlow>(
            coordinator, exportSettings,
            [this]() -> std::optional<ExportSubject> {
                if (!subject)
                    return std::nullopt;
                return ExportSubject{*subject, package};
            },
            ExportFlowLogTexts{"Could not prepare quick clipboard export: %{public}s",
                               "Quick export completed but could not be copied to the clipboard"},
            services(), !editor);
    }

    std::optional<RecordingProject> subject = projectLasting(61);
    fs::path package = "/home/ana/Videos/Demo.pallastrome";
};

TEST_F(ExportFlowTest, ALongGifWaitsForContinueAndCancelStartsNothing)
{
    exportSettings.setFormat(ExportFormat::gif);
    ExportCoordinator coordinator(pipeline.runner());
    auto flow = makeFlow(coordinator);

    for (const ExportAction action : {ExportAction::file, ExportAction::clipboard}) {
        flow->perform(action);
        EXPECT_TRUE(flow->isShowingLongGIFWarning());
        EXPECT_EQ(flow->pendingAction(), action);
        flow->cancelPendingAction();
        EXPECT_FALSE(flow->isShowingLongGIFWarning());
        EXPECT_EQ(flow->pendingAction(), std::nullopt);
    }
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());

    // Continue opens the save dialog with the package's name and the GIF type...
    flow->perform(ExportAction::file);
    flow->confirmPendingAction();
    EXPECT_FALSE(flow->isShowingLongGIFWarning());
    EXPECT_EQ(flow->pendingAction(), std::nullopt);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].proposedName, "Demo.gif");
    EXPECT_EQ(saveRequests[0].format, ExportFormat::gif);
    answerSave(std::nullopt); // a cancelled dialog changes nothing
    EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());

    // ...and starts a copy at once.
    flow->perform(ExportAction::clipboard);
    flow->confirmPendingAction();
    EXPECT_TRUE(coordinator.state().is<ExportState::Exporting>());
    waitForOutcome(coordinator);
    ASSERT_EQ(pipeline.runs->size(), 1u);
    EXPECT_EQ(pipeline.runs->front().format, ExportFormat::gif);
    EXPECT_EQ(pipeline.runs->front().frameRate, exportSettings.gifFrameRate());
}

TEST_F(ExportFlowTest, ACopyPutsTheStagedFileOnTheClipboardAndASaveDoesNot)
{
    exportSettings.setFormat(ExportFormat::mp4);
    exportSettings.setResolution(ExportResolutionPreset::qhd1440);
    exportSettings.setQuality(ExportQuality::best);
    ExportCoordinator coordinator(pipeline.runner());
    auto flow = makeFlow(coordinator, true);

    flow->perform(ExportAction::clipboard);
    EXPECT_TRUE(flow->shouldCopyFinishedExport());
    waitForOutcome(coordinator);
    const auto* finished = coordinator.state().as<ExportState::Finished>();
    ASSERT_TRUE(finished);
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], finished->result.url);
    EXPECT_EQ(clipboard[0].parent_path(), folder() / "cache" / "Pallastrome" / "QuickExports");
    EXPECT_TRUE(std::regex_match(clipboard[0].filename().string(), std::regex("^Demo-[0-9A-F]{8}\\.mp4$")))
        << clipboard[0];
    EXPECT_TRUE(flow->completedWasCopy());
    EXPECT_FALSE(flow->shouldCopyFinishedExport());
    // The settings of the moment the export started.
    EXPECT_EQ(pipeline.runs->front().resolution, ExportResolutionPreset::qhd1440);
    EXPECT_EQ(pipeline.runs->front().quality, ExportQuality::best);
    EXPECT_EQ(pipeline.runs->front().frameRate, exportSettings.mp4FrameRate());

    // While the outcome shows, no action starts anything.
    flow->perform(ExportAction::clipboard);
    flow->perform(ExportAction::file);
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_EQ(pipeline.runs->size(), 1u);

    coordinator.reset();
    flow->perform(ExportAction::file);
    EXPECT_FALSE(flow->completedWasCopy());
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].proposedName, "Demo.mp4");
    answerSave(folder() / "Saved.mp4");
    waitForOutcome(coordinator);
    ASSERT_TRUE(coordinator.state().is<ExportState::Finished>());
    EXPECT_TRUE(fs::exists(folder() / "Saved.mp4"));
    EXPECT_EQ(clipboard.size(), 1u);
    EXPECT_FALSE(flow->completedWasCopy());
}

TEST_F(ExportFlowTest, AfterAFailedCopyAConfirmedSaveIsNotCopied)
{
    ExportCoordinator coordinator(pipeline.runner());
    auto flow = makeFlow(coordinator);
    pipeline.outcome->store(Outcome::fail);
    flow->perform(ExportAction::clipboard);
    waitForOutcome(coordinator);
    ASSERT_TRUE(coordinator.state().is<ExportState::Failed>());
    EXPECT_TRUE(flow->shouldCopyFinishedExport()); // left set by the failed copy
    EXPECT_TRUE(clipboard.empty());

    coordinator.reset(); // "Try Again"
    pipeline.outcome->store(Outcome::finish);
    flow->perform(ExportAction::file);
    answerSave(folder() / "Demo.mp4");
    EXPECT_FALSE(flow->shouldCopyFinishedExport());
    waitForOutcome(coordinator);
    ASSERT_TRUE(coordinator.state().is<ExportState::Finished>());
    EXPECT_TRUE(clipboard.empty());
}

TEST_F(ExportFlowTest, ProblemsBeforeAndAfterTheExportAreLoggedAndNeverReadAsCopied)
{
    ExportCoordinator coordinator(pipeline.runner());
    auto flow = makeFlow(coordinator);
    {
        // A staging folder that can't be made: logged, nothing starts.
        testing::LogLines log;
        const fs::path blocker = folder() / "cache";
        fs::remove_all(blocker);
        std::ofstream(blocker) << "a file where the cache folder goes";
        flow->perform(ExportAction::clipboard);
        EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());
        EXPECT_FALSE(flow->shouldCopyFinishedExport());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith("Could not prepare quick clipboard export: ")) << log.lines()[0].toStdString();
        fs::remove(blocker);
    }
    {
        // A clipboard that does not take the file: logged, and the result is not a copy.
        testing::LogLines log;
        clipboardTakes = false;
        flow->perform(ExportAction::clipboard);
        waitForOutcome(coordinator);
        ASSERT_TRUE(coordinator.state().is<ExportState::Finished>());
        EXPECT_FALSE(flow->completedWasCopy());
        EXPECT_TRUE(flow->copyRefused());
        EXPECT_TRUE(log.lines().contains("Quick export completed but could not be copied to the clipboard"))
            << log.lines().join('\n').toStdString();
    }
}

TEST_F(ExportFlowTest, WithoutAProjectOrSessionNothingHappens)
{
    ExportCoordinator coordinator(pipeline.runner());
    auto flow = makeFlow(coordinator);
    subject.reset();
    exportSettings.setFormat(ExportFormat::gif);
    flow->perform(ExportAction::file);
    flow->perform(ExportAction::clipboard);
    EXPECT_FALSE(flow->isShowingLongGIFWarning());
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());
}

TEST_F(ExportFlowTest, ASaveExportsTheProjectOfTheMomentItsKindAsks)
{
    // The panel exports what it showed when the dialog opened; the editor what the document
    // holds when the user confirms.
    for (const bool editor : {false, true}) {
        pipeline.runs->clear();
        ExportCoordinator coordinator([runs = pipeline.runs](const RecordingProject& project, const fs::path&,
                                                             const ExportConfiguration& configuration,
                                                             const ExportProgressCallback&, std::stop_token)
                                          -> std::expected<ExportResult, ExportPipelineError> {
            ExportConfiguration seen = configuration;
            seen.frameRate = static_cast<std::int64_t>(std::lround(project.trimRange.end));
            runs->push_back(seen);
            std::ofstream(configuration.outputURL) << "x";
            return ExportResult{configuration.outputURL, configuration.format, {}, {}};
        });
        subject = projectLasting(10);
        auto flow = makeFlow(coordinator, editor);
        flow->perform(ExportAction::file);
        EXPECT_TRUE(flow->isChoosingDestination());
        subject = projectLasting(20);
        answerSave(folder() / (editor ? "editor.mp4" : "panel.mp4"));
        waitForOutcome(coordinator);
        ASSERT_EQ(pipeline.runs->size(), 1u);
        EXPECT_EQ(pipeline.runs->front().frameRate, editor ? 20 : 10) << (editor ? "editor" : "panel");
    }
}

} // namespace
} // namespace pal
