// Recordings on a Wayland desktop through the application's own start path: the recording
// coordinator with the engines the application picks on Wayland (the desktop's screen-cast portal
// and PipeWire), on a private headless mutter whose share dialog is answered by clicking it.
#include "wayland/TestDesktop.h"

#include "capture/engines/PortalScreenStreamSource.h"
#include "capture/sources/CaptureSourceProvider.h"
#include "platform/capture/ApplicationScreens.h"
#include "platform/capture/PipeWireScreenStream.h"
#include "platform/capture/ScreenStream.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/MediaTrackWriterPayload.h"
#include "platform/media/VideoFrameReader.h"
#include "platform/system/Paths.h"
#include "project/EventJournal.h"
#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingFinalizationWorker.h"
#include "recording/RecordingRecoveryService.h"
#include "support/EventLoopWait.h"
#include "support/LogLines.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::runEventsFor;
using testing::waitFor;

// Keeps what it was handed and finalizes it.
class KeepingFinalizer final : public RecordingFinalizing {
public:
    std::optional<RecordingFinalizationSnapshot> snapshot;

    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot s, std::stop_token stop) override
    {
        snapshot = s;
        auto outcome = co_await m_worker.finalize(std::move(s), stop);
        co_return outcome;
    }

private:
    RecordingFinalizationWorker m_worker;
};

// A window over the whole monitor: a colour that changes at every repaint, sixty a second, or a
// still picture painted by the caller.
class TestWindow : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    explicit TestWindow(Painter painter = {}) : m_painter(std::move(painter))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (!m_painter) {
            connect(&m_ticks, &QTimer::timeout, this, qOverload<>(&QWidget::update));
            m_ticks.start(16);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_painter) {
            m_painter(painter, rect());
            return;
        }
        ++m_frame;
        // Greys and greens only: nothing the share dialog's blue could be mistaken for.
        painter.fillRect(rect(), QColor::fromHsv((m_frame * 7) % 120, 160, 120));
    }

private:
    Painter m_painter;
    QTimer m_ticks;
    int m_frame = 0;
};

// Hands on what the stream's pointer sampler reports, keeping a copy of every place it reported: what
// the desktop sent, to hold the recording against.
class WitnessingSampler final : public PointerSampler {
public:
    struct Seen {
        std::mutex lock;
        std::vector<PointerMove> moves;
        std::map<std::int64_t, std::int64_t> takenNs; // by a move's time, when the tracker took it
        SourceRect area; // the rectangle the sampler places the stream's fractions on
    };
    WitnessingSampler(std::unique_ptr<PointerSampler> sampler, std::shared_ptr<Seen> seen)
        : m_sampler(std::move(sampler)), m_seen(std::move(seen))
    {
    }
    std::optional<PointerSample> sample() override { return m_sampler->sample(); }
    void ask() override { m_sampler->ask(); }
    std::vector<std::optional<PointerSample>> answers(bool wait) override { return m_sampler->answers(wait); }
    bool reportsButtonPresses() const override { return m_sampler->reportsButtonPresses(); }
    std::vector<PointerButtonPress> takeButtonPresses() override { return m_sampler->takeButtonPresses(); }
    bool reportsMoves() const override { return m_sampler->reportsMoves(); }
    std::vector<PointerMove> takeMoves() override
    {
        auto moves = m_sampler->takeMoves();
        const std::int64_t now = monotonicNow().nanoseconds;
        const std::scoped_lock guard(m_seen->lock);
        m_seen->moves.insert(m_seen->moves.end(), moves.begin(), moves.end());
        for (const PointerMove& move : moves)
            m_seen->takenNs.emplace(move.timeNs, now);
        return moves;
    }

private:
    std::unique_ptr<PointerSampler> m_sampler;
    std::shared_ptr<Seen> m_seen;
};

struct Recorder {
    using ServicesChange = std::function<void(RecordingServices&)>;
    explicit Recorder(ServicesChange change = {}) : changeServices(std::move(change)) {}

    ServicesChange changeServices;
    QTemporaryDir dir;
    std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Videos";
    std::shared_ptr<KeepingFinalizer> finalization = std::make_shared<KeepingFinalizer>();
    RecordingCoordinator coordinator{folder,
                                     0,
                                     {},
                                     defaultCameraFactory(),
                                     [](const std::filesystem::path& path) { return availableDiskSpace(path); },
                                     RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds,
                                     RecordingCoordinator::defaultLowDiskThreshold,
                                     services()};

    RecordingServices services() const
    {
        auto services = defaultRecordingServices(finalization, std::make_shared<RecordingRecoveryService>());
        if (changeServices)
            changeServices(services);
        return services;
    }

