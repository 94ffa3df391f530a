#include "export/ExportCoordinator.h"
#include "export/ExportProgressThrottler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace pal {
namespace {

namespace fs = std::filesystem;

TEST(ExportProgressThrottler, PassesRisingValuesAtMostFifteenTimesASecondAndOneAtOnce)
{
    std::uint64_t now = 1'000'000'000;
    ExportProgressThrottler throttler([&] { return now; });
    const std::uint64_t interval = ExportProgressThrottler::minimumIntervalNanoseconds;

    // Within the first fifteenth of a second nothing but completion gets through.
    EXPECT_EQ(throttler.throttle(0.5), std::nullopt);
    EXPECT_EQ(throttler.throttle(0.3), std::nullopt);
    now += interval - 1;
    EXPECT_EQ(throttler.throttle(0.7), std::nullopt);
    now += 1;
    EXPECT_EQ(throttler.throttle(0.7), 0.7);
    now += interval;
    EXPECT_EQ(throttler.throttle(0.6), std::nullopt); // raised to 0.7, which is no news
    EXPECT_EQ(throttler.throttle(0.0), std::nullopt);
    EXPECT_EQ(throttler.throttle(1.2), 1.0);
    now += interval;
    EXPECT_EQ(throttler.throttle(1.0), std::nullopt);

    ExportProgressThrottler fresh([&] { return now; });
    EXPECT_EQ(fresh.throttle(0.0), std::nullopt);
    EXPECT_EQ(fresh.throttle(1.0), 1.0);
}

// Runs the event loop until the coordinator leaves `exporting`.
void waitForOutcome(ExportCoordinator& coordinator)
{
    const QDeadlineTimer deadline(60'000);
    while (coordinator.state().is<ExportState::Exporting>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    coordinator.waitForWorker();
    QCoreApplication::processEvents();
}

ExportPipelineRunner writingRunner(std::string content, std::optional<ExportPipelineError> failAfterWriting = {})
{
    return [content, failAfterWriting](const RecordingProject&, const fs::path&, const ExportConfiguration& configuration,
                                       const ExportProgressCallback& onProgress,
                                       std::stop_token) -> std::expected<ExportResult, ExportPipelineError> {
        std::ofstream(configuration.outputURL) << content;
        onProgress(0.5);
        if (failAfterWriting)
            return std::unexpected(*failAfterWriting);
        return ExportResult{configuration.outputURL, configuration.format, {ExportWarning::audioMixUnavailable}, {}};
    };
}

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExportCoordinatorTest : public ::testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }
    std::vector<fs::path> entries() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder()))
            found.push_back(entry.path().filename());
        return found;
    }
    ExportConfiguration configuration(const char* name, ExportFormat format = ExportFormat::mp4) const
    {
        return ExportConfiguration{format, ExportResolutionPreset::hd1080, 60, ExportQuality::balanced, folder() / name};
    }
    QTemporaryDir m_folder;
};

TEST_F(ExportCoordinatorTest, FinishesWithTheResolvedFileAndOnlyStartsFromIdle)
{
    ExportCoordinator coordinator(writingRunner("movie"));
    coordinator.cancel(); // nothing running: nothing happens
    EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());

    coordinator.start({}, "/p.pallastrome", configuration("Demo.mov"));
    EXPECT_TRUE(coordinator.state().is<ExportState::Exporting>());
    coordinator.reset(); // no effect while exporting
    EXPECT_TRUE(coordinator.state().is<ExportState::Exporting>());
    waitForOutcome(coordinator);

    const auto* finished = coordinator.state().as<ExportState::Finished>();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->result.url, folder() / "Demo.mp4");
    EXPECT_EQ(finished->result.warnings, std::vector{ExportWarning::audioMixUnavailable});
    EXPECT_EQ(entries(), std::vector<fs::path>{"Demo.mp4"});
    EXPECT_EQ(contentOf(folder() / "Demo.mp4"), "movie");

    coordinator.start({}, "/p.pallastrome", configuration("Other.mp4"));
    EXPECT_TRUE(coordinator.state().is<ExportState::Finished>()); // ignored until reset
    coordinator.reset();
    EXPECT_TRUE(coordinator.state().is<ExportState::Idle>());

    // An existing file at the destination is replaced by a finished export.
    std::ofstream(folder() / "Other.gif") << "old";
    ExportCoordinator second(writingRunner("animation"));
    second.start({}, "/p.pallastrome", configuration("Other.gif", ExportFormat::gif));
    waitForOutcome(second);
    ASSERT_TRUE(second.state().is<ExportState::Finished>());
    EXPECT_EQ(contentOf(folder() / "Other.gif"), "animation");
}

