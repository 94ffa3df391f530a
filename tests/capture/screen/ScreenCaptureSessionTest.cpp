// Recording the test run's X server: displays, areas and windows into real movies, read back frame
// by frame.
#include "capture/engines/RecordingStopExpectations.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/screen/ScreenTestSupport.h"
#include "platform/capture/FrameTicker.h"
#include "platform/media/MediaProbe.h"
#include "support/Eventually.h"
#include "support/LogLines.h"
#include "support/XTestInput.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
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

CaptureSource areaSource(const SourceRect& rect)
{
    const auto monitor = firstMonitor();
    return CaptureSource{AreaSource{displayIdentifier(monitor.name), rect, "Area"}};
}

CaptureSource windowSource(xcb_window_t window)
{
    return CaptureSource{WindowSource{window, "Helper", "Helper", std::nullopt, {}}};
}

// The counter values a frame may show: the screen as it was at some moment from when its picture was
// asked for (at most the stream's longest wait before it was handed over) to when it was handed over,
// which was between `earliestAnswerNs` and `latestAnswerNs`. A starved machine lengthens the wait,
// and with it the range, instead of failing the frame. The movie keeps times to 1/90000 s.
std::pair<int, int> shownWhileTaken(const test::FrameCounterClient& counter, std::int64_t earliestAnswerNs,
                                    std::int64_t latestAnswerNs, std::int64_t longestWaitNs)
{
    constexpr std::int64_t rounding = 1'000'000;
    return {counter.plausibleValues(earliestAnswerNs - longestWaitNs - rounding, 0).first,
            counter.plausibleValues(latestAnswerNs + rounding, 0).second};
}

// One recording: the session, where it writes, and what its handlers saw.
class Recording {
public:
    explicit Recording(CaptureSource source, int frameRate = 30, bool hidesDesktopIcons = false)
        : Recording(CaptureConfiguration{std::move(source), frameRate, SystemAudioOff{}, hidesDesktopIcons})
    {
    }

    explicit Recording(CaptureConfiguration configuration, ScreenCaptureEnvironment environment = {})
        : clock(std::make_shared<CaptureTimelineClock>())
        , movie(std::filesystem::path(folder.path().toStdString()) / "screen.mov")
        , session(std::move(configuration), movie, clock, std::move(environment))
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
    // Stops, expecting every file to be finished (see expectFinishedCleanly).
    void stopCleanly()
    {
        const auto result = stop();
        testing::expectFinishedCleanly(result, session.videoWriterStatistics().inputNotReadySamples);
    }
    void cancel() { QCoro::waitFor(session.cancel()); }

    // Records until `seconds` after the first frame.
    void recordFor(double seconds)
    {
        ASSERT_TRUE(testing::eventually([&] { return origin().has_value(); })) << "no frame was written";
        while (double(monotonicNanoseconds() - origin()->nanoseconds) / 1e9 < seconds)
            std::this_thread::sleep_for(2ms);
    }