    // What the recorder would list: the monitors, and the window the desktop asks for.
    static CaptureSourceLists sources()
    {
        const auto provider = CaptureSourceProvider::forScreenCastPortal(
            []() -> std::expected<ScreenContentSnapshot, std::string> { return applicationScreenContent(); });
        return provider.loadSources().value_or(CaptureSourceLists{});
    }

    struct Start {
        bool recording = false;
        bool dialogShown = false;
        std::optional<QPoint> lastClick; // where the dialog was answered
    };

    // Starts with the desktop's dialog answered as given.
    Start start(test::RemoteDesktop& desktop, const CaptureSource& source, test::ShareDialogAnswerer::Answer answer)
    {
        test::ShareDialogAnswerer answerer(desktop, answer);
        bool done = false;
        QCoro::connect(coordinator.startRecording(source, 60, RecordingInputOptions{}), &coordinator, [&] { done = true; });
        // A dialog nobody could answer would hold the start for ever: it is given up after a generous wait.
        if (!waitFor([&] { return done; }, 180s)) {
            ADD_FAILURE() << "the start never ended; " << (answerer.sawDialog() ? "a dialog was seen" : "no dialog was seen");
            QCoro::waitFor(coordinator.discardRecording());
            waitFor([&] { return done; }, 60s);
        }
        return {coordinator.state().is<RecordingLifecycleState::Recording>(), answerer.sawDialog(), answerer.lastClick()};
    }

    // The pointer samples kept so far, from the journal the tracker writes as it goes.
    std::vector<CursorEvent> journaledPointer() const
    {
        const auto package = coordinator.packageURL();
        if (!package)
            return {};
        return readCursorEventsJournal(*package / cursorEventsJournalFileName).value_or(std::vector<CursorEvent>{});
    }

    bool recordFor(double seconds)
    {
        return waitFor([&] { return coordinator.elapsedTime() >= seconds; }, 60s);
    }

    std::filesystem::path stop()
    {
        const auto package = coordinator.packageURL().value_or(std::filesystem::path());
        QCoro::waitFor(coordinator.stopRecording());
        return package;
    }

    std::vector<std::filesystem::path> packages() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            found.push_back(entry.path());
        return found;
    }
};

// Every frame of a movie, with its time in seconds.
std::vector<std::pair<double, QImage>> framesOf(const std::filesystem::path& movie, int limit = 100000)
{
    std::vector<std::pair<double, QImage>> frames;
    auto reader = VideoFrameReader::open(movie);
    if (!reader)
        return frames;
    while (int(frames.size()) < limit) {
        auto next = reader->readNext();
        if (!next || !*next)
            break;
        frames.emplace_back((*next)->time.seconds(), (*next)->image);
    }
    return frames;
}

int luma(QRgb pixel)
{
    return (qRed(pixel) * 54 + qGreen(pixel) * 183 + qBlue(pixel) * 19) / 256;
}