TEST_F(ExportCoordinatorTest, FailureShowsTheFixedTextAndKeepsWhatWasThereBefore)
{
    std::ofstream(folder() / "Demo.mp4") << "the user's earlier export";
    ExportCoordinator coordinator(
        writingRunner("half a movie", ExportPipelineError{ExportPipelineError::Kind::writerFailed, "disk full"}));
    coordinator.start({}, "/p.pallastrome", configuration("Demo.mp4"));
    waitForOutcome(coordinator);

    EXPECT_EQ(coordinator.state(), (ExportState{ExportState::Failed{"Export failed. Check disk space and try again."}}));
    EXPECT_EQ(entries(), std::vector<fs::path>{"Demo.mp4"});
    EXPECT_EQ(contentOf(folder() / "Demo.mp4"), "the user's earlier export");
}

// A known cause is told as it is, naming the folder; anything else keeps the fixed text.
TEST(ExportCoordinatorMessages, TheFailureTextNamesTheCauseWhereItIsKnown)
{
    struct Case {
        std::optional<StorageFailure> storage;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {StorageFailure{StorageProblem::missingFolder, "/media/usb/Clips", "No such file", false},
         {"“Clips”", "is gone"}},
        {StorageFailure{StorageProblem::readOnly, "/media/cdrom", "Read-only file system", false},
         {"“cdrom”", "read-only disk"}},
        {StorageFailure{StorageProblem::noPermission, "/srv/shared", "Permission denied", false},
         {"“shared”", "no permission"}},
        {StorageFailure{StorageProblem::diskFull, "/home/me/Videos", "No space left on device", false},
         {"“Videos”", "is full"}},
        {StorageFailure{StorageProblem::diskFull, "/tmp", "No space left on device", true},
         {"the temporary folder", "is full"}},
        {StorageFailure{StorageProblem::other, "/home/me", "Input/output error", false},
         {std::string(ExportCoordinator::failureMessage)}},
        {std::nullopt, {std::string(ExportCoordinator::failureMessage)}},
    };
    for (const Case& c : cases) {
        const std::string text =
            ExportCoordinator::failureMessageFor(ExportPipelineError{ExportPipelineError::Kind::fileSystem, {}, c.storage});
        for (const std::string& word : c.words)
            EXPECT_NE(text.find(word), std::string::npos) << text << " lacks " << word;
        if (c.storage && c.storage->problem != StorageProblem::other) {
            EXPECT_EQ(text.find("Check disk space"), std::string::npos) << text;
        }
    }
}

TEST_F(ExportCoordinatorTest, CancelStopsTheRunningPipelineAndLeavesNoFile)
{
    std::atomic<bool> running = false;
    ExportCoordinator coordinator([&](const RecordingProject&, const fs::path&, const ExportConfiguration& configuration,
                                      const ExportProgressCallback&,
                                      std::stop_token stop) -> std::expected<ExportResult, ExportPipelineError> {
        std::ofstream(configuration.outputURL) << "partial";
        running = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::cancelled, {}});
    });
    coordinator.start({}, "/p.pallastrome", configuration("Demo.mp4"));
    while (!running)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    coordinator.cancel();
    waitForOutcome(coordinator);
    EXPECT_TRUE(coordinator.state().is<ExportState::Cancelled>());
    EXPECT_TRUE(entries().empty());
}

TEST_F(ExportCoordinatorTest, ProgressOnlyRisesAndReachesTheViewAtMostFifteenTimesASecond)
{
    ExportCoordinator coordinator([](const RecordingProject&, const fs::path&, const ExportConfiguration& configuration,
                                     const ExportProgressCallback& onProgress,
                                     std::stop_token) -> std::expected<ExportResult, ExportPipelineError> {
        // About 600 frames a second for half a second, reported after each.
        for (int i = 1; i <= 300; ++i) {
            onProgress(i / 300.0 * 0.9);
            onProgress(0.1); // a late report of an earlier value never takes the bar back
            std::this_thread::sleep_for(std::chrono::microseconds(1666));
        }
        std::ofstream(configuration.outputURL) << "x";
        return ExportResult{configuration.outputURL, configuration.format, {}, {}};
    });
    std::vector<double> shown;
    QObject::connect(&coordinator, &ExportCoordinator::stateChanged, [&] {
        if (const auto* exporting = coordinator.state().as<ExportState::Exporting>())
            shown.push_back(exporting->progress);
    });
    const auto started = std::chrono::steady_clock::now();
    coordinator.start({}, "/p.pallastrome", configuration("Demo.mp4"));
    waitForOutcome(coordinator);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ASSERT_TRUE(coordinator.state().is<ExportState::Finished>());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::ranges::is_sorted(shown));
    EXPECT_EQ(shown.back(), 1.0);
    // Each published value is a fifteenth of a second after the last (plus the start at 0 and the 1.0).
    EXPECT_LE(double(shown.size()), seconds * 15.0 + 3.0) << shown.size() << " updates in " << seconds << " s";
    EXPECT_GE(shown.size(), 3u);
}

} // namespace
} // namespace pal