    // Waits until the stream has handed over `count` more pictures than it had so far.
    bool waitForMorePictures(std::int64_t count)
    {
        const auto delivered = [&] { return session.streamStatistics()->framesDelivered; };
        const std::int64_t wanted = delivered() + count;
        return testing::eventually([&] { return delivered() >= wanted; });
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

// A 1280 × 720 part of the screen at 30 fps: the rate, the timing and the content of every frame.
TEST(ScreenCaptureSession, PicturesComeAtTheRateWithWhatTheScreenShowedAndNoPointer)
{
    constexpr PixelRect recorded{400, 200, 1280, 720};
    test::ServerWindows windows;
    windows.make({1500, 250, 100, 100}, 0xFFFFFF);
    test::XTestInput pointer;
    pointer.movePointer(1550, 300); // parked over the white window
    test::FrameCounterClient counter(1000, 500, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();

    Recording recording(areaSource({recorded.x, recorded.y, recorded.width, recorded.height}), 30);
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(3.0);
    recording.stopCleanly();
    counter.stop();
    EXPECT_TRUE(recording.stops().empty());

    const auto centres = counter.cellCentres();
    const std::int64_t origin = recording.origin()->nanoseconds;
    const std::int64_t longestWait = recording.session.streamStatistics()->longestWaitNs;
    std::vector<double> times;
    int previous = -1;
    forEachFrame(recording.movie, [&](const VideoFrame& frame) {
        ASSERT_EQ(frame.image.size(), QSize(recorded.width, recorded.height));
        const double seconds = frame.time.seconds();
        times.push_back(seconds);
        // The counter the frame shows is one the screen showed while its picture was taken.
        const int shown = test::FrameCounterClient::read(frame.image, centres, recorded.x, recorded.y);
        const std::int64_t answered = origin + std::int64_t(seconds * 1e9);
        const auto [low, high] = shownWhileTaken(counter, answered, answered, longestWait);
        EXPECT_GE(shown, low) << "at " << seconds;
        EXPECT_LE(shown, high) << "at " << seconds;
        EXPECT_GE(shown, previous) << "at " << seconds;
        previous = shown;
        // No pointer drawn over the white window.
        for (int dy = -10; dy <= 10; dy += 2)
            for (int dx = -10; dx <= 10; dx += 2)
                ASSERT_TRUE(isNear(colourAt(frame.image, 1550 - recorded.x + dx, 300 - recorded.y + dy, 0), 0xFFFFFF, 8))
                    << dx << "," << dy;
    });
    // Every deadline is accounted for: a picture, or a skip because the one before was late or the
    // screen hadn't changed; and maybe one more picture at the stop. A busy machine may skip, never add.
    const auto stream = *recording.session.streamStatistics();
    const auto writer = recording.session.videoWriterStatistics();
    const auto accounted = stream.framesDelivered + stream.lateSkipped + stream.unchangedSkipped;
    EXPECT_TRUE(accounted == stream.deadlines || accounted == stream.deadlines + 1)
        << "delivered " << stream.framesDelivered << ", late " << stream.lateSkipped << ", unchanged "
        << stream.unchangedSkipped << ", deadlines " << stream.deadlines;
    // Pictures taken once the stop came (the one being taken, the stream's last) end after the
    // recording and are left out.
    EXPECT_LE(writer.receivedSamples, stream.framesDelivered);
    EXPECT_GE(writer.receivedSamples, stream.framesDelivered - 2);
    EXPECT_EQ(std::int64_t(times.size()), writer.appendedSamples);
    const auto lost = stream.lateSkipped + stream.unchangedSkipped + writer.receivedSamples - writer.appendedSamples;
    EXPECT_GE(std::int64_t(times.size()) + lost, 88);
    EXPECT_LE(times.size(), 92u);
    EXPECT_EQ(times.front(), 0.0);
    // Pictures never come faster than the rate: a busy machine only delays or skips them, so how
    // many arrive is the capture bench's business, not this test's.
    std::vector<double> gaps;
    for (std::size_t i = 1; i + 1 < times.size(); ++i)
        gaps.push_back(times[i] - times[i - 1]);
    ASSERT_FALSE(gaps.empty());
    EXPECT_GT(*std::ranges::min_element(gaps), 0.0);
    std::ranges::sort(gaps);
    EXPECT_GE(gaps[gaps.size() / 2], 1.0 / 30 - 0.003);
    // Skips are whole deadlines: the time from the first picture to the last before the stop is
    // what the pictures and the skips between them took.
    EXPECT_GE(times[times.size() - 2], double(times.size() - 2) / 30 - 0.05);
}

// The movie writer, saying at every other picture that its encoder is still busy: the back-pressure
// of an encoder that falls behind, without depending on how busy the machine is.
class BusyEveryOtherPicture final : public MediaTrackWriterBackend {
public:
    explicit BusyEveryOtherPicture(std::unique_ptr<MediaTrackWriterBackend> inner) : m_inner(std::move(inner)) {}
    MediaTrackWriterBackendStatus status() const override { return m_inner->status(); }
    std::string errorDescription() const override { return m_inner->errorDescription(); }
    void startSession(std::int64_t timeNs) override { m_inner->startSession(timeNs); }
    bool isReadyForMoreData() const override { return ++m_asked % 2 == 1 && m_inner->isReadyForMoreData(); }
    bool append(const MediaTrackWriterSample& sample) override { return m_inner->append(sample); }
    void endSession(std::int64_t timeNs) override { m_inner->endSession(timeNs); }
    void finish() override { m_inner->finish(); }
    void cancel() override { m_inner->cancel(); }

private:
    std::unique_ptr<MediaTrackWriterBackend> m_inner;
    mutable std::int64_t m_asked = 0;
};

TEST(ScreenCaptureSession, PicturesTheEncoderCouldNotTakeAreCountedInTheLogAndTheResult)
{
    test::FrameCounterClient counter(300, 300, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();
    ScreenCaptureEnvironment environment;
    environment.videoWriterBackend = [](const std::filesystem::path& path, MediaTrackFileType fileType, MediaTrackMediaType mediaType,
                                        const MediaTrackOutputSettings& settings) -> MediaTrackWriterBackendResult {
        auto inner = openMediaTrackWriterBackend(path, fileType, mediaType, settings);
        if (!inner)
            return std::unexpected(inner.error());
        return std::make_unique<BusyEveryOtherPicture>(std::move(*inner));
    };
    Recording recording(CaptureConfiguration{displaySource(), 30, SystemAudioOff{}, false}, std::move(environment));
    testing::LogLines logs;
    ASSERT_TRUE(recording.start().has_value());
    // However slowly a busy machine takes them: until the writer has had a dozen pictures.
    while (recording.session.videoWriterStatistics().receivedSamples < 14)
        std::this_thread::sleep_for(10ms);
    const auto result = recording.stop();
    counter.stop();
    EXPECT_FALSE(result.screenMovieError);
    const auto writer = recording.session.videoWriterStatistics();
    // Every other picture that reached the writer was left out (those taken after the stop are left
    // out as the recording's end), and the result says how many.
    EXPECT_GE(writer.inputNotReadySamples, 5);
    EXPECT_EQ(result.droppedPictures, writer.inputNotReadySamples);
    EXPECT_LE(writer.appendedSamples + writer.inputNotReadySamples, writer.receivedSamples);
    EXPECT_GE(writer.appendedSamples, writer.inputNotReadySamples);
    const std::string line = "The screen recording left out " + std::to_string(writer.inputNotReadySamples) + " of "
        + std::to_string(writer.receivedSamples) + " pictures: the encoder fell behind";
    EXPECT_TRUE(logs.lines().join('\n').contains(QString::fromStdString(line))) << line;
}

int grey(std::uint32_t colour)
{
    return int(((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
}

QImage lastFrame(const std::filesystem::path& movie)
{
    QImage last;
    forEachFrame(movie, [&](const VideoFrame& frame) { last = frame.image; });
    return last;
}

TEST(ScreenCaptureSession, AnAreaIsRecordedAsExactlyThatCropOfTheScreen)
{
    // White inside the area, black around it, and black bars inside whose edges show any shift.
    test::ServerWindows windows;
    windows.make({60, 40, 480, 380}, 0x000000);
    const auto inside = windows.make({100, 80, 400, 300}, 0xFFFFFF);
    windows.make({100, 0, 10, 300}, 0x000000, test::WindowOptions::inside(inside)); // x 200..209 on the screen
    windows.make({0, 120, 400, 6}, 0x000000, test::WindowOptions::inside(inside));  // y 200..205
    windows.make({301, 41, 3, 200}, 0x000000, test::WindowOptions::inside(inside)); // odd edges: x 401..403
    const QImage expected = test::grabScreen({100, 80, 400, 300});

    Recording recording(areaSource({100, 80, 400, 300}));
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(0.5);
    recording.stopCleanly();

    const QImage recorded = lastFrame(recording.movie);
    ASSERT_EQ(recorded.size(), QSize(400, 300));
    int mismatches = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            mismatches += (grey(colourAt(recorded, x, y, 0)) > 128) != (grey(colourAt(expected, x, y, 0)) > 128);
    EXPECT_EQ(mismatches, 0);
}

struct Point {
    int x;
    int y;
    std::uint32_t colour;
};

void expectColours(const QImage& image, std::initializer_list<Point> points)
{
    for (const auto& p : points)
        EXPECT_TRUE(isNear(colourAt(image, p.x, p.y), p.colour, 24))
            << p.x << "," << p.y << ": " << std::hex << colourAt(image, p.x, p.y);
}

TEST(ScreenCaptureSession, AWindowIsRecordedWholeWhereAnotherCoversItAndLetterboxedWhenResized)
{
    test::ServerWindows windows;
    const auto helper = windows.make({600, 300, 400, 300}, 0x000000);
    windows.make({0, 0, 200, 150}, 0xFF0000, test::WindowOptions::inside(helper));
    windows.make({200, 0, 200, 150}, 0x00FF00, test::WindowOptions::inside(helper));
    windows.make({0, 150, 200, 150}, 0x0000FF, test::WindowOptions::inside(helper));
    windows.make({200, 150, 200, 150}, 0xFFFF00, test::WindowOptions::inside(helper));
    windows.make({700, 350, 400, 300}, 0x808080); // covers three quadrants in part

    Recording recording(windowSource(helper));
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(0.6);
    windows.resize(helper, 200, 300);
    // The capture reads the resize's notice before each picture; the one under way may be older.
    ASSERT_TRUE(recording.waitForMorePictures(2)) << "no pictures after the resize";
    recording.stopCleanly();
    EXPECT_TRUE(recording.stops().empty());

    std::vector<QImage> frames;
    forEachFrame(recording.movie, [&](const VideoFrame& frame) { frames.push_back(frame.image); });
    ASSERT_GE(frames.size(), 2u);
    ASSERT_EQ(frames.front().size(), QSize(400, 300));
    // The covered parts show the window, not the grey window over it.
    expectColours(frames.front(), {{100, 75, 0xFF0000}, {300, 75, 0x00FF00}, {100, 225, 0x0000FF}, {300, 225, 0xFFFF00},
                                   {150, 100, 0xFF0000}, {350, 280, 0xFFFF00}});
    // Half as wide now: the window keeps its shape in the middle of the same-size movie.
    ASSERT_EQ(frames.back().size(), QSize(400, 300));
    expectColours(frames.back(), {{20, 150, 0x000000}, {380, 150, 0x000000}, {200, 75, 0xFF0000}, {200, 225, 0x0000FF}});
}

TEST(ScreenCaptureSession, ClosingTheRecordedWindowStopsTheCaptureOnce)
{
    test::ServerWindows windows;
    const auto helper = windows.make({600, 300, 300, 200}, 0x00FF00);
    Recording recording(windowSource(helper));
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(0.5);
    windows.destroy(helper);
    testing::eventually([&] { return !recording.stops().empty(); });
    std::this_thread::sleep_for(300ms); // room for a second report, which must not come
    ASSERT_EQ(recording.stops().size(), 1u);
    EXPECT_FALSE(recording.stops().front().description.empty());

    // What was recorded before the window went is kept.
    recording.stopCleanly();
    expectColours(lastFrame(recording.movie), {{150, 100, 0x00FF00}});
}

TEST(ScreenCaptureSession, StartsThatCannotWorkAreRefusedBeforeAMovieIsOpened)
{
    test::ServerWindows windows;
    const auto hidden = windows.make({600, 300, 300, 200}, 0x00FF00);
    xcb_unmap_window(windows.x().get(), hidden);
    windows.sync();
    IOSDevice phone;
    phone.id = "00008110-000A";
    using Kind = ScreenCaptureError::Kind;
    struct Case {
        const char* name;
        CaptureSource source;
        int frameRate;
        Kind expected;
    };
    const Case cases[] = {
        {"hidden window", windowSource(hidden), 30, Kind::sourceNoLongerAvailable},
        {"closed window", windowSource(0x7FFFFF0), 30, Kind::sourceNoLongerAvailable},
        {"area past the display", areaSource({1800, 0, 400, 300}), 30, Kind::sourceNoLongerAvailable},
        {"iPhone", CaptureSource{phone}, 30, Kind::unsupportedSource},
        {"no frame rate", displaySource(), 0, Kind::streamFailedToStart},
    };
    for (const auto& c : cases) {
        Recording recording(c.source, c.frameRate, true);
        const auto started = recording.start();
        ASSERT_FALSE(started.has_value()) << c.name;
        EXPECT_EQ(started.error().kind, c.expected) << c.name;
        EXPECT_FALSE(recording.session.desktopIconCoverWindow().has_value()) << c.name;
        recording.cancel();
        EXPECT_FALSE(std::filesystem::exists(recording.movie)) << c.name;
    }
}

TEST(ScreenCaptureSession, TheRecordersOwnWindowsStayOutOfTheDisplaysPictures)
{
    test::ServerWindows windows;
    windows.make({600, 300, 400, 300}, 0xFF0000);
    // Ours, over the red window: the picture shows red there. Another program's window above ours
    // stays, also where it overlaps ours.
    windows.make({700, 350, 100, 100}, 0x00FF00, test::WindowOptions::ownedBy(::getpid()));
    windows.make({780, 430, 60, 60}, 0x0000FF, test::WindowOptions::ownedBy(1));

    Recording recording(displaySource());
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(0.5);
    recording.stopCleanly();

    int frames = 0;
    forEachFrame(recording.movie, [&](const VideoFrame& frame) {
        ++frames;
        expectColours(frame.image, {{740, 390, 0xFF0000}, {790, 440, 0x0000FF}, {820, 470, 0x0000FF}});
    });
    EXPECT_GE(frames, 1);
}

TEST(ScreenCaptureSession, APausedStretchIsLeftOutOfTheMovie)
{
    test::FrameCounterClient counter(1000, 500, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();
    Recording recording(displaySource());
    ASSERT_TRUE(recording.start().has_value());
    recording.recordFor(1.0);
    // The pause's ends, each known between two readings of the clock around the call.
    const std::int64_t pausing = monotonicNanoseconds();
    recording.clock->pause();
    const std::int64_t paused = monotonicNanoseconds();
    recording.session.pauseRecording();
    std::this_thread::sleep_for(1s);
    recording.session.resumeRecording();
    const std::int64_t resuming = monotonicNanoseconds();
    recording.clock->resume();
    const std::int64_t resumed = monotonicNanoseconds();
    std::this_thread::sleep_for(1s);
    const std::int64_t stoppedAt = monotonicNanoseconds();
    recording.stopCleanly();
    const double stopping = double(monotonicNanoseconds() - stoppedAt) / 1e9;
    counter.stop();

    // What was recorded is the time from the first frame to the stop, less the pause. A pause kept in
    // the movie's time would make it a second too long.
    const std::int64_t origin = recording.origin()->nanoseconds;
    const double recorded = double(stoppedAt - origin - (resumed - pausing)) / 1e9;
    const auto movie = probeMedia(recording.movie);
    ASSERT_TRUE(movie && movie->duration);
    EXPECT_GE(movie->duration->seconds(), recorded - 0.001);
    EXPECT_LE(movie->duration->seconds(), recorded + stopping + 0.001);

    // Every frame shows the counter as it was while its picture was taken; one after the pause was
    // handed over the pause's length later than its place in the movie.
    const std::int64_t longestWait = recording.session.streamStatistics()->longestWaitNs;
    const auto centres = counter.cellCentres();
    std::optional<int> lastBefore;
    std::optional<int> firstAfter;
    int frames = 0;
    forEachFrame(recording.movie, [&](const VideoFrame& frame) {
        ++frames;
        const std::int64_t at = origin + std::int64_t(frame.time.seconds() * 1e9);
        const bool couldBeBefore = at < paused;
        const bool couldBeAfter = at >= pausing;
        const int shown = test::FrameCounterClient::read(frame.image, centres);
        const auto [low, high] = shownWhileTaken(counter, couldBeBefore ? at : at + (resuming - paused),
                                                 couldBeAfter ? at + (resumed - pausing) : at, longestWait);
        EXPECT_GE(shown, low) << "at " << frame.time.seconds();
        EXPECT_LE(shown, high) << "at " << frame.time.seconds();
        if (!couldBeAfter)
            lastBefore = shown;
        else if (!couldBeBefore && !firstAfter)
            firstAfter = shown;
    });
    EXPECT_GT(frames, 10);
    // Across the pause the counter jumps by at least the steps it made meanwhile: the last picture
    // before it was handed over before the pause began, and the first after it was asked for once
    // it had ended (one asked for during the pause may show the pause, and is left out).
    ASSERT_TRUE(lastBefore && firstAfter);
    const int stepsDuringPause = counter.plausibleValues(resuming, 0).first - counter.plausibleValues(paused, 0).second;
    EXPECT_GE(*firstAfter - *lastBefore, stepsDuringPause);
    EXPECT_GT(*firstAfter - *lastBefore, 30) << "the pause's steps show as one jump";
}

TEST(ScreenCaptureSession, CancellingDuringTheStartFailsTheStartAndLeavesNoMovie)
{
    Recording recording(displaySource());
    auto starting = recording.session.start();
    recording.cancel();
    const auto started = QCoro::waitFor(starting);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind, ScreenCaptureError::Kind::cancelled);
    EXPECT_FALSE(std::filesystem::exists(recording.movie));
    EXPECT_FALSE(recording.origin().has_value());
}

// A desktop as file managers draw it: a window typed as the desktop, at the bottom, showing the
// wallpaper with red icons on it, and an application window above.
struct Desktop {
    static constexpr std::uint32_t wallpaper = 0x2040C0;
    static constexpr std::uint32_t icon = 0xFF0000;
    static constexpr std::uint32_t application = 0xFFFF00;
    static constexpr PixelRect iconRect{200, 200, 48, 48};

    Desktop(test::ServerWindows& windows, bool publishesWallpaper)
    {
        if (publishesWallpaper)
            windows.publishWallpaper(wallpaper);
        const auto desktop = windows.make(firstMonitor().bounds, wallpaper, test::WindowOptions::typed("_NET_WM_WINDOW_TYPE_DESKTOP"));
        windows.make(iconRect, icon, test::WindowOptions::inside(desktop));
        windows.make({200, 300, 48, 48}, icon, test::WindowOptions::inside(desktop));
        windows.lower(desktop);
        windows.make({600, 300, 300, 200}, application);
    }
};

TEST(ScreenCaptureSession, DesktopIconsAreCoveredByTheWallpaperUntilTheRecordingEnds)
{
    enum class Ending { stop, cancel, failedStart };
    for (const auto ending : {Ending::stop, Ending::cancel, Ending::failedStart}) {
        SCOPED_TRACE(int(ending));
        test::ServerWindows windows;
        Desktop desktop(windows, true);
        Recording recording(displaySource(), 30, true);
        if (ending == Ending::failedStart)
            std::ofstream(recording.movie) << "someone else's file"; // the writer never replaces a file

        const auto started = recording.start();
        const auto cover = recording.session.desktopIconCoverWindow();
        ASSERT_TRUE(cover.has_value());
        EXPECT_TRUE(windows.exists(*cover));
        switch (ending) {
        case Ending::stop: {
            ASSERT_TRUE(started.has_value());
            recording.recordFor(0.5);
            recording.stopCleanly();
            int frames = 0;
            forEachFrame(recording.movie, [&](const VideoFrame& frame) {
                ++frames;
                expectColours(frame.image, {{224, 224, Desktop::wallpaper}, {224, 324, Desktop::wallpaper},
                                            {750, 400, Desktop::application}});
            });
            EXPECT_GE(frames, 1);
            break;
        }
        case Ending::cancel:
            ASSERT_TRUE(started.has_value());
            recording.recordFor(0.3);
            recording.cancel();
            EXPECT_FALSE(std::filesystem::exists(recording.movie));
            break;
        case Ending::failedStart:
            ASSERT_FALSE(started.has_value());
            EXPECT_EQ(started.error().kind, ScreenCaptureError::Kind::writerPreparationFailed);
            EXPECT_TRUE(windows.exists(*cover)); // until the coordinator cancels the failed start
            recording.cancel();
            EXPECT_TRUE(std::filesystem::exists(recording.movie));
            break;
        }
        EXPECT_FALSE(windows.exists(*cover));
        expectColours(test::grabScreen(Desktop::iconRect), {{24, 24, Desktop::icon}});
    }
}

TEST(DesktopIconCover, ShowsOneCoverUntilItIsRemoved)
{
    test::ServerWindows windows;
    windows.publishWallpaper(Desktop::wallpaper);
    auto snapshot = [] { return std::move(*X11WallpaperSnapshot::take({100, 100, 300, 200})); };
    DesktopIconCover cover;
    EXPECT_FALSE(cover.window().has_value());
    ASSERT_TRUE(cover.show(snapshot()));
    const auto shown = cover.window();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(cover.show(snapshot())); // a second picture changes nothing
    EXPECT_EQ(cover.window(), shown);
    expectColours(test::grabScreen({100, 100, 300, 200}), {{150, 100, Desktop::wallpaper}});
    cover.remove();
    cover.remove();
    EXPECT_FALSE(cover.window().has_value());
    EXPECT_FALSE(windows.exists(*shown));
}

TEST(ScreenCaptureSession, WithoutAPublishedWallpaperTheIconsStayVisible)
{
    test::ServerWindows windows;
    Desktop desktop(windows, false);
    Recording recording(displaySource(), 30, true);
    ASSERT_TRUE(recording.start().has_value());
    EXPECT_FALSE(recording.session.desktopIconCoverWindow().has_value());
    recording.recordFor(0.3);
    recording.stopCleanly();
    expectColours(lastFrame(recording.movie), {{224, 224, Desktop::icon}});
}

// Sound as a system-audio source delivers it: a tone in 10 ms chunks stamped with the monotonic
// clock, from its own thread. It hands over half a second of sound from before its start at once, as
// a source with a buffer does.
class ToneStream final : public SystemAudioStream {
public:
    enum class Behaviour { plays, findsNoApplication, breaksOff };
    explicit ToneStream(Behaviour behaviour) : m_behaviour(behaviour) {}
    ~ToneStream() override { halt(); }

    QCoro::Task<std::expected<void, SystemAudioStreamError>> start(SystemAudioSelection selection, SampleHandler onSample,
                                                                   StopHandler onStop) override
    {
        startedWith = selection;
        if (m_behaviour == Behaviour::findsNoApplication)
            co_return std::unexpected(SystemAudioStreamError{SystemAudioStreamError::Kind::sourceNoLongerAvailable, {}});
        m_thread = std::jthread([this, onSample, onStop](std::stop_token stop) {
            constexpr int chunkFrames = sampleRate / 100;
            const std::int64_t begin = monotonicNanoseconds() - 500'000'000;
            for (std::int64_t chunk = 0; !stop.stop_requested(); ++chunk) {
                const std::int64_t due = begin + chunk * 10'000'000;
                while (monotonicNanoseconds() < due && !stop.stop_requested())
                    std::this_thread::sleep_for(1ms);
                if (m_behaviour == Behaviour::breaksOff && chunk == 80) {
                    onStop(SystemAudioStreamError{SystemAudioStreamError::Kind::interrupted, "the sound server went away"});
                    return;
                }
                MediaTrackWriterAudioChunk sound{channelCount, sampleRate, std::vector<float>(chunkFrames * channelCount)};
                for (int i = 0; i < chunkFrames; ++i)
                    sound.interleaved[std::size_t(i * 2)] = sound.interleaved[std::size_t(i * 2 + 1)] =
                        0.25f * float(std::sin(2 * 3.14159265 * 440 * double(chunk * chunkFrames + i) / sampleRate));
                onSample(MediaTrackWriterSample{due, due, true, std::make_shared<const MediaTrackWriterPayload>(std::move(sound))});
            }
        });
        co_return std::expected<void, SystemAudioStreamError>{};
    }

    QCoro::Task<> stop() override
    {
        halt();
        co_return;
    }

    SystemAudioSelection startedWith;

private:
    void halt()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }

    Behaviour m_behaviour;
    std::jthread m_thread;
};

TEST(ScreenCaptureSession, SystemAudioIsWrittenBesideTheMovieFromItsFirstFrameOrLeftOut)
{
    using Behaviour = ToneStream::Behaviour;
    struct Case {
        const char* name;
        std::optional<Behaviour> source; // none: the desktop offers no system audio
        bool recordsAudio;
        std::size_t unexpectedStops;
    };
    for (const auto& c : {Case{"plays", Behaviour::plays, true, 0}, Case{"no application", Behaviour::findsNoApplication, false, 0},
                          Case{"no source", std::nullopt, false, 0}, Case{"breaks off", Behaviour::breaksOff, true, 1}}) {
        SCOPED_TRACE(c.name);
        ScreenCaptureEnvironment environment;
        ToneStream* tone = nullptr;
        if (c.source) {
            auto stream = std::make_unique<ToneStream>(*c.source);
            tone = stream.get();
            environment.systemAudio = std::move(stream);
        }
        Recording recording(CaptureConfiguration{displaySource(), 30, SystemAudioAllApplications{}, false},
                            std::move(environment));
        ASSERT_TRUE(recording.start().has_value());
        EXPECT_EQ(recording.session.isRecordingSystemAudio(), c.recordsAudio);
        if (tone) {
            EXPECT_EQ(tone->startedWith, SystemAudioSelection{SystemAudioAllApplications{}});
        }
        recording.recordFor(1.2);
        const double stoppedAt = double(monotonicNanoseconds() - recording.origin()->nanoseconds) / 1e9;
        recording.stopCleanly();
        const double stopReturnedAt = double(monotonicNanoseconds() - recording.origin()->nanoseconds) / 1e9;
        EXPECT_EQ(recording.stops().size(), c.unexpectedStops);

        const auto audioFile = recording.movie.parent_path() / "system-audio.m4a";
        ASSERT_EQ(std::filesystem::exists(audioFile), c.recordsAudio);
        if (!c.recordsAudio)
            continue;
        const auto audio = probeMedia(audioFile);
        const auto video = probeMedia(recording.movie);
        ASSERT_TRUE(audio.has_value() && video.has_value());
        ASSERT_EQ(audio->audioTracks.size(), 1u);
        EXPECT_EQ(audio->audioTracks[0].channelCount, 2);
        EXPECT_EQ(audio->audioTracks[0].sampleRate, 48000);
        ASSERT_TRUE(audio->duration && video->duration);
        // The movie lasts from its first frame until the stop; the sound starts with it (the half
        // second before left out) and ends with it, within a frame, or where it broke off (0.3 s in).
        EXPECT_GE(video->duration->seconds(), stoppedAt - 0.001);
        EXPECT_LE(video->duration->seconds(), stopReturnedAt + 0.001);
        if (c.unexpectedStops == 0)
            EXPECT_NEAR(audio->duration->seconds(), video->duration->seconds(), 1.0 / 30);
        else
            EXPECT_NEAR(audio->duration->seconds(), 0.3, 0.12);
    }
}

} // namespace
} // namespace pal