bool isNear(QRgb pixel, QColor expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

TEST(PortalRecording, ADisplayRecordingHasTheMonitorsSizeFramesAndPointerAndTheNextOneAsksNoMore)
{
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    TestWindow window;
    window.showFullScreen();
    Recorder recorder;
    const auto sources = Recorder::sources();
    ASSERT_EQ(sources.displays.size(), 1u);
    const DisplaySource display = sources.displays.front();
    EXPECT_EQ(display.width, 1920);
    EXPECT_EQ(display.height, 1080);

    const auto first = recorder.start(desktop, CaptureSource{display}, test::ShareDialogAnswerer::Answer::share);
    ASSERT_TRUE(first.recording) << recorder.coordinator.state().description();
    EXPECT_TRUE(first.dialogShown) << "the first recording asks the user";
    ASSERT_TRUE(recorder.recordFor(0.2)) << "no first frame";

    // The pointer goes round the screen; the desktop reports each place with the pictures, and the
    // next move waits until the recording has the place.
    const auto near = [](const CursorEvent& event, QPoint point) {
        return std::abs(event.x * 1920 - point.x()) <= 1.0 && std::abs(event.y * 1080 - point.y()) <= 1.0;
    };
    const std::vector<QPoint> path{{200, 150}, {1700, 150}, {1700, 900}, {961, 541}, {200, 900}, {37, 1001}};
    for (const QPoint& point : path) {
        desktop.movePointer(point.x(), point.y());
        EXPECT_TRUE(waitFor([&] { return std::ranges::any_of(recorder.journaledPointer(), [&](const CursorEvent& e) { return near(e, point); }); },
                            60s))
            << "no sample at " << point.x() << "," << point.y();
    }
    ASSERT_TRUE(recorder.recordFor(5.0));
    const auto package = recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>()) << recorder.coordinator.state().description();

    const auto info = probeMedia(package / "screen.mov");
    ASSERT_TRUE(info && !info->videoTracks.empty());
    EXPECT_EQ(info->videoTracks.front().width, 1920);
    EXPECT_EQ(info->videoTracks.front().height, 1080);
    // Frames throughout, however slowly a busy desktop draws: a still screen repeats its picture.
    const auto frames = framesOf(package / "screen.mov");
    EXPECT_GE(frames.size(), 5u);
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_GT(frames[i].first, frames[i - 1].first) << "frame " << i;
    ASSERT_FALSE(frames.empty());
    EXPECT_GT(frames.back().first, 4.5);

    // Every sample is at a place the pointer was put, or where the dialog was answered before.
    ASSERT_TRUE(recorder.finalization->snapshot);
    const auto& events = recorder.finalization->snapshot->cursorEvents;
    ASSERT_FALSE(events.empty());
    for (const QPoint& point : path)
        EXPECT_TRUE(std::ranges::any_of(events, [&](const CursorEvent& e) { return near(e, point); }))
            << "no sample at " << point.x() << "," << point.y();
    EXPECT_TRUE(near(events.back(), path.back())) << events.back().x * 1920 << "," << events.back().y * 1080;
    std::vector<QPoint> places = path;
    if (first.lastClick)
        places.push_back(*first.lastClick);
    for (const CursorEvent& e : events)
        ASSERT_TRUE(std::ranges::any_of(places, [&](QPoint point) { return near(e, point); }))
            << "a sample at " << e.x * 1920 << "," << e.y * 1080 << " (" << e.timestamp << " s)";

    // The second recording of the same display shares it again without a dialog.
    recorder.coordinator.resetAfterCompletion();
    const auto second = recorder.start(desktop, CaptureSource{display}, test::ShareDialogAnswerer::Answer::share);
    ASSERT_TRUE(second.recording) << recorder.coordinator.state().description();
    EXPECT_FALSE(second.dialogShown) << "the remembered choice is shared without asking";
    // Long enough for pictures at a second apart even from a still or slow desktop: a movie needs two.
    ASSERT_TRUE(recorder.recordFor(2.5));
    const auto secondPackage = recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>()) << recorder.coordinator.state().description();
    EXPECT_NE(secondPackage, package);
    EXPECT_EQ(recorder.packages().size(), 2u);
}

