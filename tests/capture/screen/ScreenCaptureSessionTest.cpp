// Recording the test run's X server: displays, areas and windows into real movies, read back frame
// by frame.
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/screen/ScreenTestSupport.h"
#include "platform/capture/FrameTicker.h"
#include "platform/media/MediaProbe.h"
#include "support/XTestInput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using test::colourAt;
using test::forEachFrame;
using test::isNear;

MonitorSnapshot firstMonitor()
{
    auto content = readScreenContent();
    if (!content || content->monitors.empty())
        throw std::runtime_error("no monitor on the test display");
    return content->monitors.front();
}

CaptureSource displaySource()
{
    const auto monitor = firstMonitor();
    return CaptureSource{DisplaySource{displayIdentifier(monitor.name), monitor.bounds.width, monitor.bounds.height, "Display 1"}};
}

// One recording: the session, where it writes, and what its handlers saw.
class Recording {
public:
    explicit Recording(CaptureSource source, int frameRate = 30, bool hidesDesktopIcons = false,
                       ScreenCaptureEnvironment environment = {})
        : clock(std::make_shared<CaptureTimelineClock>())
        , movie(std::filesystem::path(folder.path().toStdString()) / "screen.mov")
        , session(CaptureConfiguration{std::move(source), frameRate, SystemAudioOff{}, hidesDesktopIcons}, movie, clock,
                  std::move(environment))
    {
        session.setOnFirstFrame([this](HostTime time) {
            const std::scoped_lock guard(lock);
            firstFrame = time;
        });
        session.setOnUnexpectedStop([this](const PrimaryVideoError& error) {
            const std::scoped_lock guard(lock);
            unexpectedStops.push_back(error);
        });
    }

    std::expected<void, ScreenCaptureError> start() { return QCoro::waitFor(session.start()); }
    PrimaryVideoStopResult stop() { return QCoro::waitFor(session.stop()); }
    void cancel() { QCoro::waitFor(session.cancel()); }

    // Records until `seconds` after the first frame.
    void recordFor(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!origin() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(origin().has_value()) << "no frame was written";
        while (double(monotonicNanoseconds() - origin()->nanoseconds) / 1e9 < seconds)
            std::this_thread::sleep_for(2ms);
    }

    std::optional<HostTime> origin()
    {
        const std::scoped_lock guard(lock);
        return firstFrame;
    }
    std::vector<PrimaryVideoError> stops()
    {
        const std::scoped_lock guard(lock);
        return unexpectedStops;
    }

    QTemporaryDir folder;
    std::shared_ptr<CaptureTimelineClock> clock;
    std::filesystem::path movie;
    ScreenCaptureSession session;

private:
    std::mutex lock;
    std::optional<HostTime> firstFrame;
    std::vector<PrimaryVideoError> unexpectedStops;
};

TEST(ScreenCaptureSession, ADisplayIsRecordedAtItsRateWithWhatTheScreenShowedAndNoPointer)
{
    test::ServerWindows windows;
    const PixelRect white{1500, 200, 100, 100};
    windows.make(white, 0xFFFFFF);
    test::XTestInput pointer;
    pointer.movePointer(1550, 250); // parked over the white window
    test::FrameCounterClient counter(1000, 500, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();

    Recording recording(displaySource(), 30);
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(3.0);
    const auto result = recording.stop();
    counter.stop();

    EXPECT_EQ(result, PrimaryVideoStopResult{});
    EXPECT_TRUE(recording.stops().empty());

    const auto monitor = firstMonitor();
    const auto centres = counter.cellCentres();
    const std::int64_t origin = recording.origin()->nanoseconds;
    std::vector<double> times;
    int previous = -1;
    forEachFrame(recording.movie, [&](const VideoFrame& frame) {
        ASSERT_EQ(frame.image.width(), monitor.bounds.width);
        ASSERT_EQ(frame.image.height(), monitor.bounds.height);
        const double seconds = frame.time.seconds();
        times.push_back(seconds);
        // The counter the frame shows is one the screen showed at the frame's time.
        const int shown = test::FrameCounterClient::read(frame.image, centres);
        const auto [low, high] = counter.plausibleValues(origin + std::int64_t(seconds * 1e9), 20'000'000);
        EXPECT_GE(shown, low) << "at " << seconds;
        EXPECT_LE(shown, high) << "at " << seconds;
        EXPECT_GE(shown, previous) << "at " << seconds;
        previous = shown;
        // No pointer drawn over the white window.
        for (int dy = -10; dy <= 10; dy += 2)
            for (int dx = -10; dx <= 10; dx += 2)
                ASSERT_TRUE(isNear(colourAt(frame.image, 1550 + dx, 250 + dy, 0), 0xFFFFFF, 8)) << dx << "," << dy;
    });
    // Every deadline is accounted for: a picture, or a skip because the one before was late or the
    // screen hadn't changed; and one more picture at the stop. A busy machine may skip, never add.
    const auto stream = *recording.session.streamStatistics();
    const auto writer = recording.session.videoWriterStatistics();
    EXPECT_EQ(stream.framesDelivered + stream.lateSkipped + stream.unchangedSkipped, stream.deadlines + 1);
    EXPECT_EQ(writer.receivedSamples, stream.framesDelivered);
    EXPECT_EQ(std::int64_t(times.size()), writer.appendedSamples);
    const auto lost = stream.lateSkipped + stream.unchangedSkipped + writer.receivedSamples - writer.appendedSamples;
    EXPECT_GE(std::int64_t(times.size()) + lost, 88);
    EXPECT_LE(times.size(), 92u);
    EXPECT_GE(times.size(), 60u) << "most frames were lost";
    EXPECT_EQ(times.front(), 0.0);
    // Frames come at the 30 fps rhythm; a busy machine delays some (the last one is taken at the
    // stop, whenever that comes).
    std::vector<double> gaps;
    for (std::size_t i = 1; i + 1 < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    ASSERT_FALSE(gaps.empty());
    EXPECT_GT(*std::ranges::min_element(gaps), 0.0);
    std::ranges::sort(gaps);
    EXPECT_NEAR(gaps[gaps.size() / 2], 1.0 / 30, 0.001);
    const auto steady = std::ranges::count_if(gaps, [](double gap) { return std::abs(gap - 1.0 / 30) <= 0.003; });
    EXPECT_GE(steady, std::ptrdiff_t(gaps.size() * 3 / 4));
}

} // namespace
} // namespace pal
