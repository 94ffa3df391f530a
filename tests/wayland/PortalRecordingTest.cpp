// Recordings on a Wayland desktop through the application's own start path: the recording
// coordinator with the engines the application picks on Wayland (the desktop's screen-cast portal
// and PipeWire), on a private headless mutter whose share dialog is answered by clicking it.
#include "wayland/TestDesktop.h"

#include "capture/engines/PortalScreenStreamSource.h"
#include "capture/sources/CaptureSourceProvider.h"
#include "platform/capture/ApplicationScreens.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"
#include "platform/system/Paths.h"
#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingFinalizationWorker.h"
#include "recording/RecordingRecoveryService.h"
#include "support/EventLoopWait.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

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

struct Recorder {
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
                                     defaultRecordingServices(finalization, std::make_shared<RecordingRecoveryService>())};

    // What the recorder would list: the monitors, and the window the desktop asks for.
    static CaptureSourceLists sources()
    {
        const auto provider = CaptureSourceProvider::forScreenCastPortal(
            []() -> std::expected<ScreenContentSnapshot, std::string> { return applicationScreenContent(); });
        return provider.loadSources().value_or(CaptureSourceLists{});
    }

    // Starts with the desktop's dialog answered as given; true once the recording runs.
    bool start(test::RemoteDesktop& desktop, const CaptureSource& source, test::ShareDialogAnswerer::Answer answer,
               bool* dialogShown = nullptr)
    {
        test::ShareDialogAnswerer answerer(desktop, answer);
        QCoro::waitFor(coordinator.startRecording(source, 60, RecordingInputOptions{}));
        if (dialogShown)
            *dialogShown = answerer.sawDialog();
        return coordinator.state().is<RecordingLifecycleState::Recording>();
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

    bool dialogShown = false;
    ASSERT_TRUE(recorder.start(desktop, CaptureSource{display}, test::ShareDialogAnswerer::Answer::share, &dialogShown))
        << recorder.coordinator.state().description();
    EXPECT_TRUE(dialogShown) << "the first recording asks the user";
    ASSERT_TRUE(recorder.recordFor(0.2)) << "no first frame";

    // The pointer goes round the screen; the desktop reports each place with the pictures.
    const std::vector<QPoint> path{{200, 150}, {1700, 150}, {1700, 900}, {961, 541}, {200, 900}, {37, 1001}};
    for (const QPoint& point : path) {
        desktop.movePointer(point.x(), point.y());
        runEventsFor(400ms);
    }
    ASSERT_TRUE(recorder.recordFor(5.0));
    const auto package = recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>()) << recorder.coordinator.state().description();

    const auto info = probeMedia(package / "screen.mov");
    ASSERT_TRUE(info && !info->videoTracks.empty());
    EXPECT_EQ(info->videoTracks.front().width, 1920);
    EXPECT_EQ(info->videoTracks.front().height, 1080);
    const auto frames = framesOf(package / "screen.mov");
    EXPECT_GT(frames.size(), 20u) << "a changing screen gives frames throughout";
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_GT(frames[i].first, frames[i - 1].first) << "frame " << i;
    EXPECT_GT(frames.back().first, 4.5);

    // Each place the pointer went is in the recorded samples, within a pixel; and every sample is at
    // one of those places (or where the dialog was clicked before the pointer was moved).
    ASSERT_TRUE(recorder.finalization->snapshot);
    const auto& events = recorder.finalization->snapshot->cursorEvents;
    ASSERT_FALSE(events.empty());
    const auto near = [](const CursorEvent& event, QPoint point) {
        return std::abs(event.x * 1920 - point.x()) <= 1.0 && std::abs(event.y * 1080 - point.y()) <= 1.0;
    };
    for (const QPoint& point : path)
        EXPECT_TRUE(std::ranges::any_of(events, [&](const CursorEvent& e) { return near(e, point); }))
            << "no sample at " << point.x() << "," << point.y();
    const auto lastSample = events.back();
    EXPECT_TRUE(near(lastSample, path.back())) << lastSample.x * 1920 << "," << lastSample.y * 1080;
    const auto strays = std::ranges::count_if(events, [&](const CursorEvent& e) {
        return std::ranges::none_of(path, [&](QPoint point) { return near(e, point); });
    });
    EXPECT_LT(strays, std::ptrdiff_t(events.size()) / 4) << "samples away from every place the pointer was put";

    // The second recording of the same display shares it again without a dialog.
    recorder.coordinator.resetAfterCompletion();
    dialogShown = true;
    ASSERT_TRUE(recorder.start(desktop, CaptureSource{display}, test::ShareDialogAnswerer::Answer::share, &dialogShown))
        << recorder.coordinator.state().description();
    EXPECT_FALSE(dialogShown) << "the remembered choice is shared without asking";
    ASSERT_TRUE(recorder.recordFor(0.5));
    const auto second = recorder.stop();
    ASSERT_TRUE(recorder.coordinator.state().is<RecordingLifecycleState::Finished>());
    EXPECT_NE(second, package);
    EXPECT_EQ(recorder.packages().size(), 2u);
}

} // namespace
} // namespace pal