// The pointer moved along a path over a still screen, so that the desktop sends most places without
// a new picture. The recording is held against what the desktop sent, as the stream reported it:
// every place, in order, at the time of the buffer that brought it (or at the event before it, when
// the buffer came after a later one was recorded), with only ticks holding the last place between
// them. Of the desktop it asserts only what load can't change: it never shows a place before the
// move was asked for, nor places out of the path's order. How many places it sent, and how late, the
// test prints.
TEST(PortalRecording, ThePointersPlacesAreRecordedAtTheTimesTheDesktopShowedThem)
{
    TestWindow window([](QPainter& painter, const QRect& all) { painter.fillRect(all, QColor(60, 120, 60)); });
    window.showFullScreen();
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    const auto seen = std::make_shared<WitnessingSampler::Seen>();
    Recorder recorder([seen](RecordingServices& services) {
        services.pointerArea = [seen, area = services.pointerArea](const CaptureSource& source) {
            const auto rect = area(source);
            const std::scoped_lock guard(seen->lock);
            seen->area = rect.value_or(SourceRect{});
            return rect;
        };
        services.pointerSampler = [seen, sampler = services.pointerSampler](const CaptureSource& source) -> std::unique_ptr<PointerSampler> {
            return std::make_unique<WitnessingSampler>(sampler(source), seen);
        };
    });
    // A place on the monitor as the sampler reports it.
    const auto reportedAs = [seen](QPoint point) {
        const std::scoped_lock guard(seen->lock);
        const SourceRect& area = seen->area;
        return PointerSample{area.x + point.x() / 1920.0 * area.width, area.y + point.y() / 1080.0 * area.height, false, {}};
    };
    testing::LogLines log;
    const auto sources = Recorder::sources();
    ASSERT_EQ(sources.displays.size(), 1u);
    const auto started = recorder.start(desktop, CaptureSource{sources.displays.front()}, test::ShareDialogAnswerer::Answer::share);
    ASSERT_TRUE(started.recording) << recorder.coordinator.state().description();
    ASSERT_TRUE(recorder.recordFor(0.5)) << "no first frame";

    struct Place {
        QPoint point;
        std::int64_t askedNs = 0; // just before the move was asked for
    };
    std::vector<Place> path;
    for (int i = 0; i < 40; ++i) {
        // Along a zigzag, a place three frames of the monitor after the last.
        path.push_back({QPoint(100 + i * 42, i % 2 == 0 ? 200 + i * 15 : 800 - i * 10), monotonicNow().nanoseconds});
        desktop.movePointer(path.back().point.x(), path.back().point.y());
        testing::runEventsFor(50ms);
    }
    // The last place reaches the recording, however late the desktop sends it.
    const auto reported = [&](QPoint point) {
        const PointerSample place = reportedAs(point);
        const std::scoped_lock guard(seen->lock);
        return std::ranges::any_of(seen->moves, [&](const PointerMove& m) {
            return std::abs(m.at.x - place.x) < 1e-6 && std::abs(m.at.y - place.y) < 1e-6;
        });
    };
    EXPECT_TRUE(waitFor([&] { return reported(path.back().point); }, 60s)) << "the desktop never sent the last place";
    ASSERT_TRUE(recorder.recordFor(recorder.coordinator.elapsedTime() + 0.3));
    recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>()) << recorder.coordinator.state().description();
    ASSERT_TRUE(recorder.finalization->snapshot);
    const auto& events = recorder.finalization->snapshot->cursorEvents;
    ASSERT_TRUE(std::ranges::is_sorted(events, {}, &CursorEvent::timestamp));

    // What the desktop sent from the first place of the path on.
    std::vector<PointerMove> sent;
    {
        const std::scoped_lock guard(seen->lock);
        for (const PointerMove& move : seen->moves)
            if (move.timeNs >= path.front().askedNs)
                sent.push_back(move);
    }
    // The stream reports fractions of the picture: a place comes back within rounding.
    const auto same = [](const PointerSample& a, const PointerSample& b) { return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6; };
    const auto onPath = [&](const PointerSample& p) {
        return std::ranges::find_if(path, [&](const Place& place) { return same(p, reportedAs(place.point)); });
    };

    // The desktop: places of the path only, in its order, none before it was asked for. Buffers made
    // before it took the first move still bring the place before the path; a place sent again (with
    // a picture) is the pointer resting.
    std::vector<PointerMove> places;
    for (const PointerMove& move : sent) {
        const auto place = onPath(move.at);
        if (place == path.end()) {
            ASSERT_TRUE(places.empty()) << "the desktop sent " << move.at.x << "," << move.at.y << " off the path";
            continue;
        }
        if (!places.empty() && same(places.back().at, move.at))
            continue;
        ASSERT_TRUE(places.empty() || onPath(places.back().at) < place) << "the desktop sent " << move.at.x << "," << move.at.y
                                                                        << " out of the path's order";
        EXPECT_GE(move.timeNs, place->askedNs) << "shown before it was asked for: " << move.at.x << "," << move.at.y;
        places.push_back(move);
    }
    ASSERT_FALSE(places.empty()) << "the desktop sent no place of the path";

    // The recording from the first place on: each place sent, in order, between them only ticks at
    // the last place.
    const SourceRect area = seen->area;
    const auto at = [&](const CursorEvent& e, const PointerSample& p) {
        return std::abs(area.x + e.x * area.width - p.x) < 1e-6 && std::abs(area.y + e.y * area.height - p.y) < 1e-6;
    };
    std::vector<std::size_t> matched;
    std::size_t index = 0;
    for (const PointerMove& move : places) {
        while (index < events.size() && !at(events[index], move.at)) {
            ASSERT_TRUE(matched.empty() || at(events[index], places[matched.size() - 1].at))
                << "an event at " << events[index].x * 1920 << "," << events[index].y * 1080 << " (" << events[index].timestamp
                << " s) where nothing was sent";
            ++index;
        }
        ASSERT_LT(index, events.size()) << "the place " << move.at.x << "," << move.at.y << " is missing from the recording";
        matched.push_back(index++);
    }
    for (; index < events.size(); ++index)
        ASSERT_TRUE(at(events[index], places.back().at)) << "an event after the last place at " << events[index].x * 1920 << ","
                                                         << events[index].y * 1080;

    // Each at its buffer's time on the recording's timeline: the same offset from the host clock for
    // all (the smallest, should a buffer timed before the one ahead of it be placed at that one's
    // time). Before it, the last place holds at most one tick interval apart, and never up to its time.
    constexpr double tick = 1.0 / 60;
    double offset = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < places.size(); ++i)
        offset = std::min(offset, events[matched[i]].timestamp - HostTime{places[i].timeNs}.seconds());
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "place " << i << " of those sent");
        const double own = HostTime{places[i].timeNs}.seconds() + offset;
        const double expected = i > 0 ? std::max(own, events[matched[i - 1]].timestamp) : own;
        EXPECT_NEAR(events[matched[i]].timestamp, expected, 1e-6);
        if (i == 0)
            continue;
        for (std::size_t e = matched[i - 1] + 1; e <= matched[i]; ++e)
            EXPECT_LE(events[e].timestamp - events[e - 1].timestamp, tick + 1e-6) << "a hole in the rest before it";
        for (std::size_t e = matched[i - 1] + 1; e < matched[i]; ++e)
            EXPECT_LT(events[e].timestamp, own) << "the last place held past the time the desktop showed this one";
    }

    // What the desktop sent, for the log: how far apart, and how long after its time each reached the tracker.
    const auto range = [](std::vector<double> values) {
        std::ranges::sort(values);
        return values.empty() ? std::string("-")
                              : QString::asprintf("%.1f..%.1f ms (median %.1f)", values.front(), values.back(), values[values.size() / 2])
                                    .toStdString();
    };
    std::vector<double> spacing;
    std::vector<double> lateness;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (i > 0)
            spacing.push_back(double(sent[i].timeNs - sent[i - 1].timeNs) / 1e6);
        lateness.push_back(double(seen->takenNs.at(sent[i].timeNs) - sent[i].timeNs) / 1e6);
    }
    const QStringList lines = log.lines();
    const auto streamLine = std::ranges::find_if(lines, [](const QString& line) { return line.startsWith("Screen stream:"); });
    std::printf("the desktop sent %zu buffers with the pointer, with %zu of the path's %zu places; %s apart; taken %s after "
                "their time\n%s\n",
                sent.size(), places.size(), path.size(), range(spacing).c_str(), range(lateness).c_str(),
                streamLine != lines.end() ? qPrintable(*streamLine) : "");
}

TEST(PortalRecording, AnAreaIsCutExactlyFromItsMonitor)
{
    // White around the area; inside, a two-pixel black frame around grey with a red block, so a
    // rectangle one pixel off shows white or grey where black belongs.
    const QRect area(400, 300, 640, 360);
    const QRect block(100, 60, 40, 40);
    TestWindow window([&](QPainter& painter, const QRect& all) {
        painter.fillRect(all, Qt::white);
        painter.fillRect(area, Qt::black);
        painter.fillRect(area.adjusted(2, 2, -2, -2), QColor(128, 128, 128));
        painter.fillRect(block.translated(area.topLeft()), QColor(200, 30, 30));
    });
    window.showFullScreen();
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    ASSERT_TRUE(waitFor([&] {
        const auto screen = desktop.screenshot();
        return screen && isNear(screen->pixel(area.x() + 1, area.y() + 1), Qt::black) && isNear(screen->pixel(10, 10), Qt::white);
    }, 60s)) << "the pattern never showed";

    Recorder recorder;
    const auto sources = Recorder::sources();
    ASSERT_FALSE(sources.displays.empty());
    const AreaSource selected{sources.displays.front().id, SourceRect{400, 300, 640, 360}, "640 × 360 on the monitor"};
    ASSERT_TRUE(recorder.start(desktop, CaptureSource{selected}, test::ShareDialogAnswerer::Answer::share).recording)
        << recorder.coordinator.state().description();
    ASSERT_TRUE(recorder.recordFor(2.5));
    const auto package = recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>()) << recorder.coordinator.state().description();

    const auto frames = framesOf(package / "screen.mov", 5);
    ASSERT_FALSE(frames.empty());
    const QImage& picture = frames.back().second;
    ASSERT_EQ(picture.size(), QSize(640, 360));
    const auto dark = [&](int x, int y) { return luma(picture.pixel(x, y)) < 70; };
    const auto grey = [&](int x, int y) { return std::abs(luma(picture.pixel(x, y)) - 128) < 35; };
    for (const int x : {20, 320, 620}) {
        EXPECT_TRUE(dark(x, 0) && dark(x, 1)) << "top frame at x " << x;
        EXPECT_TRUE(grey(x, 2) && grey(x, 3)) << "inside the top frame at x " << x;
        EXPECT_TRUE(dark(x, 359) && dark(x, 358)) << "bottom frame at x " << x;
        EXPECT_TRUE(grey(x, 357) && grey(x, 356)) << "inside the bottom frame at x " << x;
    }
    for (const int y : {20, 180, 340}) {
        EXPECT_TRUE(dark(0, y) && dark(1, y)) << "left frame at y " << y;
        EXPECT_TRUE(grey(2, y) && grey(3, y)) << "inside the left frame at y " << y;
        EXPECT_TRUE(dark(639, y) && dark(638, y)) << "right frame at y " << y;
        EXPECT_TRUE(grey(637, y) && grey(636, y)) << "inside the right frame at y " << y;
    }
    EXPECT_TRUE(isNear(picture.pixel(block.center()), QColor(200, 30, 30))) << "the block where it was drawn";
    EXPECT_TRUE(grey(block.left() - 3, block.center().y()) && grey(block.right() + 3, block.center().y()));
}

// The window the user picks in the portal's dialog comes as a stream of that window. Mutter alone
// lists no windows in the dialog (the list comes from the full GNOME Shell), so the stream here is
// mutter's own of the focused window, the same kind of stream, opened as the portal's would be.
// Hands the stream's pictures on, and tells whether one has reached the recording with a dark
// bar across the top middle (the window wider than the picture, fitted in).
class BarWatchingStream final : public ScreenStream {
public:
    BarWatchingStream(std::unique_ptr<ScreenStream> stream, std::shared_ptr<std::atomic<bool>> sawBar)
        : m_stream(std::move(stream)), m_sawBar(std::move(sawBar))
    {
    }
    std::expected<void, ScreenStreamError> start(FrameHandler onFrame, StopHandler onStop) override
    {
        return m_stream->start(
            [onFrame = std::move(onFrame), sawBar = m_sawBar, handedOn = m_handedOn](ScreenStreamFrame frame) {
                ++*handedOn;
                if (const auto* yuv = frame.picture ? std::get_if<MediaTrackWriterYuvFrame>(frame.picture.get()) : nullptr;
                    yuv && yuv->isWellFormed() && yuv->planes[std::size_t(2 * yuv->lumaStride + yuv->width / 2)] < 40)
                    *sawBar = true;
                onFrame(std::move(frame));
            },
            std::move(onStop));
    }
    void stop() override { m_stream->stop(); }
    ScreenStreamStatistics statistics() const override { return m_stream->statistics(); }

    // For a failure's message: what the desktop sent, and what went on to the recording.
    std::string account() const
    {
        const auto* pictures = dynamic_cast<const PipeWireScreenStream*>(m_stream.get());
        return "the desktop sent " + (pictures ? std::to_string(pictures->picturesReceived()) : std::string("?"))
               + " pictures of the window, " + std::to_string(m_handedOn->load()) + " went on to the recording";
    }

private:
    std::unique_ptr<ScreenStream> m_stream;
    std::shared_ptr<std::atomic<bool>> m_sawBar;
    std::shared_ptr<std::atomic<int>> m_handedOn = std::make_shared<std::atomic<int>>(0);
};

class FocusedWindowSource final : public ScreenStreamSource {
public:
    explicit FocusedWindowSource(test::RemoteDesktop& desktop, std::shared_ptr<std::atomic<bool>> sawBar = {})
        : m_desktop(desktop), m_sawBar(std::move(sawBar))
    {
    }

    QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>> open(const CaptureConfiguration& configuration) override
    {
        const auto stream = m_desktop.recordFocusedWindow();
        if (!stream)
            co_return std::unexpected(ScreenCaptureError{ScreenCaptureError::Kind::streamFailedToStart, "no window stream"});
        PipeWireScreenStreamConfiguration pictures;
        pictures.pipeWireFd = stream->pipeWireFd;
        pictures.nodeID = stream->nodeID;
        pictures.frameRate = int(configuration.frameRate);
        auto opening = openSharedPictures(configuration.source, ScreenCastStreamInfo{stream->nodeID, 2u, {}, {}, {}, {}},
                                          std::nullopt, pictures);
        auto opened = co_await opening;
        if (opened && m_sawBar) {
            auto watching = std::make_unique<BarWatchingStream>(std::move(opened->stream), m_sawBar);
            m_watching = watching.get();
            opened->stream = std::move(watching);
        }
        co_return opened;
    }
    void cancelPending() override {}

    // Valid while the recording holds its stream.
    std::string account() const { return m_watching ? m_watching->account() : "the window stream didn't open"; }

private:
    const BarWatchingStream* m_watching = nullptr;
    test::RemoteDesktop& m_desktop;
    std::shared_ptr<std::atomic<bool>> m_sawBar;
};

TEST(PortalRecording, AWindowRecordingFollowsItsWindowWhenCoveredAndResized)
{
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    const QColor chosenColour(40, 170, 60);
    TestWindow chosen([&](QPainter& painter, const QRect& all) { painter.fillRect(all, chosenColour); });
    chosen.setWindowTitle(QStringLiteral("Chosen"));
    chosen.resize(640, 480);
    chosen.show();
    const auto shows = [](const QImage& screen, QColor colour) {
        for (int y = 8; y < screen.height(); y += 16)
            for (int x = 8; x < screen.width(); x += 16)
                if (isNear(screen.pixel(x, y), colour, 8))
                    return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] {
        const auto screen = desktop.screenshot();
        return screen && shows(*screen, chosenColour);
    }, 60s)) << "the window never showed";
    ASSERT_TRUE(waitFor([&] { return chosen.isActiveWindow(); }, 60s)) << "the window never got the focus";

    // The recorder lists one window entry on Wayland: the window the desktop asks for.
    const auto sources = Recorder::sources();
    ASSERT_EQ(sources.windows.size(), 1u);
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Videos";
    const auto finalization = std::make_shared<KeepingFinalizer>();
    auto services = portalRecordingServices(finalization, std::make_shared<RecordingRecoveryService>(),
                                            folder.parent_path() / "settings.json");
    const auto sawBar = std::make_shared<std::atomic<bool>>(false);
    const auto source = std::make_shared<FocusedWindowSource>(desktop, sawBar);
    services.screenSession = [source](const CaptureConfiguration& configuration, const std::filesystem::path& movie,
                                      std::shared_ptr<CaptureTimelineClock> clock) {
        ScreenCaptureEnvironment environment;
        environment.streamSource = source;
        return makeScreenRecordingSession(configuration, movie, std::move(clock), std::move(environment));
    };
    RecordingCoordinator coordinator(folder, 0, {}, defaultCameraFactory(),
                                     [](const std::filesystem::path& path) { return availableDiskSpace(path); },
                                     RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds,
                                     RecordingCoordinator::defaultLowDiskThreshold, std::move(services));
    QCoro::waitFor(coordinator.startRecording(CaptureSource{sources.windows.front()}, 60, RecordingInputOptions{}));
    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Recording>()) << coordinator.state().description();
    // Mutter sends a still window's picture once, when its stream starts, and the recording's clock
    // starts with the first picture. Should that one picture go astray, the window redraws itself
    // (the same colour), as windows on a desktop do, and the log keeps what the stream had by then.
    if (!waitFor([&] { return coordinator.elapsedTime() > 0; }, 10s)) {
        std::fprintf(stderr, "No picture began the recording in 10 s (%s); the window redraws itself\n",
                     source->account().c_str());
        ASSERT_TRUE(waitFor([&] {
            chosen.update();
            runEventsFor(250ms);
            return coordinator.elapsedTime() > 0;
        }, 60s)) << source->account();
    }
    ASSERT_TRUE(waitFor([&] { return coordinator.elapsedTime() >= 0.5; }, 60s)) << source->account();

    // The window changes shape, then another window covers the whole screen. A covered window isn't
    // drawn any more, so the cover waits until the new shape is on the screen: on a busy machine the
    // window took longer to draw itself at its new size than the recording took to get there.
    *sawBar = false;
    chosen.resize(900, 300);
    const auto widestRun = [&](const QImage& screen) {
        int widest = 0;
        for (int y = 8; y < screen.height(); y += 16) {
            int run = 0;
            for (int x = 0; x < screen.width(); ++x) {
                run = isNear(screen.pixel(x, y), chosenColour, 8) ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        return widest;
    };
    ASSERT_TRUE(waitFor([&] {
        const auto screen = desktop.screenshot();
        return screen && widestRun(*screen) > 800;
    }, 60s)) << "the window never showed at its new size";
    // Nor is the screen the recording: under load the window stream handed its first picture at the
    // new size over after the cover had hidden the window, and the last picture still showed the old
    // shape. The cover waits for a picture of the new shape to reach the recording.
    ASSERT_TRUE(waitFor([&] { return sawBar->load(); }, 60s)) << "no picture of the new shape reached the recording";
    ASSERT_TRUE(waitFor([&] { return coordinator.elapsedTime() >= 1.5; }, 60s));
    TestWindow cover([](QPainter& painter, const QRect& all) { painter.fillRect(all, QColor(200, 40, 40)); });
    cover.showFullScreen();
    ASSERT_TRUE(waitFor([&] {
        const auto screen = desktop.screenshot();
        return screen && !shows(*screen, chosenColour);
    }, 60s)) << "the cover never hid the window";
    const double covered = coordinator.elapsedTime();
    ASSERT_TRUE(waitFor([&] { return coordinator.elapsedTime() >= covered + 2.5; }, 60s));
    const auto package = *coordinator.packageURL();
    QCoro::waitFor(coordinator.stopRecording());
    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Finished>()) << coordinator.state().description();

    // Every frame shows the window in the middle, at the size the movie started with.
    const auto frames = framesOf(package / "screen.mov");
    ASSERT_FALSE(frames.empty());
    const QSize size = frames.front().second.size();
    int afterCover = 0;
    for (const auto& [time, picture] : frames) {
        EXPECT_EQ(picture.size(), size) << "at " << time << " s";
        const QPoint middle(picture.width() / 2, picture.height() / 2);
        EXPECT_TRUE(isNear(picture.pixel(middle), chosenColour)) << "at " << time << " s";
        afterCover += time > covered + 0.2;
    }
    EXPECT_GT(afterCover, 0) << "frames while the window was covered";
    // Wider than it started: fitted in with bars above and below. Not necessarily in the last frame:
    // on a busy machine the window sometimes went back to its first size as the cover came up, and the
    // recording rightly showed that.
    const auto fittedWithBars = [](const QImage& picture) {
        return luma(picture.pixel(picture.width() / 2, 2)) < 30 && luma(picture.pixel(picture.width() / 2, picture.height() - 3)) < 30;
    };
    EXPECT_TRUE(std::ranges::any_of(frames, [&](const auto& frame) { return fittedWithBars(frame.second); }))
        << "a bar above and below the widened window";
}

TEST(PortalRecording, ARefusedDialogLeavesTheRecorderReadyWithItsMessageAndNothingInTheFolder)
{
    test::RemoteDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << desktop.error().toStdString();
    TestWindow window;
    window.showFullScreen();
    Recorder recorder;
    const auto sources = Recorder::sources();
    ASSERT_FALSE(sources.displays.empty());
    const CaptureSource display{sources.displays.front()};

    EXPECT_FALSE(recorder.start(desktop, display, test::ShareDialogAnswerer::Answer::cancel).recording);
    const auto* failed = recorder.coordinator.state().as<RecordingLifecycleState::Failed>();
    ASSERT_TRUE(failed) << recorder.coordinator.state().description();
    EXPECT_EQ(failed->message, RecordingCoordinator::screenRecordingNotAllowedMessage);
    EXPECT_TRUE(recorder.packages().empty()) << "the package of the refused recording is gone";

    // Ready for the next try, which the user allows.
    recorder.coordinator.resetAfterCompletion();
    EXPECT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Idle>());
    ASSERT_TRUE(recorder.start(desktop, display, test::ShareDialogAnswerer::Answer::share).recording)
        << recorder.coordinator.state().description();
    ASSERT_TRUE(recorder.recordFor(2.5));
    recorder.stop();
    EXPECT_EQ(recorder.packages().size(), 1u);
}

TEST(PortalRecording, WithoutTheDesktopsPortalTheRecorderSaysWhatToInstallAndKeepsNothing)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Videos";
    auto services = portalRecordingServices(std::make_shared<KeepingFinalizer>(), std::make_shared<RecordingRecoveryService>(),
                                            folder.parent_path() / "settings.json");
    services.screenSession = [](const CaptureConfiguration& configuration, const std::filesystem::path& movie,
                                std::shared_ptr<CaptureTimelineClock> clock) {
        ScreenCaptureEnvironment environment;
        // A bus name no portal answers to, as on a desktop without one.
        environment.streamSource = std::make_shared<PortalScreenStreamSource>(nullptr, applicationScreens, nullptr, true,
                                                                              "org.freedesktop.portal.NotInstalled");
        return makeScreenRecordingSession(configuration, movie, std::move(clock), std::move(environment));
    };
    RecordingCoordinator coordinator(folder, 0, {}, defaultCameraFactory(),
                                     [](const std::filesystem::path& path) { return availableDiskSpace(path); },
                                     RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds,
                                     RecordingCoordinator::defaultLowDiskThreshold, std::move(services));
    const auto sources = Recorder::sources();
    ASSERT_FALSE(sources.displays.empty());
    QCoro::waitFor(coordinator.startRecording(CaptureSource{sources.displays.front()}, 60, RecordingInputOptions{}));
    const auto* failed = coordinator.state().as<RecordingLifecycleState::Failed>();
    ASSERT_TRUE(failed) << coordinator.state().description();
    EXPECT_EQ(failed->message, screenCastPortalMissingExplanation);
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(folder, error) || !std::filesystem::exists(folder));
}

} // namespace
} // namespace pal
